#include "StdAfx.h"

#include "VectorworksStore.h"

namespace WebPalette {
namespace {

std::optional<FolderRef> NewFolder() {
    FolderRef folder(VectorWorks::Filing::IID_FolderIdentifier);
    if (!folder) return std::nullopt;
    return folder;
}

}  // namespace

std::optional<FolderRef> VectorworksStore::FolderUnderBase(const std::string& relativePath) {
    std::optional<FolderRef> folder = NewFolder();
    // Whether the host could name it shows in the existence question that follows.
    if (folder) (*folder)->Set(kExternalDataFolder, true, TXString(relativePath));
    return folder;
}

std::optional<FolderRef> VectorworksStore::FolderFromPath(const std::string& fullPath) {
    // The host's file system would end the path at a NUL and name another
    // folder; such a path names none.
    if (fullPath.find('\0') != std::string::npos) return std::nullopt;
    std::optional<FolderRef> folder = NewFolder();
    if (!folder || (*folder)->Set(TXString(fullPath)) != kVCOMError_NoError) return std::nullopt;
    return folder;
}

tavro::HostAnswer VectorworksStore::Exists(const FolderRef& folder) {
    bool exists = false;
    const VCOMError code = folder->ExistsOnDisk(exists);
    return {code, exists};
}

std::int32_t VectorworksStore::Create(const FolderRef& folder) { return folder->CreateOnDisk(); }

std::string VectorworksStore::FullPath(const FolderRef& folder) {
    TXString path;
    folder->GetFullPath(path);
    return path.GetStdString();
}

}  // namespace WebPalette
