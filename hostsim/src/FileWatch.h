#pragma once
// What the plug-in wrote on the simulated machine: files under the drive
// root that are new or changed since the last look, with size and SHA-256.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace hostsim {

std::string Sha256Hex(const std::filesystem::path& file);

struct WrittenFile {
    std::filesystem::path path;
    std::uintmax_t size = 0;
    std::string sha256;

    nlohmann::json ToJson(const std::filesystem::path& root) const;
};

class FileWatch {
public:
    explicit FileWatch(std::filesystem::path root);

    // Files created or rewritten since the previous call (or construction).
    std::vector<WrittenFile> Changes();

private:
    struct Stamp {
        std::uintmax_t size;
        std::filesystem::file_time_type time;
        bool operator!=(const Stamp& other) const { return size != other.size || time != other.time; }
    };
    std::map<std::filesystem::path, Stamp> Scan() const;

    std::filesystem::path root_;
    std::map<std::filesystem::path, Stamp> known_;
};

}  // namespace hostsim
