#pragma once
// Fixed-width integer names of the SDK.

#include <cstdint>

typedef std::int8_t Sint8;
typedef std::uint8_t Uint8;
typedef std::int16_t Sint16;
typedef std::uint16_t Uint16;
typedef std::int32_t Sint32;
typedef std::uint32_t Uint32;
typedef std::int64_t Sint64;
typedef std::uint64_t Uint64;
// One UTF-16 code unit.
typedef Uint16 UCChar;
