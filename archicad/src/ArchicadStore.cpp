/*
 * Does the rendering store's folder work with the host's locations and file system. Paths come in
 * as UTF-8 and turn into IO::Location values, on which the queries, the creation and the extension
 * work. Host error codes are handed back to the caller, not thrown. The two free functions at the
 * end build a file's location and give its path as UTF-16.
 */
#include "ArchicadStore.h"

#include "APIEnvir.h"
#include "ACAPinc.h"

#include "FileSystem.hpp"
#include "HostText.h"
#include "RelativeLocation.hpp"

namespace {

// The store lives in the host's cache folder (special folder 4).
constexpr API_SpecFolderID kStoreBaseFolder = API_CacheFolderID;

}  // namespace

std::optional<IO::Location> ArchicadStore::FolderFromPath(const std::string& fullPath) {
    // The file system reads a path only up to a NUL: the text would name
    // another folder than the one it spells.
    if (fullPath.find('\0') != std::string::npos) return std::nullopt;
    return IO::Location(FromUtf8(fullPath));
}

tavro::HostAnswer ArchicadStore::Exists(const IO::Location& folder) {
    bool contains = false;
    // The code and the flag travel together: contains stays false unless the host sets it, so a
    // failed query differs from an absent folder only by its code.
    const GSErrCode code = IO::fileSystem.Contains(folder, &contains);
    return {code, contains};
}

std::int32_t ArchicadStore::Create(const IO::Location& folder) {
    return IO::fileSystem.CreateFolder(folder, IO::AccessDeniedIsError);
}

std::string ArchicadStore::FullPath(const IO::Location& folder) {
    GS::UniString path;
    folder.ToPath(&path);
    return ToUtf8(path);
}

ArchicadStore::SpecialFolder ArchicadStore::BaseFolder() {
    API_SpecFolderID id = kStoreBaseFolder;
    SpecialFolder result;
    result.code = ACAPI_ProjectSettings_GetSpecFolder(&id, &result.folder);
    return result;
}

IO::Location ArchicadStore::Extend(const IO::Location& folder, const std::string& relativePath) {
    // AppendToLocal changes the location it is called on, so a copy is extended and the caller's
    // folder stays as it was.
    IO::Location extended = folder;
    extended.AppendToLocal(IO::RelativeLocation(FromUtf8(relativePath)));
    return extended;
}

IO::Location FileInFolder(const IO::Location& folder, const std::string& fileName) {
    IO::Location file = folder;
    file.AppendToLocal(IO::RelativeLocation(FromUtf8(fileName)));
    return file;
}

std::u16string Utf16Path(const IO::Location& location) {
    GS::UniString path;
    location.ToPath(&path);
    // units must stay alive until the copy is made; the explicit length keeps the copy from
    // depending on a terminator.
    const auto units = path.ToUStr();
    return std::u16string(reinterpret_cast<const char16_t*>(units.Get()), path.GetLength());
}
