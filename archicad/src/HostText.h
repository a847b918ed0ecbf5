#pragma once
// The add-on's one conversion between its 8-bit texts, which are UTF-8, and
// the host's strings. The host's default code (CC_Default) is the system's
// code page, which cannot hold every character: only CC_UTF8 keeps them all.
// Lengths are explicit both ways: a U+0000 the page sends stays in the text,
// so the checks behind it see all of it.

#include <string>

#include "APIEnvir.h"  // before any header of the kit
#include "UniString.hpp"

std::string ToUtf8(const GS::UniString& text);
GS::UniString FromUtf8(const std::string& text);
