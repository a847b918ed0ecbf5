#pragma once
// Error codes of the API.

#include "Definitions.hpp"

inline constexpr GSErrCode APIERR_GENERAL = static_cast<GSErrCode>(0x81060001);  // general error
