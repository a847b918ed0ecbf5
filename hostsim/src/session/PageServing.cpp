// Loading the palette's page, and serving its folder at the development
// address: an HTTP server of the simulator's, or request interception when
// port 8080 is taken; what the page asked for and did not get.

#include "session/RunningSession.h"

#include <cstring>
#include <iostream>

#include <tavro/PageBridge.h>

namespace hostsim {

void Session::StartServing() {
    std::string how;
    if (options_.serving == Serving::kNone) {
        how = "none (a development server already runs on port 8080)";
    } else {
        if (options_.serving == Serving::kAuto) {
            server_ = std::make_unique<HttpPageServer>(files_, &shelf_);
            if (server_->Start(kDevelopmentPort)) {
                how = "an HTTP server on 127.0.0.1:8080";
            } else {
                server_.reset();
            }
        }
        if (!server_) {
            // Requests are handed on to a server of the simulator's on a
            // port of its own: the page keeps seeing localhost:8080, and its
            // documents count as loaded from the loopback interface, so that
            // the browser lets them fetch from there.
            server_ = std::make_unique<HttpPageServer>(files_, &shelf_);
            if (std::optional<int> port = server_->StartOnAnyPort()) {
                forwardTo_ = "http://127.0.0.1:" + std::to_string(*port);
            } else {
                server_.reset();
            }
            devTools_->SetImmediateHandler([this](const nlohmann::json& event) { return ServeRequest(event); });
            page_->InterceptRequests(kDevelopmentAddress + std::string("/*"));
            intercepting_ = true;
            how = options_.serving == Serving::kAuto ? "request interception (port 8080 is taken)"
                                                     : "request interception";
        }
        if (server_) machinery_->ServeLongScripts(shelf_, kDevelopmentAddress);
    }
    transcript_.Set("pageFolder", files_.Folder().string());
    transcript_.Set("serving", how);
    if (options_.serving != Serving::kNone) {
        std::cout << "tavro-hostsim: serving " << files_.Folder().string() << " at http://localhost:8080 through "
                  << how << std::endl;
    }
}

void Session::Navigate() {
    navigated_ = true;
    SetActivity("loading " + address_);
    std::optional<std::string> error = page_->Navigate(address_);
    if (!error) return;
    std::string reason = "the palette's page " + address_ + " did not load (" + *error + ")";
    if (address_.rfind(tavro::ProductionAddress(), 0) == 0) {
        reason += "; without the development marker C:/tavro-dev-environment the palette loads the "
                  "production address, which needs a network connection";
    } else if (options_.serving == Serving::kNone) {
        reason += "; with --no-serve a development server must already listen on port 8080";
    }
    failure_ = reason;
}

// Request interception answers from the page folder; it touches nothing but
// files, so it may run while a command waits.
bool Session::ServeRequest(const nlohmann::json& event) {
    if (TextAt(event, "method") != "Fetch.requestPaused") return false;
    if (!event.contains("params") || !event["params"].is_object()) return true;
    const nlohmann::json& params = event["params"];
    const std::string requestId = TextAt(params, "requestId");
    if (requestId.empty() || !params.contains("request")) return true;
    const std::string url = TextAt(params["request"], "url");
    if (!forwardTo_.empty() && url.rfind(kDevelopmentAddress, 0) == 0) {
        page_->ContinueRequestAt(requestId, forwardTo_ + url.substr(std::strlen(kDevelopmentAddress)));
    } else if (PageAnswer answer = files_.Answer(PageFiles::PathOf(url)); answer.file) {
        page_->Fulfill(requestId, 200, answer.file->contentType, answer.file->body);
    } else {
        page_->Fulfill(requestId, answer.status, "text/plain",
                       answer.status == 400 ? "Bad request" : answer.status == 403 ? "Forbidden" : "Not found");
        missed_.push_back({url, answer.reason});
    }
    return true;
}

// What the page folder did not have is told by the serving side: the
// browser's own account of a page's first requests can miss some while a
// new renderer takes the page over.
void Session::ReportMissedFiles() {
    std::vector<HttpPageServer::Refused> missed = std::exchange(missed_, {});
    if (server_) {
        for (HttpPageServer::Refused& refused : server_->TakeRefused()) missed.push_back(std::move(refused));
    }
    for (const HttpPageServer::Refused& refused : missed) {
        // The browser's own look-up, not the page's.
        if (PageFiles::PathOf(refused.address) != "/favicon.ico") RequestFailed(refused.address, refused.reason);
    }
}

void Session::RequestFailed(const std::string& address, const std::string& why) {
    transcript_.Log("requestFailed", {{"address", address}, {"reason", why}});
    std::cerr << "tavro-hostsim: warning: the page's request for " << address << " failed: " << why << std::endl;
}

// True when the event was about the page's requests.
bool Session::HandleNetworkEvent(const std::string& method, const nlohmann::json& params) {
    if (method.rfind("Network.", 0) != 0) return false;
    for (const FailedRequest& failed : requests_.Observe(method, params)) RequestFailed(failed.address, failed.reason);
    return true;
}

}  // namespace hostsim
