#include "page/ScriptShelf.h"

#include <algorithm>
#include <random>

#include <httplib.h>

#include "page/Utf16Pieces.h"

namespace hostsim {
namespace {

constexpr std::size_t kChunkBytes = 4u << 20;
constexpr const char* kContentType = "text/javascript; charset=utf-8";
constexpr const char* kHostStringContentType = "application/octet-stream";
constexpr const char* kLengthHint = "X-Tavro-Hostsim-Length-At-Least";

// A name the page cannot guess: only the machinery is told it.
std::string NewToken() {
    static std::random_device device;
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 4; ++i) {
        const unsigned value = device();
        for (int shift = 28; shift >= 0; shift -= 4) token += kHex[(value >> shift) & 15];
    }
    return token;
}

}  // namespace

std::string ScriptShelf::Offer(HostScript script) {
    std::string path = kPathPrefix + NewToken();
    std::lock_guard<std::mutex> lock(mutex_);
    shelved_[path] = std::make_shared<Entry>(script);
    return path;
}

void ScriptShelf::Withdraw(const std::string& path) {
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = shelved_.find(path);
        if (found == shelved_.end()) return;
        entry = found->second;
        shelved_.erase(found);
    }
    std::lock_guard<std::mutex> lock(entry->mutex);  // waits for a chunk being written
    entry->withdrawn = true;
}

bool ScriptShelf::IsShelfPath(const std::string& path) { return path.rfind(kPathPrefix, 0) == 0; }

bool ScriptShelf::Serve(const std::string& path, httplib::Response& response) {
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = shelved_.find(path);
        if (found == shelved_.end() || found->second->served) return false;
        entry = found->second;
        entry->served = true;  // good for one fetch
    }
    std::lock_guard<std::mutex> lock(entry->mutex);
    if (entry->withdrawn) return false;
    response.set_header("Cache-Control", "no-store");
    if (const std::string* text = entry->script.Utf8Text()) {
        response.set_content_provider(
            text->size(), kContentType, [entry, text](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                std::lock_guard<std::mutex> lock(entry->mutex);
                if (entry->withdrawn) return false;
                return sink.write(text->data() + offset, std::min(length, kChunkBytes));
            });
    } else {
        // Sent as it is converted, in chunks: its UTF-8 length is not known
        // before the end, and working it out first would hold the transfer
        // back by a pass over the whole text. A type the library does not
        // compress; the machinery decodes the bytes as UTF-8 itself.
        // Each unit is a byte or more of UTF-8, exactly one for ASCII: the
        // machinery reads the body into one buffer of that size.
        response.set_header(kLengthHint, std::to_string(entry->script.Utf16Text().size()));
        auto pieces = std::make_shared<Utf16Pieces>(entry->script.Utf16Text());
        response.set_chunked_content_provider(kHostStringContentType, [entry, pieces](std::size_t, httplib::DataSink& sink) {
            std::lock_guard<std::mutex> lock(entry->mutex);
            if (entry->withdrawn) return false;
            if (pieces->Done()) {
                sink.done();
                return true;
            }
            const std::string piece = pieces->Next();
            return sink.write(piece.data(), piece.size());
        });
    }
    return true;
}

}  // namespace hostsim
