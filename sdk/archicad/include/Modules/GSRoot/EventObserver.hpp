#pragma once
// Base of the host's observer classes.

#include "Definitions.hpp"

namespace GS {

class GSROOT_DLL_EXPORT EventObserver {
public:
    EventObserver();
    virtual ~EventObserver();
};

}  // namespace GS
