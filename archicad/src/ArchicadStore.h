#pragma once
// The rendering store's folder operations on Archicad: special folder 4,
// locations, and the file system object.

#include <string>

#include "APIEnvir.h"  // before any header of the kit
#include "Location.hpp"
#include "tavro/RenderingStore.h"

class ArchicadStore : public tavro::ArchicadStoreFolderHost<IO::Location> {
public:
    std::optional<IO::Location> FolderFromPath(const std::string& fullPath) override;
    tavro::HostAnswer Exists(const IO::Location& folder) override;
    std::int32_t Create(const IO::Location& folder) override;
    std::string FullPath(const IO::Location& folder) override;
    SpecialFolder BaseFolder() override;
    IO::Location Extend(const IO::Location& folder, const std::string& relativePath) override;
};

// folder + one file name.
IO::Location FileInFolder(const IO::Location& folder, const std::string& fileName);
// The location's full path as UTF-16, the form the image writer opens.
std::u16string Utf16Path(const IO::Location& location);
