#pragma once
// Basic types of the stand-in GSRoot module and the export switch every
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
#define GSROOT_DLL ACSDK_EXPORT
#else
#define GSROOT_DLL ACSDK_IMPORT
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
using GSSize = Int64;
using GSErrCode = Int32;
using GSFlags = Int32;
using GSCharCode = Int32;
using GSResModule = Int64;
using GSResID = Int16;
using GSResType = UInt32;
using GSPtr = char*;
using GSHandle = char**;
using GSConstHandle = const char* const*;

inline constexpr GSErrCode NoError = 0;
// Character code 0, the host's default: UTF-8 in this stand-in.
inline constexpr GSCharCode CC_Default = 0;
inline constexpr USize MaxUSize = 0xFFFFFFFFu;
// Generic error codes the stand-in modules answer with.
inline constexpr GSErrCode APIERR_GENERAL = static_cast<GSErrCode>(0x81060001);
inline constexpr GSErrCode ErrIO = -5000;
inline constexpr GSErrCode ErrMemoryFull = -108;
