#pragma once
// Scripts too long to pass through one DevTools message wait here for the
// page to fetch them from the simulator's own origin. Each gets an address
// of its own, good for one fetch, and is served from the plug-in's own text,
// which stays where it is: no copy is made on the way to the browser.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "page/HostScript.h"

namespace httplib {
struct Response;
}

namespace hostsim {

class ScriptShelf {
public:
    // Where offered scripts are fetched from, on the page's origin.
    static constexpr const char* kPathPrefix = "/.tavro-hostsim/scripts/";

    // Shelves the text under a new path and answers it. The text is not
    // copied: it must stay unchanged until Withdraw. A UTF-16 text (a host
    // string) is served as UTF-8, converted a piece at a time on the way.
    std::string Offer(HostScript script);
    // Takes the script off the shelf; a fetch still reading it breaks off.
    void Withdraw(const std::string& path);

    static bool IsShelfPath(const std::string& path);

    // Answers a request for a shelved path with its text (once); false when
    // the path holds none. Runs on a server thread.
    bool Serve(const std::string& path, httplib::Response& response);

private:
    struct Entry {
        explicit Entry(HostScript shelved) : script(shelved) {}
        std::mutex mutex;
        HostScript script;
        bool withdrawn = false;
        bool served = false;  // under the shelf's mutex
    };
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Entry>> shelved_;
};

}  // namespace hostsim
