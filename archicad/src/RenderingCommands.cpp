#include "RenderingCommands.h"

#include <chrono>

#include "ArchicadStore.h"
#include "BridgeObject.h"
#include "BrowserPalette.h"
#include "DGModule.hpp"
#include "DefaultProgramRunner.hpp"
#include "HostText.h"
#include "ShellOpen.h"
#include "tavro/PageBridge.h"

#if defined(TAVRO_STANDIN_KIT)
#include "HostClock.hpp"
#endif

namespace {

constexpr const char* kSaveAsTitle = "Save Selected Rendering As...";
constexpr const char* kSaveAsOkText = "Save";
constexpr const char* kSelectFolderTitle = "Select Folder For Saving Renderings";
constexpr const char* kSelectFolderOkText = "Select";
constexpr const char* kOpenRenderingsTitle = "Saved Renderings Folder";

// A list with fewer than three items would otherwise be read past its end.
constexpr const char* kMissingArguments = "Expected the image data, the renderings folder and the rendering name.";
constexpr Int32 kMissingArgumentsLine = 401;
constexpr Int32 kAddressRefusedLine = 402;
// A number, boolean or undefined value would otherwise read as the empty text
// and be saved as an empty file the page believes is its rendering.
constexpr const char* kImageNotText = "The image data must be base64 text.";
constexpr Int32 kImageNotTextLine = 403;
constexpr UIndex kImageItem = 0;

// Renderings are named by the system clock. Only on the stand-in kit does a
// simulated host decide the time (tests fix it); the kit itself has no clock
// of the host's.
std::chrono::system_clock::time_point Now() {
#if defined(TAVRO_STANDIN_KIT)
    return acsdk::HostNow();
#else
    return std::chrono::system_clock::now();
#endif
}

std::string Timestamp() { return tavro::MakeTimestamp(Now()); }

struct RenderingArguments {
    std::string image;
    std::string folder;
    std::string name;
};

RenderingArguments ReadRenderingArguments(const GS::Ref<JS::Base>& parameter) {
    const auto list = GetArgumentTextList(parameter);
    if (!list || list->GetSize() < 3) throw TavroException(kMissingArguments, kMissingArgumentsLine);
    if (!ArgumentItemIsText(parameter, kImageItem)) throw TavroException(kImageNotText, kImageNotTextLine);
    return {ToUtf8((*list)[0]), ToUtf8((*list)[1]), ToUtf8((*list)[2])};
}

void SendRenderDirectory(BrowserPalette& palette, const std::string& pagePath) {
    RunPageScript(palette, tavro::MakeStorageScript(tavro::Storage::kLocalStorage, tavro::kRenderDirectoryKey, pagePath));
}

}  // namespace

void SaveRenderedImage(BrowserPalette& palette, const GS::Ref<JS::Base>& parameter) {
    RunHandler(tavro::kSaveRenderedImageContext, [&] {
        const RenderingArguments arguments = ReadRenderingArguments(parameter);
        const std::string fileName =
            tavro::MakeRenderingFileName(Timestamp(), arguments.name, tavro::NameCut::kDirectSave);
        ArchicadStore store;
        const auto resolved = tavro::ResolveRenderingsFolder(store, arguments.folder);
        const IO::Location file = FileInFolder(resolved.folder, fileName);
        // The page keeps the folder that was actually used, before anything can fail.
        if (resolved.usedDefault) SendRenderDirectory(palette, tavro::PagePath(store, resolved.folder));
        tavro::WriteImageFile(arguments.image, Utf16Path(file));
    });
}

void SaveRenderingAs(BrowserPalette&, const GS::Ref<JS::Base>& parameter) {
    RunHandler(tavro::kSaveRenderingAsContext, [&] {
        const std::string timestamp = Timestamp();
        const RenderingArguments arguments = ReadRenderingArguments(parameter);
        const std::string defaultName =
            tavro::MakeRenderingFileName(timestamp, arguments.name, tavro::NameCut::kSaveAsDefault);
        ArchicadStore store;
        const auto resolved = tavro::ResolveRenderingsFolder(store, arguments.folder);

        DG::FileDialog dialog(DG::FileDialog::Save);
        dialog.SetTitle(FromUtf8(kSaveAsTitle));
        dialog.SetOKButtonText(FromUtf8(kSaveAsOkText));
        dialog.SetFolder(resolved.folder);
        dialog.SelectFile(FileInFolder(resolved.folder, defaultName), false);
        if (!dialog.Invoke()) return;
        // The user's path as chosen: no extension is added or replaced.
        tavro::WriteImageFile(arguments.image, Utf16Path(dialog.GetSelectedFile(0)));
    });
}

void SetRenderingsFolder(BrowserPalette& palette, const GS::Ref<JS::Base>& parameter) {
    RunHandler(tavro::kSetRenderingsFolderContext, [&] {
        DG::FileDialog dialog(DG::FileDialog::OpenFolder);
        dialog.SetOKButtonText(FromUtf8(kSelectFolderOkText));
        dialog.SetTitle(FromUtf8(kSelectFolderTitle));
        const std::string current = ToUtf8(GetArgumentText(parameter));
        ArchicadStore store;
        if (const auto folder = tavro::ExistingFolder(store, current)) dialog.SetFolder(*folder);
        dialog.Invoke();  // a cancelled dialog yields no folder
        const IO::Location& chosen = dialog.GetSelectedFolder();
        if (chosen.IsEmpty()) return;
        const std::string path = store.FullPath(chosen);
        if (path.empty()) return;
        SendRenderDirectory(palette, tavro::PagePath(path));
    });
}

void OpenRenderingsFolder(BrowserPalette&, const GS::Ref<JS::Base>& parameter) {
    RunHandler(tavro::kOpenRenderingsFolderContext, [&] {
        const std::string folderText = ToUtf8(GetArgumentText(parameter));
        ArchicadStore store;
        const auto resolved = tavro::ResolveRenderingsFolder(store, folderText);

        // The user may pick any number of documents.
        DG::FileDialog dialog(DG::FileDialog::OpenMultiFile);
        dialog.SetTitle(FromUtf8(kOpenRenderingsTitle));
        dialog.SetFolder(resolved.folder);
        if (!dialog.Invoke()) return;
        // One failing document does not stop the others.
        for (UIndex index = 0; index < dialog.GetSelectionCount(); ++index)
            OpenWithAssociatedApplication(Utf16Path(dialog.GetSelectedFile(index)));
    });
}

void OpenUrlExternalBrowser(BrowserPalette&, const GS::Ref<JS::Base>& parameter) {
    RunHandler(tavro::kOpenUrlContext, [&] {
        const GS::UniString address = GetArgumentText(parameter);
        if (!tavro::IsBrowserAddress(ToUtf8(address))) throw TavroException(tavro::kAddressNotAllowed, kAddressRefusedLine);
        OSUtils::OpenWithDefaultBrowser(address);
    });
}
