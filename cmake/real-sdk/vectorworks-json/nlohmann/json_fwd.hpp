// Vectorworks builds only (on the include path after the SDK's json/ folder).
// The plug-in uses the nlohmann the SDK ships, and only that one: two copies
// of different versions would declare basic_json in different ABI namespaces.
// The SDK ships the single json.hpp, which holds the forward declarations.
#pragma once
#include <nlohmann/json.hpp>
