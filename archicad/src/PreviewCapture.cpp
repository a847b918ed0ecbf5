#include "PreviewCapture.h"

#include "ACAPI/ACAPI.h"
#include "ArchicadStore.h"
#include "BridgeObject.h"
#include "BrowserPalette.h"
#include "HandleOwner.h"
#include "tavro/BinaryFile.h"
#include "tavro/PageBridge.h"

namespace {

constexpr const char* kPreviewFileName = "tavro_archicad_image.png";

// The picture type whose file is TIFF data, and its options.
constexpr Int32 kTiffPictureType = 18;
constexpr Int32 kPictureColorDepth = 2;
constexpr UInt8 kPictureOptions[4] = {1, 0, 1, 0};
constexpr Int32 kMimeQualityDefault = -1;
constexpr Int32 kHandleFlags = 2;
constexpr Int16 kHandleActionCode = 0;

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
    API_FileSavePars save;
    save.fileTypeID = kTiffPictureType;
    save.file = &preview;
    API_SavePars_Picture picture;
    picture.colorDepth = kPictureColorDepth;
    for (int i = 0; i < 4; ++i) picture.options[i] = kPictureOptions[i];
    if (ACAPI_CallBySelector(APISel_SaveView, &save, &picture) != NoError)
        throw TavroException(kSaveViewFailed, kSaveViewFailedLine);
}

void ReadTiff(const IO::Location& preview, HandleOwner& tiff) {
    IO::File file(preview, IO::File::Fail);
    if (file.Open(IO::File::ReadMode, IO::FailOnAccessDenied) != NoError)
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
    API_MimePicture mime;
    mime.sourceMimeType = "image/tiff";
    mime.sourceHandle = tiff.Get();
    mime.targetMimeType = "image/png";
    mime.quality = kMimeQualityDefault;
    const GSErrCode converted = ACAPI_CallBySelector(APISel_ConvertMimePicture, &mime);
    png.Reset(mime.targetHandle);  // owned even when the conversion reports an error
    if (converted != NoError || png.Get() == nullptr) throw TavroException(kConvertFailed, kConvertFailedLine);
}

void WritePng(const IO::Location& preview, const HandleOwner& png) {
    IO::File file(preview, IO::File::Create);
    if (file.Open(IO::File::WriteEmptyMode, IO::FailOnAccessDenied) != NoError)
        throw TavroException(kOpenPngFailed, kOpenPngFailedLine);
    file.WriteBin(*png.Get(), static_cast<USize>(BMGetHandleSize(png.Get())));
    file.Close();
}

// The event written straight into the host string, which takes its memory
// once: no UTF-8 text of a preview's hundreds of megabytes beside it.
GS::UniString ImageEventScript(const std::vector<unsigned char>& image) {
    GS::UniString script;
    script.SetCapacity(static_cast<USize>(tavro::ArchicadImageEventScriptLength(image)));
    tavro::WriteArchicadImageEventScriptUtf16(image, [&script](const char16_t* units, std::size_t count) {
        script.Append(units, static_cast<USize>(count));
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
