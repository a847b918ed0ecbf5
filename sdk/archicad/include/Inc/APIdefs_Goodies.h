#pragma once
// Converting pictures between MIME types.

#include "APIdefs_Elements.h"
#include "Definitions.hpp"

struct API_MimePicture {
    const char* mimeIn;
    GSHandle inputHdl;
    const char* mimeOut;
    GSHandle outputHdl;  // set by the host; the caller releases it
    bool inContainsMime;
    bool filler_0[3];
    API_ColorDepthID outDepth;
    Int32 filler_1[4];
};
