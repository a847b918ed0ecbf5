/*
 * Finds changed files by comparing two scans of a folder tree. The constructor takes the first
 * scan as the baseline; each call of Changes scans again, hashes the files that are new or differ
 * in size or time, and makes the new scan the next baseline. A change is therefore reported once.
 */
#include "FileWatch.h"

#include <fstream>
#include <iomanip>
#include <sstream>

#include <openssl/evp.h>

namespace hostsim {

std::string Sha256Hex(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    std::vector<char> chunk(1 << 16);
    // The last read comes up short and ends the loop, but gcount still gives its bytes, so the
    // tail is hashed: 70000 bytes go in as 65536 and 4464.
    while (stream) {
        stream.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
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

nlohmann::json WrittenFile::ToJson(const std::filesystem::path& root) const {
    std::error_code error;
    // With root /sim, /sim/Docs/a.txt becomes C:/Docs/a.txt, while /other/a.txt gives a path
    // starting with .. and keeps its native name.
    std::filesystem::path relative = std::filesystem::relative(path, root, error);
    // Files under the root are named as the simulated machine sees them.
    std::string name = !error && !relative.empty() && *relative.begin() != ".."
                           ? "C:/" + relative.generic_string()
                           : path.string();
    return {{"path", name}, {"native", path.string()}, {"size", size}, {"sha256", sha256}};
}

// root_ is declared before known_, so it is already set when Scan reads it.
FileWatch::FileWatch(std::filesystem::path root) : root_(std::move(root)), known_(Scan()) {}

std::map<std::filesystem::path, FileWatch::Stamp> FileWatch::Scan() const {
    std::map<std::filesystem::path, Stamp> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root_, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError)) continue;
        files[it->path()] = Stamp{it->file_size(entryError), it->last_write_time(entryError)};
    }
    return files;
}

std::vector<WrittenFile> FileWatch::Changes() {
    std::map<std::filesystem::path, Stamp> now = Scan();
    std::vector<WrittenFile> changed;
    for (const auto& [path, stamp] : now) {
        auto before = known_.find(path);
        if (before == known_.end() || before->second != stamp) {
            changed.push_back({path, stamp.size, Sha256Hex(path)});
        }
    }
    // Deleted files are not reported, but they leave known_ here, so one that comes back counts as
    // new.
    known_ = std::move(now);
    return changed;
}

}  // namespace hostsim
