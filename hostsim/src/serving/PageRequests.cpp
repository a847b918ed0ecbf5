/*
 * Follows each request from its first event to its last through a map from request id to address,
 * and turns HTTP error statuses and network failures into FailedRequest entries. The start event
 * adds the entry, the response event reads it but leaves it, and the finished or failed event
 * removes it. So InFlight stays true while a body is still loading. A response or failure for an
 * id that was not followed yields nothing.
 */
#include "serving/PageRequests.h"

#include "browser/DevToolsConnection.h"
#include "serving/PageFiles.h"

namespace hostsim {

PageRequests::PageRequests(std::string servedAddress)
    : servedPrefix_(servedAddress.empty() ? std::string() : servedAddress + "/") {}

std::vector<FailedRequest> PageRequests::Observe(const std::string& method, const nlohmann::json& params) {
    std::vector<FailedRequest> failed;
    const std::string id = TextAt(params, "requestId");
    if (method == "Network.requestWillBeSent" && params.contains("request") && params["request"].is_object()) {
        const std::string address = TextAt(params["request"], "url");
        // Addresses the page makes itself hold no request to fail, and the
        // browser's own favicon look-up is not the page's.
        const bool favicon = TextAt(params, "type") == "Other" && PageFiles::PathOf(address) == "/favicon.ico";
        // A redirect comes as a new start event with the same id; assigning replaces the address,
        // so a later failure names the last one.
        if (address.rfind("data:", 0) != 0 && address.rfind("blob:", 0) != 0 && !favicon) inFlight_[id] = address;
    } else if (method == "Network.responseReceived" && params.contains("response") && params["response"].is_object()) {
        const nlohmann::json& response = params["response"];
        auto found = inFlight_.find(id);
        if (found == inFlight_.end() || !response.contains("status") || !response["status"].is_number()) return failed;
        const bool served = !servedPrefix_.empty() && found->second.rfind(servedPrefix_, 0) == 0;
        const int status = response["status"].get<int>();
        if (status >= 400 && !served) {
            const std::string text = TextAt(response, "statusText");
            failed.push_back({found->second, "HTTP " + std::to_string(status) + (text.empty() ? "" : " " + text)});
        }
    } else if (method == "Network.loadingFailed") {
        auto found = inFlight_.find(id);
        if (found == inFlight_.end()) return failed;
        // A cancelled load is no failure, yet it ends the request, so the erase below stays
        // outside this test.
        if (!(params.contains("canceled") && params["canceled"].is_boolean() && params["canceled"].get<bool>())) {
            failed.push_back({found->second, TextAt(params, "errorText")});
        }
        inFlight_.erase(found);
    } else if (method == "Network.loadingFinished") {
        inFlight_.erase(id);
    }
    return failed;
}

}  // namespace hostsim
