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
#include <string_view>

#include <nlohmann/json.hpp>

namespace hostsim {

class RecordStream;

class Transcript {
public:
    Transcript();

    // Top-level facts ("host", "root", "address", ...).
    void Set(const std::string& key, nlohmann::json value) { data_[key] = std::move(value); }
    // One log entry of the given kind, stamped with the milliseconds since
    // the session began ("ms"); more members come in `details`.
    // Answers the entry's place, for Amend.
    std::size_t Log(const std::string& kind, nlohmann::json details = nlohmann::json::object());
    // The same for an entry that Amend will complete: the stream gets it (and
    // every entry after it) once it is released, so that a reader sees each
    // record whole and in the transcript's order.
    std::size_t LogHeld(const std::string& kind, nlohmann::json details = nlohmann::json::object());
    void Release(std::size_t entry);
    // One more member for an entry logged before (what became of it).
    void Amend(std::size_t entry, const std::string& key, nlohmann::json value) {
        data_["log"][entry][key] = std::move(value);
    }
    // Every entry from now on also goes to `stream` as it is logged (the
    // entries before it at once); the stream outlives the transcript's use.
    void StreamTo(RecordStream* stream);

    const nlohmann::json& Data() const { return data_; }
    // Why the file could not be written; nothing when it was.
    std::optional<std::string> WriteTo(const std::filesystem::path& file) const;

    // Long texts (image data, event scripts) are kept as their length and a
    // prefix; short ones as they are.
    static nlohmann::json Shorten(const nlohmann::json& value);
    // A script or other long text as a record keeps it: its length, prefix
    // and SHA-256, never the whole text.
    static nlohmann::json Digest(const std::string& text);
    // The same record of a UTF-16 text's UTF-8 form, without making it whole.
    static nlohmann::json Digest(std::u16string_view text);
    // The first kPrefixLength bytes, not cutting a character.
    static std::string Prefix(const std::string& text);
    static constexpr std::size_t kPrefixLength = 120;

private:
    void Flush();

    nlohmann::json data_;
    RecordStream* stream_ = nullptr;
    std::size_t streamed_ = 0;               // entries the stream has
    std::optional<std::size_t> held_;        // the entry the stream waits for
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace hostsim
