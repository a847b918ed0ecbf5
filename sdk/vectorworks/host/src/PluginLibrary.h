#pragma once
// Loading a plug-in library and finding its entry points; one file per
// platform.

#include <filesystem>
#include <memory>
#include <string>

namespace vwsim::detail {

class PluginLibrary {
public:
    // Throws std::runtime_error with the system's reason when it does not load.
    explicit PluginLibrary(const std::filesystem::path& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // Null when the library exports no such name.
    void* Find(const std::string& name) const;

private:
    void* handle_ = nullptr;
};

}  // namespace vwsim::detail
