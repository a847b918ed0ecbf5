#pragma once
// Base64 encoding for DevTools bodies (decoding comes from the core).

#include <string>

namespace hostsim {

std::string EncodeBase64(const std::string& bytes);

}  // namespace hostsim
