#pragma once
// View coordinates: 16-bit, as the host's screen geometry has them.

#include "Kernel/Base/TypesBase.h"

typedef Sint16 ViewCoord;

#pragma pack(push, 2)
class ViewRect_ {
public:
    ViewCoord top, left, bottom, right;
};

// Empty (all four zero) unless given.
class ViewRect : public ViewRect_ {
public:
    ViewRect() { top = left = bottom = right = 0; }
    ViewRect(ViewCoord leftIn, ViewCoord topIn, ViewCoord rightIn, ViewCoord bottomIn) {
        top = topIn;
        left = leftIn;
        bottom = bottomIn;
        right = rightIn;
    }

    ViewCoord Top() const { return top; }
    ViewCoord Left() const { return left; }
    ViewCoord Bottom() const { return bottom; }
    ViewCoord Right() const { return right; }
};
#pragma pack(pop)
