/*
 * Chooses the address for a host's page: the local development server when the marker is present,
 * the production address otherwise.
 */
#include "tavro/PageBridge.h"

namespace tavro {
namespace {

constexpr const char* kDevelopmentAddress = "http://localhost:8080";

}  // namespace

std::string DevelopmentAddress(HostKind host) {
    // Only Vectorworks gets a trailing slash; any other host gets the constant unchanged.
    return host == HostKind::kVectorworks ? std::string(kDevelopmentAddress) + "/" : kDevelopmentAddress;
}

std::string ProductionAddress() { return TAVRO_PRODUCTION_ADDRESS; }

std::string ChoosePageAddress(HostKind host, bool markerPresent) {
    return markerPresent ? DevelopmentAddress(host) : ProductionAddress();
}

}  // namespace tavro
