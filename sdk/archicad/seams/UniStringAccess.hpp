#pragma once
// Stand-in only: the host modules read a string's units where they lie, so
// that a long script on its way to the page is not copied (ToUStr copies).

#include <string_view>

#include "UniString.hpp"

namespace acsdk {

struct UniStringAccess {
    // Valid while the string stays unchanged.
    static std::u16string_view Units(const GS::UniString& text) noexcept { return {text.units_.data(), text.units_.size()}; }
};

}  // namespace acsdk
