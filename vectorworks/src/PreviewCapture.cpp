#include "StdAfx.h"

#include "PreviewCapture.h"

#include "HostObjects.h"
#include "ResourceKeys.h"
#include "TavroException.h"
#include "VectorworksStore.h"
#include "tavro/BinaryFile.h"
#include "tavro/PageBridge.h"

namespace WebPalette {
namespace {

constexpr const char* kNoCacheFolder = "Error finding directory while syncing your image to Tavro.";
constexpr std::int32_t kNoCacheFolderLine = 232;
constexpr const char* kReadImageFailed = "Error reading image from disk.";
constexpr std::int32_t kReadImageFailedLine = 256;
constexpr const char* kExportFailed = "Error exporting the current view to disk.";
constexpr std::int32_t kExportFailedLine = 1106;
constexpr const char* kPreviewExtension = ".png";

// The whole view, viewports brought up to date, no georeferencing; the
// host's default would also reset every plug-in object in the drawing, which
// a preview has no business doing.
VectorWorks::SExportImageOptions PreviewExportOptions() {
    VectorWorks::SExportImageOptions options;
    options.fResetAllPlugIns = false;
    return options;
}

}  // namespace

void GetPreviewImage(const CPaletteJSProvider& provider) {
    provider.RunHandler(tavro::kPreviewContext, [&] {
        // Only a document that is open and ready has a view to capture.
        if (!HostSDK().IsDocumentReady()) return;

        VectorworksStore store;
        const std::optional<FolderRef> cache = tavro::EnsureStoreFolder(store, tavro::kCachePath);
        if (!cache) throw TavroException(kNoCacheFolder, kNoCacheFolderLine);

        TXString fileName = TXResStr(kPaletteStrings, kPreviewFileKey);
        fileName += kPreviewExtension;
        IFileIdentifierPtr file = MakeFileIdentifier();
        file->Set(*cache, fileName);
        // A failed export may leave an empty or partial file, or an earlier
        // capture's: none of them is the current view.
        if (!HostSDK().ExportImage(file, PreviewExportOptions()))
            throw TavroException(kExportFailed, kExportFailedLine);

        auto image = tavro::ReadWholeFile(FileFullPath(*file));
        // An empty file is what a full disk leaves; no image is ever empty.
        if (!image || image->empty()) throw TavroException(kReadImageFailed, kReadImageFailedLine);
        // Written as the host string at once: no UTF-8 copy of a text of a
        // hundred megabytes beside it.
        const TXString script(tavro::MakeVectorworksImageEventScriptUtf16(*image));
        image.reset();  // the page gets the text; the bytes are no longer needed
        provider.RunHostScript(script);
    });
}

}  // namespace WebPalette
