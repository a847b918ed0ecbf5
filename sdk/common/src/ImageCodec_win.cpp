// PNG and TIFF through the Windows Imaging Component, in memory.

#include <windows.h>
#include <objbase.h>
#include <wincodec.h>

#include <climits>
#include <cstring>

#include "ImageCodecImpl.h"

namespace simhost::detail {
namespace {

// Holds one COM reference.
template <class Interface>
class Com {
public:
    Com() = default;
    ~Com() {
        if (pointer_ != nullptr) pointer_->Release();
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    Interface* operator->() const { return pointer_; }
    Interface* get() const { return pointer_; }
    // For calls that return a new reference. What is already held is not released first, so a
    // holder should be filled once.
    Interface** put() { return &pointer_; }
    void** put_void() { return reinterpret_cast<void**>(&pointer_); }

private:
    Interface* pointer_ = nullptr;
};

// COM for the calling thread for one codec call. A thread already set up
// for another apartment is fine too: WIC works in either.
class ComScope {
public:
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope() {
        // Each successful CoInitializeEx needs its own CoUninitialize, also when COM was already
        // set up in the same mode. After RPC_E_CHANGED_MODE nothing was added, and undoing it
        // would take away the thread's own setup.
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    bool Usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT result_;
};

bool MakeFactory(Com<IWICImagingFactory>& factory) {
    return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWICImagingFactory, factory.put_void()));
}

// WIC's pixel layout is BGRA; ours is RGBA. The swap is its own inverse.
std::vector<std::uint8_t> SwapRedBlue(std::vector<std::uint8_t> pixels) {
    // Alpha at i + 3 stays where it is: blue 10, green 20, red 30 becomes 30, 20, 10.
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
    return pixels;
}

std::optional<std::vector<std::uint8_t>> Encode(const GUID& container, const Raster& raster) {
    const std::size_t stride = static_cast<std::size_t>(raster.width) * 4;
    // WIC takes the row length and buffer size as UINT; larger values would be cut by the casts
    // below.
    if (stride > UINT_MAX || raster.rgba.size() > UINT_MAX) return std::nullopt;
    // Declared before the COM holders so that it is destroyed after them: their references must be
    // released before CoUninitialize.
    ComScope com;
    Com<IWICImagingFactory> factory;
    Com<IStream> stream;
    Com<IWICBitmapEncoder> encoder;
    Com<IWICBitmapFrameEncode> frame;
    Com<IPropertyBag2> options;
    // Each step needs the pointer that the one before it filled, and the || chain stops at the
    // first failure, so no null pointer is used. TRUE makes the stream free its memory on its last
    // release.
    if (!com.Usable() || !MakeFactory(factory) || FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put())) ||
        FAILED(factory->CreateEncoder(container, nullptr, encoder.put())) ||
        FAILED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(frame.put(), options.put())))
        return std::nullopt;
    if (IsEqualGUID(container, GUID_ContainerFormatTiff)) {
        // The full pixels, as a host's own TIFF export writes them.
        PROPBAG2 option{};
        option.pstrName = const_cast<LPOLESTR>(L"TiffCompressionMethod");
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_UI1;
        value.bVal = WICTiffCompressionNone;
        // Has to come before frame->Initialize, which takes the options as they are at that
        // moment.
        if (FAILED(options->Write(1, &option, &value))) return std::nullopt;
    }
    // SetPixelFormat writes back the format that the encoder will really use. If it is not BGRA,
    // the bytes prepared below would be misread, so encoding stops.
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    if (FAILED(frame->Initialize(options.get())) ||
        FAILED(frame->SetSize(static_cast<UINT>(raster.width), static_cast<UINT>(raster.height))) ||
        FAILED(frame->SetPixelFormat(&format)) || !IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA))
        return std::nullopt;
    std::vector<std::uint8_t> bgra = SwapRedBlue(raster.rgba);
    // The order is fixed: pixels, then the frame's commit, then the encoder's, which finishes the
    // file in the stream.
    if (FAILED(frame->WritePixels(static_cast<UINT>(raster.height), static_cast<UINT>(stride),
                                  static_cast<UINT>(bgra.size()), bgra.data())) ||
        FAILED(frame->Commit()) || FAILED(encoder->Commit()))
        return std::nullopt;

    STATSTG stat{};
    // STATFLAG_NONAME leaves out the stream's name, which would otherwise have to be freed here.
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart > UINT_MAX) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER start{};
    ULONG read = 0;
    // After encoding the stream stands where writing ended, so it is rewound before it is read.
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) ||
        FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)) || read != bytes.size())
        return std::nullopt;
    return bytes;
}

// The first frame of an image of that container format, as RGBA.
std::optional<Raster> Decode(const GUID& container, const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() > UINT_MAX) return std::nullopt;
    ComScope com;
    Com<IWICImagingFactory> factory;
    // Works on the caller's bytes without copying them, so they must outlive it; bytes does, as
    // the stream ends with this call.
    Com<IWICStream> stream;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    Com<IWICFormatConverter> converter;
    // WIC picks a decoder by content, so the container it found is compared with the one asked
    // for: a TIFF given to DecodePngImpl yields nothing.
    GUID found{};
    UINT width = 0, height = 0;
    // WIC only reads from the buffer it is given here.
    BYTE* data = const_cast<BYTE*>(bytes.data());
    if (!com.Usable() || !MakeFactory(factory) || FAILED(factory->CreateStream(stream.put())) ||
        FAILED(stream->InitializeFromMemory(data, static_cast<DWORD>(bytes.size()))) ||
        FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                decoder.put())) ||
        FAILED(decoder->GetContainerFormat(&found)) || !IsEqualGUID(found, container) ||
        FAILED(decoder->GetFrame(0, frame.put())) || FAILED(frame->GetSize(&width, &height)) || width == 0 ||
        height == 0 || width > INT_MAX || height > INT_MAX)
        return std::nullopt;
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::size_t size = stride * height;
    // Checked before the casts to UINT and before any memory is taken: 40,000 by 30,000 pixels
    // need 4,800,000,000 bytes, more than a UINT holds, and are refused.
    if (stride > UINT_MAX || size > UINT_MAX) return std::nullopt;
    Raster raster;
    raster.width = static_cast<int>(width);
    raster.height = static_cast<int>(height);
    raster.rgba.resize(size);
    // The converter brings whatever pixel format the frame has to BGRA, so that a single swap
    // gives RGBA.
    if (FAILED(factory->CreateFormatConverter(converter.put())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr,
                                     0.0, WICBitmapPaletteTypeCustom)) ||
        FAILED(converter->CopyPixels(nullptr, static_cast<UINT>(stride), static_cast<UINT>(size),
                                     raster.rgba.data())))
        return std::nullopt;
    // Moved in and back out, so the pixels are swapped without a second buffer.
    raster.rgba = SwapRedBlue(std::move(raster.rgba));
    return raster;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodePngImpl(const Raster& raster) {
    return Encode(GUID_ContainerFormatPng, raster);
}

std::optional<std::vector<std::uint8_t>> EncodeTiffImpl(const Raster& raster) {
    return Encode(GUID_ContainerFormatTiff, raster);
}

std::optional<Raster> DecodePngImpl(const std::vector<std::uint8_t>& png) {
    return Decode(GUID_ContainerFormatPng, png);
}

std::optional<Raster> DecodeTiffImpl(const std::vector<std::uint8_t>& tiff) {
    return Decode(GUID_ContainerFormatTiff, tiff);
}

}  // namespace simhost::detail
