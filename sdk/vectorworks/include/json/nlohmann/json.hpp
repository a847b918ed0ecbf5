#pragma once
// The SDK ships nlohmann's JSON library here. The stand-in uses the system's
// copy of the same version.

#include <nlohmann/json.hpp>

static_assert(NLOHMANN_JSON_VERSION_MAJOR == 3 && NLOHMANN_JSON_VERSION_MINOR == 11 &&
                  NLOHMANN_JSON_VERSION_PATCH == 2,
              "the Vectorworks 2025 SDK ships nlohmann JSON 3.11.2");
