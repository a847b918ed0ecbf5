#include "ArchicadStore.h"

#include "ACAPI/ACAPI.h"

namespace {

constexpr API_SpecFolderID kStoreBaseFolder = 4;

GS::UniString FromUtf8(const std::string& text) { return GS::UniString(text.c_str(), CC_Default); }

}  // namespace

std::optional<IO::Location> ArchicadStore::FolderFromPath(const std::string& fullPath) {
    return IO::Location(FromUtf8(fullPath));
}

tavro::HostAnswer ArchicadStore::Exists(const IO::Location& folder) {
    bool contains = false;
    const GSErrCode code = IO::fileSystem.Contains(folder, &contains);
    return {code, contains};
}

std::int32_t ArchicadStore::Create(const IO::Location& folder) {
    return IO::fileSystem.CreateFolder(folder, IO::ReportAccessDenied);
}

std::string ArchicadStore::FullPath(const IO::Location& folder) {
    GS::UniString path;
    folder.ToPath(&path);
    return path.ToCStr(0, MaxUSize, CC_Default).Get();
}

ArchicadStore::SpecialFolder ArchicadStore::BaseFolder() {
    API_SpecFolderID id = kStoreBaseFolder;
    SpecialFolder result;
    result.code = ACAPI_CallBySelector(APISel_GetSpecialFolder, &id, &result.folder);
    return result;
}

IO::Location ArchicadStore::Extend(const IO::Location& folder, const std::string& relativePath) {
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
    return path.ToUStr();
}
