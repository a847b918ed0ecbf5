/*
 * Entries gather in one JSON object in memory, in call order under "log", and reach the disk only
 * when WriteTo serializes the whole object.
 */
#include "Transcript.h"

#include <openssl/evp.h>

#include "OutputFiles.h"

#include <tavro/Utf.h>

namespace hostsim {

Transcript::Transcript() { data_ = {{"log", nlohmann::json::array()}}; }

void Transcript::Log(const std::string& kind, nlohmann::json details) {
    // Overwrites a "kind" the caller put in `details`, as the next line does "ms"; `details` must
    // be an object or null, since a string key on other JSON types throws.
    details["kind"] = kind;
    details["ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    data_["log"].push_back(std::move(details));
}

nlohmann::json Transcript::Digest(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < size; ++i) {
        // High four bits first: byte 0xAF gives "af", so the 32-byte hash becomes 64 characters.
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return {{"length", text.size()}, {"prefix", Prefix(text)}, {"sha256", hex}};
}

std::string Transcript::Prefix(const std::string& text) {
    return text.substr(0, tavro::Utf8PrefixLength(text, kPrefixLength));
}

nlohmann::json Transcript::Shorten(const nlohmann::json& value) {
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // With a prefix of 120, 240 bytes stay whole and 241 are cut.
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
    // Invalid UTF-8 becomes U+FFFD; the default strict handler would throw and lose the record.
    return WriteOutputFile(file, data_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + '\n');
}

}  // namespace hostsim
