#pragma once
// The small file layer under the bridge commands of both plug-ins: the cache
// and default renderings folders, rendering file names, the fallback for a
// renderings folder the page names, the path text sent back to the page and
// the base64 image writer. Folder handling goes through StoreFolderHost,
// which each host adapter implements with its own folder objects.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tavro/TavroException.h"

namespace tavro {

// Relative store paths under the host's base folder.
extern const std::string kCachePath;       // "Tavro/cache"
extern const std::string kRenderingsPath;  // kCachePath + "/renderings"

// --- File names -------------------------------------------------------------

// "%Y-%m-%d %H-%M-%S" in local time, whole seconds.
std::string MakeTimestamp();
std::string MakeTimestamp(std::chrono::system_clock::time_point now);

// A direct save keeps at most this many bytes of the page's name.
inline constexpr std::size_t kNameByteLimit = 100;
// The longest file-name component the common file systems take, counted in
// the units of NameUnits.
inline constexpr std::size_t kComponentLimit = 255;

enum class NameCut {
    kDirectSave,     // the page's name cut to kNameByteLimit bytes
    kSaveAsDefault,  // the name cut so the whole result is at most kComponentLimit units
};

// How a file system counts a name's length: POSIX file systems in bytes,
// Windows in UTF-16 units.
enum class NameUnits { kUtf8Bytes, kUtf16Units };
// What this build's file system counts (NameUnits_<platform>.cpp).
extern const NameUnits kBuildNameUnits;

// timestamp + " - " + name + ".jpeg". The name is first cut, by whole
// characters, as NameCut says (the save-as default in the units given, by
// default this build's), then made one file-name component: folder
// separators, the characters Windows forbids, control characters (C0, DEL,
// C1), the bidirectional embeddings, overrides and isolates, and every byte
// that is not part of well-formed UTF-8 become "_". The marks U+200E, U+200F
// and U+061C stay: Arabic and Hebrew names use them, and they cannot reorder
// the extension.
std::string MakeRenderingFileName(const std::string& timestamp, const std::string& name, NameCut cut);
std::string MakeRenderingFileName(const std::string& timestamp, const std::string& name, NameCut cut,
                                  NameUnits units);

// --- Image writer -----------------------------------------------------------

// Standard-alphabet base64, padding optional; throws boost's dataflow_exception
// ("attempt to decode a value not in base64 char set") on any character outside
// the alphabet and on a text one character over a multiple of four.
std::vector<unsigned char> DecodeBase64(const std::string& text);

// Decodes first, then replaces the file in one step (ReplaceFileContents): a
// failed decode or write leaves an existing file byte for byte as it was and
// creates none. Vectorworks hands UTF-8 paths, Archicad UTF-16 paths; the
// location number of "Error writing image file to disk." is that host's.
void WriteImageFile(const std::string& base64, const std::string& utf8Path);
void WriteImageFile(const std::string& base64, const std::u16string& utf16Path);

inline constexpr const char* kWriteImageFailed = "Error writing image file to disk.";
inline constexpr std::int32_t kVectorworksWriteImageLine = 48;
inline constexpr std::int32_t kArchicadWriteImageLine = 84;

// --- Folders ------------------------------------------------------------------

// A host result code (0 = success) and the answer that came with it.
struct HostAnswer {
    std::int32_t code = 0;
    bool flag = false;
};

// Folder operations both hosts offer. Folder is the host's folder handle: a
// counted folder identifier in Vectorworks, an IO::Location in Archicad.
template <class FolderT>
class StoreFolderHost {
public:
    using Folder = FolderT;
    virtual ~StoreFolderHost() = default;

    // The folder named by a full path text; nothing when the host cannot name it.
    virtual std::optional<Folder> FolderFromPath(const std::string& fullPath) = 0;
    // Whether the location exists on disk (code, flag).
    virtual HostAnswer Exists(const Folder& folder) = 0;
    // Creates the folder on disk; 0 when done.
    virtual std::int32_t Create(const Folder& folder) = 0;
    // The host's full path of the folder as UTF-8 text.
    virtual std::string FullPath(const Folder& folder) = 0;
};

// Vectorworks: one folder identifier set from base-folder specifier 3 (user
// flag) and the whole relative path; the host resolves it in one call.
template <class FolderT>
class VectorworksStoreFolderHost : public StoreFolderHost<FolderT> {
public:
    // Nothing when the host gives no folder identifier.
    virtual std::optional<FolderT> FolderUnderBase(const std::string& relativePath) = 0;
};

// Archicad: special folder 4, extended one relative location at a time.
template <class FolderT>
class ArchicadStoreFolderHost : public StoreFolderHost<FolderT> {
public:
    struct SpecialFolder {
        std::int32_t code = 0;
        FolderT folder{};
    };
    virtual SpecialFolder BaseFolder() = 0;
    // folder extended by a relative path ("a" or "a/b").
    virtual FolderT Extend(const FolderT& folder, const std::string& relativePath) = 0;
};

inline constexpr const char* kCheckDirectoryFailed = "Error while checking if directory exists on drive.";
inline constexpr std::int32_t kCheckDirectoryLine = 71;
inline constexpr const char* kCreateDirectoryFailed = "Error while creating default directory on drive.";
inline constexpr std::int32_t kCreateDirectoryLine = 76;
inline constexpr const char* kSpecialFolderMissing = "AppData graphisoft cache folder not found.";
inline constexpr std::int32_t kSpecialFolderMissingLine = 20;
inline constexpr const char* kSpecialFolderCreateFailed = "AppData graphisoft cache folder could not be created.";
inline constexpr std::int32_t kSpecialFolderCreateLine = 33;
// Vectorworks gave no folder identifier for the default renderings folder.
inline constexpr const char* kNoRenderingsFolder = "Error finding the default renderings folder.";
inline constexpr std::int32_t kNoRenderingsFolderLine = 1001;

// Base folder + relative path, created when missing. Vectorworks answers
// nothing when the host gives no folder identifier.
template <class Folder>
std::optional<Folder> EnsureStoreFolder(VectorworksStoreFolderHost<Folder>& host, const std::string& relativePath) {
    std::optional<Folder> folder = host.FolderUnderBase(relativePath);
    if (!folder) return folder;
    const HostAnswer exists = host.Exists(*folder);
    if (exists.code != 0) throw TavroException(kCheckDirectoryFailed, kCheckDirectoryLine);
    if (!exists.flag && host.Create(*folder) != 0)
        throw TavroException(kCreateDirectoryFailed, kCreateDirectoryLine);
    return folder;
}

// Every missing folder along the relative path is created; folders created
// before a failing one stay.
template <class Folder>
Folder EnsureStoreFolder(ArchicadStoreFolderHost<Folder>& host, const std::string& relativePath) {
    auto base = host.BaseFolder();
    if (base.code != 0) throw TavroException(kSpecialFolderMissing, kSpecialFolderMissingLine);
    Folder result = host.Extend(base.folder, relativePath);
    if (host.Exists(result).flag) return result;

    Folder current = base.folder;
    std::size_t start = 0;
    while (start <= relativePath.size()) {
        const std::size_t slash = relativePath.find('/', start);
        const std::size_t end = slash == std::string::npos ? relativePath.size() : slash;
        if (end > start) {
            current = host.Extend(current, relativePath.substr(start, end - start));
            if (!host.Exists(current).flag && host.Create(current) != 0)
                throw TavroException(kSpecialFolderCreateFailed, kSpecialFolderCreateLine);
        }
        start = end + 1;
    }
    return result;
}

// A drive letter, ":" and a separator ("/" or a backslash), or two leading
// separators (UNC).
bool IsWindowsAbsolutePath(std::string_view path);
// The full paths a page may name as a folder: the Windows forms only, on
// every build, so that the POSIX build (the simulator's) refuses what the
// Windows hosts would resolve against the current drive ("/Renderings").
bool IsAbsolutePagePath(std::string_view path);

// The folder named by a full path text when the host reports that it exists.
// A text holding a NUL (which the host would cut short) or not a full path
// (which the host would resolve against its working folder) names no folder
// and reaches no host.
template <class Folder>
std::optional<Folder> ExistingFolder(StoreFolderHost<Folder>& host, const std::string& path) {
    if (path.find('\0') != std::string::npos || !IsAbsolutePagePath(path)) return std::nullopt;
    std::optional<Folder> folder = host.FolderFromPath(path);
    if (!folder) return std::nullopt;
    const HostAnswer exists = host.Exists(*folder);
    if (exists.code != 0 || !exists.flag) return std::nullopt;
    return folder;
}

// Whether ExistingFolder finds the folder.
template <class Folder>
bool FolderExists(StoreFolderHost<Folder>& host, const std::string& path) {
    return ExistingFolder(host, path).has_value();
}

template <class Folder>
struct ResolvedFolder {
    Folder folder;
    bool usedDefault = false;
};

namespace detail {
template <class Folder>
Folder RequireFolder(std::optional<Folder> folder) {
    if (!folder) throw TavroException(kNoRenderingsFolder, kNoRenderingsFolderLine);
    return std::move(*folder);
}
template <class Folder>
Folder RequireFolder(Folder folder) {
    return folder;
}
}  // namespace detail

// The requested folder when it exists (path used unchanged), otherwise the
// default renderings folder, created on demand, with usedDefault set.
template <class Host>
ResolvedFolder<typename Host::Folder> ResolveRenderingsFolder(Host& host, const std::string& requestedPath) {
    if (auto folder = ExistingFolder(host, requestedPath)) return {std::move(*folder), false};
    return {detail::RequireFolder<typename Host::Folder>(EnsureStoreFolder(host, kRenderingsPath)), true};
}

// The folder's full path with every backslash turned into "/"; the only form
// in which a folder path is sent to the page.
std::string PagePath(std::string hostFullPath);

template <class Folder>
std::string PagePath(StoreFolderHost<Folder>& host, const Folder& folder) {
    return PagePath(host.FullPath(folder));
}

}  // namespace tavro
