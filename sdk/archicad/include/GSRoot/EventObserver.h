#pragma once
// Base of the host's observer classes.

#include "GSRoot/Definitions.h"

namespace GS {

class GSROOT_DLL EventObserver {
public:
    EventObserver();
    virtual ~EventObserver();
};

}  // namespace GS
