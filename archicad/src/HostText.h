#pragma once
// The add-on's one conversion between its 8-bit texts and the host's
// strings (character code 0). Lengths are explicit both ways: a U+0000 the
// page sends stays in the text, so the checks behind it see all of it.

#include <string>

#include "GSRoot/UniString.h"

std::string ToUtf8(const GS::UniString& text);
GS::UniString FromUtf8(const std::string& text);
