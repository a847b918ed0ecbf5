#pragma once
// The record of one session, written as JSON: the setting (host, plug-in,
// root, address, palette) and one ordered log of what happened: bridge calls
// with their arguments, scripts run (length and prefix), files written (size
// and SHA-256), reports, dialogs, browser and shell requests, the page's
// console messages and uncaught errors.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace hostsim {

class Transcript {
public:
    Transcript();

    // Top-level facts ("host", "root", "address", ...).
    void Set(const std::string& key, nlohmann::json value) { data_[key] = std::move(value); }
    // One log entry of the given kind, stamped with the milliseconds since
    // the session began ("ms"); more members come in `details`.
    void Log(const std::string& kind, nlohmann::json details = nlohmann::json::object());

    const nlohmann::json& Data() const { return data_; }
    // Why the file could not be written; nothing when it was.
    std::optional<std::string> WriteTo(const std::filesystem::path& file) const;

    // Long texts (image data, event scripts) are kept as their length and a
    // prefix; short ones as they are.
    static nlohmann::json Shorten(const nlohmann::json& value);
    // A script or other long text as a record keeps it: its length, prefix
    // and SHA-256, never the whole text.
    static nlohmann::json Digest(const std::string& text);
    // The first kPrefixLength bytes, not cutting a character.
    static std::string Prefix(const std::string& text);
    static constexpr std::size_t kPrefixLength = 120;

private:
    nlohmann::json data_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace hostsim
