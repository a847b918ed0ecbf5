#pragma once
// Saving the project or its current view.

#include "APIdefs_Elements.h"
#include "Definitions.hpp"

namespace IO {
class Location;
}

// File types, numbered in the kit's order.
typedef enum {
    APIFType_TIFFFile = 18  // a TIFF picture
} API_FTypeID;

struct API_FileSavePars {
    API_FTypeID fileTypeID;
    Int32 filler_1;
    IO::Location* file;
    Int32 filler_2[15];
};

// Options of a picture file.
struct API_SavePars_Picture {
    API_ColorDepthID colorDepth;
    bool dithered;
    bool view2D;
    bool crop;
    bool keepSelectionHighlight;
    Int32 filler_2[8];
};
