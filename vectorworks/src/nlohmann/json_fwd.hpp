#pragma once
// The core's headers declare nlohmann's types through <nlohmann/json_fwd.hpp>,
// which the Vectorworks SDK does not ship: its single json.hpp holds those
// declarations itself. A build against the SDK that puts this folder on its
// include path finds them here; where a json_fwd.hpp further on the path
// exists (a full nlohmann installation), that one is taken.

#if defined(__has_include_next)
#if __has_include_next(<nlohmann/json_fwd.hpp>)
#include_next <nlohmann/json_fwd.hpp>
#define TAVRO_NLOHMANN_JSON_FWD_FOUND
#endif
#endif

#ifndef TAVRO_NLOHMANN_JSON_FWD_FOUND
#include "json/nlohmann/json.hpp"
#endif
