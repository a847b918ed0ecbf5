#pragma once
// The texts of the page's JavaScript values. Kept apart from the palette so
// that they link, and can be checked, without a browser.

#include <optional>

#include "APIEnvir.h"  // before any header of the kit
#include "Array.hpp"
#include "JSValues.hpp"
#include "Ref.hpp"
#include "UniString.hpp"

// A string value's text; the empty text for no value and for other plain
// values. Raises GS::ClassCastException for an array, object or function.
GS::UniString GetArgumentText(const GS::Ref<JS::Base>& parameter);

// The texts of an array of string values, in order; nothing for no value.
// Raises GS::ClassCastException for a non-array or an item that is no plain
// value, GS::NullReferenceException for an empty item.
std::optional<GS::Array<GS::UniString>> GetArgumentTextList(const GS::Ref<JS::Base>& parameter);

// Whether the array's item at index is a string value (an empty one too);
// false for other plain values, an empty item or no such item.
bool ArgumentItemIsText(const GS::Ref<JS::Base>& parameter, UIndex index);
