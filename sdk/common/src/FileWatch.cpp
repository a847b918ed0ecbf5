/*
 * Turns recorded file writes into a list of the files still there, with size and SHA-256, and
 * describes each as JSON. FileWatch holds a recorder from construction on; Changes takes its
 * writes, drops repeats and vanished files, and hashes the rest. ToJson then names a file by its
 * place on drive C: when OnDrive finds it below the root.
 */
#include "simhost/FileWatch.h"

#include <fstream>
#include <iomanip>
#include <sstream>
#include <system_error>

#include <openssl/evp.h>

namespace simhost {

std::string Sha256Hex(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    std::vector<char> chunk(1 << 16);
    while (stream) {
        stream.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // The last read usually comes up short and ends the loop, so gcount, not the chunk size,
        // says how much to hash.
        EVP_DigestUpdate(context, chunk.data(), static_cast<std::size_t>(stream.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    std::ostringstream hex;
    for (unsigned i = 0; i < length; ++i) hex << std::hex << std::setw(2) << std::setfill('0') << int(digest[i]);
    return hex.str();
}

bool WrittenFile::OnDrive(const std::filesystem::path& root) const {
    std::error_code error;
    const std::filesystem::path relative = std::filesystem::relative(path, root, error);
    // A relative path that starts with ".." has climbed out of root; an empty one means that no
    // relative path exists.
    return !error && !relative.empty() && *relative.begin() != "..";
}

nlohmann::json WrittenFile::ToJson(const std::filesystem::path& root) const {
    nlohmann::json entry = {{"native", path.string()}, {"size", size}, {"sha256", sha256}};
    if (OnDrive(root)) {
        // Named as the simulated machine sees it.
        entry["path"] = "C:/" + std::filesystem::relative(path, root).generic_string();
    } else {
        entry["path"] = path.string();
        entry["outsideDrive"] = true;
    }
    return entry;
}

FileWatch::FileWatch(std::filesystem::path root)
    : root_(std::move(root)), recorder_(std::make_unique<FileWriteRecorder>()) {}

std::vector<WrittenFile> FileWatch::Changes() {
    std::vector<FileWrite> writes = recorder_->Take();
    std::vector<WrittenFile> changed;
    // Walking backwards keeps the last write of each file, and the return restores the order:
    // writes A, B, A give B, A.
    for (auto it = writes.rbegin(); it != writes.rend(); ++it) {
        const std::filesystem::path native = std::filesystem::absolute(it->native).lexically_normal();
        bool seen = false;
        for (const WrittenFile& file : changed) seen = seen || file.path == native;
        std::error_code error;
        // A temporary file renamed into place is gone: its target is listed.
        if (seen || !std::filesystem::is_regular_file(native, error)) continue;
        changed.push_back({native, std::filesystem::file_size(native, error), Sha256Hex(native)});
    }
    return {changed.rbegin(), changed.rend()};
}

}  // namespace simhost
