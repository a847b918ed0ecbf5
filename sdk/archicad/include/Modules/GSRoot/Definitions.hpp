#pragma once
// Basic types of the stand-in GSRoot module, and the export switch every
// stand-in host module uses for its public classes and functions.

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define ACSDK_EXPORT __declspec(dllexport)
#define ACSDK_IMPORT __declspec(dllimport)
#else
#define ACSDK_EXPORT __attribute__((visibility("default")))
#define ACSDK_IMPORT __attribute__((visibility("default")))
#endif

#if defined(GSROOT_BUILDING)
#define GSROOT_DLL_EXPORT ACSDK_EXPORT
#else
#define GSROOT_DLL_EXPORT ACSDK_IMPORT
#endif

using Int8 = std::int8_t;
using UInt8 = std::uint8_t;
using Int16 = std::int16_t;
using UInt16 = std::uint16_t;
using Int32 = std::int32_t;
using UInt32 = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using USize = UInt32;
using UIndex = UInt32;
using GSSize = Int32;  // signed, as the kit has it
using GSErrCode = Int32;
using GSFlags = UInt32;
using GSPtr = char*;
using GSHandle = GSPtr*;
using GSConstHandle = const char* const*;
using ULong = UInt32;

namespace GS {
using IntPtr = Int64;  // an integer as wide as a pointer
using UIntPtr = UInt64;
using Utf16Char = UInt16;
}  // namespace GS

inline constexpr GSErrCode NoError = 0;
inline constexpr GSErrCode Error = -1;
inline constexpr GSErrCode ErrIO = -5000;
inline constexpr GSErrCode ErrMemoryFull = -108;
static constexpr USize MaxUSize = 0xFFFFFFFFu;
