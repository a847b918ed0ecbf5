#pragma once
// The page's requests as the browser tells of them (DevTools Network
// events): which failed, at the network or with an HTTP error. The page's
// own data:, blob: and the browser's favicon look-up are not followed. When
// the simulator serves the page folder itself, what it did not have is told
// by the serving side instead (the browser can miss a page's first requests
// while a new renderer takes the page over).

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace hostsim {

struct FailedRequest {
    std::string address;
    std::string reason;  // "HTTP 404 Not Found", "net::ERR_NAME_NOT_RESOLVED"

    bool operator==(const FailedRequest& other) const {
        return address == other.address && reason == other.reason;
    }
};

class PageRequests {
public:
    // `servedAddress` ("http://localhost:8080") is the one the serving side
    // reports for; empty when the simulator serves nothing.
    explicit PageRequests(std::string servedAddress);

    // Takes one "Network.*" event; the failures it tells of.
    std::vector<FailedRequest> Observe(const std::string& method, const nlohmann::json& params);

    // Whether a request the browser told of has not ended yet.
    bool InFlight() const { return !inFlight_.empty(); }

private:
    std::string servedPrefix_;
    std::map<std::string, std::string> inFlight_;  // request id -> address
};

}  // namespace hostsim
