/*
 * Collects the session's record in one JSON object and passes its log entries on to an optional
 * stream in order. Log appends an entry and flushes at once; streamed_ counts what the stream
 * already has, and held_ stops it before an entry that is still to be amended. Digest and Shorten
 * cut long texts down before they are recorded.
 */
#include "session/Transcript.h"

#include <openssl/evp.h>

#include "session/LiveChannel.h"
#include "session/OutputFiles.h"
#include "page/Utf16Pieces.h"

#include <tavro/Utf.h>

namespace hostsim {

Transcript::Transcript() { data_ = {{"log", nlohmann::json::array()}}; }

std::size_t Transcript::Log(const std::string& kind, nlohmann::json details) {
    details["kind"] = kind;
    details["ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    data_["log"].push_back(std::move(details));
    Flush();
    return data_["log"].size() - 1;
}

std::size_t Transcript::LogHeld(const std::string& kind, nlohmann::json details) {
    // Only one entry is ever completed later at a time (a script while it runs).
    const std::size_t entry = data_["log"].size();
    // Set before Log, whose flush would otherwise stream the entry unfinished. An earlier hold
    // stays, as it blocks this entry too.
    if (!held_) held_ = entry;
    return Log(kind, std::move(details));
}

void Transcript::Release(std::size_t entry) {
    if (held_ == entry) held_.reset();
    Flush();
}

void Transcript::StreamTo(RecordStream* stream) {
    stream_ = stream;
    Flush();
}

void Transcript::Flush() {
    if (stream_ == nullptr) return;
    // With six entries, streamed_ at 1 and held_ at 3, entries 1 and 2 are written; entries 3 to 5
    // follow after Release.
    const nlohmann::json& log = data_["log"];
    while (streamed_ < log.size() && !(held_ && *held_ <= streamed_)) stream_->Write(log[streamed_++]);
}

namespace {

std::string Hex(const unsigned char* bytes, unsigned size) {
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < size; ++i) {
        hex += kHex[bytes[i] >> 4];
        hex += kHex[bytes[i] & 15];
    }
    return hex;
}

}  // namespace

nlohmann::json Transcript::Digest(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    return {{"length", text.size()}, {"prefix", Prefix(text)}, {"sha256", Hex(digest, size)}};
}

nlohmann::json Transcript::Digest(std::u16string_view text) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    Utf16Pieces pieces(text);
    std::size_t length = 0;
    std::string prefix;
    while (!pieces.Done()) {
        const std::string piece = pieces.Next();
        // The length is still 0 only until the first bytes are counted, so later pieces leave the
        // prefix alone.
        if (length == 0) prefix = Prefix(piece);
        length += piece.size();
        EVP_DigestUpdate(context, piece.data(), piece.size());
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    EVP_DigestFinal_ex(context, digest, &size);
    EVP_MD_CTX_free(context);
    return {{"length", length}, {"prefix", prefix}, {"sha256", Hex(digest, size)}};
}

std::string Transcript::Prefix(const std::string& text) {
    return text.substr(0, tavro::Utf8PrefixLength(text, kPrefixLength));
}

nlohmann::json Transcript::Shorten(const nlohmann::json& value) {
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // Up to 240 bytes stay whole; 241 become the length and a prefix of at most 120.
        if (text.size() <= 2 * kPrefixLength) return value;
        return {{"length", text.size()}, {"prefix", Prefix(text)}};
    }
    if (value.is_array()) {
        nlohmann::json items = nlohmann::json::array();
        for (const auto& item : value) items.push_back(Shorten(item));
        return items;
    }
    // Objects come back unchanged, long strings inside them included.
    return value;
}

std::optional<std::string> Transcript::WriteTo(const std::filesystem::path& file) const {
    // Invalid UTF-8 is replaced, where the default handler would make dump throw and lose the
    // transcript.
    return WriteOutputFile(file, data_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + '\n');
}

}  // namespace hostsim
