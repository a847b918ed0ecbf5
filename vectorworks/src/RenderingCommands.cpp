/*
 * Carries out the page's requests to save a rendering, pick or show the renderings folder and open
 * an address. Each handler does its work inside RunHandler, so a standard exception becomes an
 * error event in the page, and checks the argument count before it indexes the list. Nothing is
 * kept between calls: a folder the page should remember is sent to its localStorage by script.
 */
#include "StdAfx.h"

#include "RenderingCommands.h"

#include <optional>

#include "ArgumentText.h"
#include "HostObjects.h"
#include "TavroException.h"
#include "VectorworksStore.h"
#include "tavro/PageBridge.h"

namespace WebPalette {
namespace {

using VectorWorks::Filing::IFileChooserDialogPtr;
using VectorWorks::Filing::IFolderChooserDialogPtr;
using VectorWorks::Filing::IID_FileChooserDialog;
using VectorWorks::Filing::IID_FolderChooserDialog;

constexpr const char* kShowFolderTitle = "Saved Renderings Folder";
constexpr const char* kChooseFolderTitle = "Select Folder For Saving Renderings";

constexpr std::int32_t kAddressNotAllowedLine = 1102;

// Argument positions.
constexpr size_t kData = 0;
constexpr size_t kFolder = 1;
constexpr size_t kName = 2;
// Shares position 0 with kData: the calls that need one argument, a folder path or an address,
// read it here.
constexpr size_t kPath = 0;

// Only builds the script; the caller runs it. The path must already be in the page's form, as
// tavro::PagePath gives it.
std::string RenderDirectoryScript(const std::string& pagePath) {
    return tavro::MakeStorageScript(tavro::Storage::kLocalStorage, tavro::kRenderDirectoryKey, pagePath);
}

}  // namespace

void SaveRenderedImage(const CPaletteJSProvider& provider, const Arguments& arguments) {
    provider.RunHandler(tavro::kSaveRenderedImageContext, [&] {
        // Three arguments make positions 0 to 2 readable. A call with two raises TavroException
        // here, before the image data is looked at.
        RequireArguments(arguments, 3);
        const std::string& data = ReadImageData(arguments[kData]);
        // A folder or name that is not a string is read as the empty text and the save goes on,
        // whereas image data of another kind ends it.
        const std::string& folderPath = ReadArgumentText(arguments[kFolder]);
        const std::string& name = ReadArgumentText(arguments[kName]);
        const std::string fileName =
            tavro::MakeRenderingFileName(tavro::MakeTimestamp(), name, tavro::NameCut::kDirectSave);

        VectorworksStore store;
        const auto target = tavro::ResolveRenderingsFolder(store, folderPath);
        IFileIdentifierPtr file = MakeFileIdentifier();
        // The identifier joins folder and file name, and the full path read back from it is what
        // the writer takes.
        file->Set(target.folder, TXString(fileName));
        const std::string filePath = FileFullPath(*file);
        // Before the write, so the page learns the folder even when the write fails.
        if (target.usedDefault) provider.RunScript(RenderDirectoryScript(tavro::PagePath(store, target.folder)));
        tavro::WriteImageFile(data, filePath);
    });
}

// Here the resolved folder and the composed name are only starting values for the dialog, so the
// page is sent no folder script, whatever the user picks.
void SaveRenderingAs(const CPaletteJSProvider& provider, const Arguments& arguments) {
    provider.RunHandler(tavro::kSaveRenderingAsContext, [&] {
        RequireArguments(arguments, 3);
        // Refused before the user is asked where to save it.
        const std::string& data = ReadImageData(arguments[kData]);
        // Taken before the dialog opens, so the suggested name carries the time of the request and
        // not that of the user's confirmation.
        const std::string timestamp = tavro::MakeTimestamp();
        const std::string defaultName = tavro::MakeRenderingFileName(timestamp, ReadArgumentText(arguments[kName]),
                                                                     tavro::NameCut::kSaveAsDefault);
        VectorworksStore store;
        const auto start = tavro::ResolveRenderingsFolder(store, ReadArgumentText(arguments[kFolder]));

        IFileChooserDialogPtr dialog(IID_FileChooserDialog);
        if (!dialog) return;
        dialog->SetInitialFolder(start.folder);
        dialog->SetDefaultFileName(TXString(defaultName));
        if (dialog->RunSaveDialog() != kVCOMError_NoError) return;

        // The dialog hands out a new identifier for the chosen file; one the
        // host cannot make is one it cannot name the file with.
        IFileIdentifierPtr file;
        // Both the code and the pointer are checked, because the identifier is dereferenced below.
        // This failure reaches the page as an error event, while a dialog that ended without a
        // choice returned quietly above.
        if (dialog->GetSelectedFileName(0, &file) != kVCOMError_NoError || !file)
            throw TavroException(kNoFileIdentifier, kNoFileIdentifierLine);
        // What the user typed, extension included, is used as it is.
        tavro::WriteImageFile(data, FileFullPath(*file));
    });
}

void SetRenderingsFolder(const CPaletteJSProvider& provider, const Arguments& arguments) {
    provider.RunHandler(tavro::kSetRenderingsFolderContext, [&] {
        RequireArguments(arguments, 1);
        IFolderChooserDialogPtr dialog(IID_FolderChooserDialog);
        if (!dialog) return;
        dialog->SetTitle(TXString(kChooseFolderTitle));
        VectorworksStore store;
        // Held until the dialog is done: the host reads it while the dialog runs.
        const std::optional<FolderRef> current = tavro::ExistingFolder(store, ReadArgumentText(arguments[kPath]));
        // Without an existing folder at the page's path, the dialog opens with nothing
        // preselected.
        if (current) dialog->SetSelectedPath(*current);
        if (dialog->RunDialog() != kVCOMError_NoError) return;

        FolderRef selected;
        if (dialog->GetSelectedPath(&selected) != kVCOMError_NoError || !selected) return;
        const std::string path = store.FullPath(selected);
        // An empty path would replace the folder the page has stored, so no script is sent and the
        // stored value stays.
        if (path.empty()) return;
        provider.RunScript(RenderDirectoryScript(tavro::PagePath(path)));
    });
}

void OpenRenderingsFolder(const CPaletteJSProvider& provider, const Arguments& arguments) {
    provider.RunHandler(tavro::kOpenRenderingsFolderContext, [&] {
        RequireArguments(arguments, 1);
        VectorworksStore store;
        // Resolved before the dialog is made, so an exception from this step reaches the page even
        // where no dialog could be shown.
        const auto folder = tavro::ResolveRenderingsFolder(store, ReadArgumentText(arguments[kPath]));
        IFileChooserDialogPtr dialog(IID_FileChooserDialog);
        if (!dialog) return;
        dialog->SetTitle(TXString(kShowFolderTitle));
        dialog->SetInitialFolder(folder.folder);
        // The user only looks at the folder; what they pick is not used.
        dialog->RunOpenDialog();
    });
}

void OpenUrlExternalBrowser(const CPaletteJSProvider& provider, const Arguments& arguments) {
    provider.RunHandler(tavro::kOpenUrlContext, [&] {
        RequireArguments(arguments, 1);
        const std::string address = ReadArgumentText(arguments[kPath]);
        // The check must come before OpenURL: a refused address throws and never gets to the host.
        // An argument that is not a string arrives as the empty text and goes through the same
        // check.
        if (!tavro::IsBrowserAddress(address)) throw TavroException(tavro::kAddressNotAllowed, kAddressNotAllowedLine);
        HostSDK().OpenURL(TXString(address));
    });
}

}  // namespace WebPalette
