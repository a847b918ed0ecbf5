#include "PreviewCapture.h"

#include "APIEnvir.h"
#include "ACAPinc.h"

#include "ArchicadStore.h"
#include "BridgeObject.h"
#include "BrowserPalette.h"
#include "File.hpp"
#include "HandleOwner.h"
#include "tavro/BinaryFile.h"
#include "tavro/PageBridge.h"

namespace {

constexpr const char* kPreviewFileName = "tavro_archicad_image.png";

// The picture type whose file is TIFF data (18), and its options: 256
// colours (2), dithered, not the 2D view, cropped, no selection highlight.
constexpr API_FTypeID kPictureType = APIFType_TIFFFile;
constexpr API_ColorDepthID kPictureColorDepth = APIColorDepth_256C;
constexpr bool kDithered = true;
constexpr bool kView2D = false;
constexpr bool kCrop = true;
constexpr bool kKeepSelectionHighlight = false;
// The PNG keeps the colour depth of the TIFF (-1).
constexpr API_ColorDepthID kPngColorDepth = APIColorDepth_FromSourceImage;
constexpr GSFlags kHandleFlags = 2;
constexpr short kHandleActionCode = 0;

constexpr const char* kSaveViewFailed = "Error saving/exporting current view.";
constexpr Int32 kSaveViewFailedLine = 247;
constexpr const char* kOpenTiffFailed = "Error opening saved tiff image file";
constexpr Int32 kOpenTiffFailedLine = 257;
constexpr const char* kAllocateTiffFailed = "Error allocating memory for tiff handle";
constexpr Int32 kAllocateTiffFailedLine = 264;
constexpr const char* kReadTiffFailed = "Error reading tiff image file";
constexpr Int32 kReadTiffFailedLine = 268;
constexpr const char* kConvertFailed = "Error converting from tiff to png";
constexpr Int32 kConvertFailedLine = 284;
constexpr const char* kOpenPngFailed = "Error opening png image file";
constexpr Int32 kOpenPngFailedLine = 290;
constexpr const char* kReadBackFailed = "Error reading image from disk.";
constexpr Int32 kReadBackFailedLine = 308;

void SaveView(IO::Location& preview) {
    API_FileSavePars save = {};
    save.fileTypeID = kPictureType;
    save.file = &preview;
    API_SavePars_Picture picture = {};
    picture.colorDepth = kPictureColorDepth;
    picture.dithered = kDithered;
    picture.view2D = kView2D;
    picture.crop = kCrop;
    picture.keepSelectionHighlight = kKeepSelectionHighlight;
    if (ACAPI_ProjectOperation_Save(&save, &picture) != NoError)
        throw TavroException(kSaveViewFailed, kSaveViewFailedLine);
}

void ReadTiff(const IO::Location& preview, HandleOwner& tiff) {
    IO::File file(preview, IO::File::Fail);
    if (file.Open(IO::File::ReadMode, IO::AccessDeniedIsErrorInPrivateLocations) != NoError)
        throw TavroException(kOpenTiffFailed, kOpenTiffFailedLine);
    UInt64 length = 0;
    file.GetDataLength(&length);
    const UInt32 byteCount = static_cast<UInt32>(length);
    tiff.Reset(BMAllocateHandle(byteCount, kHandleFlags, kHandleActionCode));
    if (BMError() != NoError) throw TavroException(kAllocateTiffFailed, kAllocateTiffFailedLine);
    if (file.ReadBin(*tiff.Get(), byteCount) != NoError) throw TavroException(kReadTiffFailed, kReadTiffFailedLine);
    file.Close();
}

void ConvertToPng(const HandleOwner& tiff, HandleOwner& png) {
    API_MimePicture mime = {};
    mime.mimeIn = "image/tiff";
    mime.inputHdl = tiff.Get();
    mime.mimeOut = "image/png";
    mime.outDepth = kPngColorDepth;
    const GSErrCode converted = ACAPI_Conversion_ConvertMimePicture(&mime);
    png.Reset(mime.outputHdl);  // owned even when the conversion reports an error
    if (converted != NoError || png.Get() == nullptr) throw TavroException(kConvertFailed, kConvertFailedLine);
}

void WritePng(const IO::Location& preview, const HandleOwner& png) {
    IO::File file(preview, IO::File::Create);
    if (file.Open(IO::File::WriteMode, IO::AccessDeniedIsErrorInPrivateLocations) != NoError)
        throw TavroException(kOpenPngFailed, kOpenPngFailedLine);
    const USize pngLength = static_cast<USize>(BMGetHandleSize(png.Get()));
    file.WriteBin(*png.Get(), pngLength);
    // WriteMode writes over the TIFF without emptying the file first: its
    // tail, where the TIFF is the longer, must not follow the PNG.
    file.SetDataLength(pngLength);
    file.Close();
}

// The event written straight into the host string, which takes its memory
// once: no UTF-8 text of a preview's hundreds of megabytes beside it.
GS::UniString ImageEventScript(const std::vector<unsigned char>& image) {
    GS::UniString script;
    script.SetCapacity(static_cast<USize>(tavro::ArchicadImageEventScriptLength(image)));
    tavro::WriteArchicadImageEventScriptUtf16(image, [&script](const char16_t* units, std::size_t count) {
        script.Append(std::u16string_view(units, count));
    });
    return script;
}

}  // namespace

void CapturePreview(BrowserPalette& palette) {
    RunHandler(tavro::kPreviewContext, [&] {
        ArchicadStore store;
        const IO::Location cache = tavro::EnsureStoreFolder(store, tavro::kCachePath);
        IO::Location preview = FileInFolder(cache, kPreviewFileName);
        SaveView(preview);
        HandleOwner tiff;
        HandleOwner png;
        ReadTiff(preview, tiff);
        ConvertToPng(tiff, png);
        WritePng(preview, png);
        tiff.Release();
        png.Release();
        auto image = tavro::ReadWholeFile(Utf16Path(preview));
        if (!image) throw TavroException(kReadBackFailed, kReadBackFailedLine);
        const GS::UniString script = ImageEventScript(*image);
        image.reset();  // the page gets the text; the bytes are no longer needed
        palette.GetBrowser().ExecuteJS(script);
    });
}
