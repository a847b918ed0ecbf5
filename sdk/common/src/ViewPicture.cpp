#include "simhost/ViewPicture.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "simhost/ExportedFile.h"

namespace simhost {

std::shared_ptr<const PictureBytes> ViewPicture::Encoded(PictureFormat format) {
    if (keep_ == Keep::kChanging) {
        if (auto found = changing_.find(format); found != changing_.end() && found->second.picture) {
            Changing& changing = found->second;
            auto picture = changing.picture->Picture(++changing.given % changing.picture->Count());
            if (picture) return std::make_shared<const PictureBytes>(std::move(*picture));
            changing_.erase(found);  // its template's file failed: the view is encoded anew
        }
    }
    if (keep_ == Keep::kEncodings) {
        if (auto found = kept_.find(format); found != kept_.end()) return found->second;
    }
    if (keep_ == Keep::kInFiles) {
        if (auto found = inFiles_.find(format); found != inFiles_.end()) {
            if (!found->second) return nullptr;
            if (auto bytes = found->second->Read()) return bytes;
            inFiles_.erase(found);  // its file failed: the view is encoded anew
        }
    }
    std::shared_ptr<const PictureBytes> bytes;
    {
        const Raster raster = drawing_ ? drawing_() : Raster{};
        auto encoded = format == PictureFormat::kPng ? EncodePng(raster) : EncodeTiff(raster);
        if (encoded) bytes = std::make_shared<const PictureBytes>(std::move(*encoded));
    }
    if (keep_ == Keep::kEncodings) kept_[format] = bytes;
    if (keep_ == Keep::kInFiles) inFiles_[format] = bytes ? std::make_shared<const SpilledBytes>(*bytes) : nullptr;
    if (keep_ == Keep::kChanging && bytes) {
        // A picture whose encoding offers no byte to change is encoded anew
        // each time, as Keep::kNothing would.
        changing_[format].picture = format == PictureFormat::kPng ? ChangingPicture::OfPng(*bytes)
                                                                   : ChangingPicture::OfTiff(*bytes);
    }
#ifdef __GLIBC__
    // The raster, the encoder's working memory and the template's copies,
    // each as large as the view, go back to the system instead of staying
    // in the session's heap.
    malloc_trim(0);
#endif
    return bytes;
}

std::shared_ptr<const PictureBytes> ViewPicture::Export(PictureFormat format, const std::filesystem::path& target) {
    std::shared_ptr<const PictureBytes> bytes = Encoded(format);
    if (!bytes || !WriteExportedFile(target, *bytes)) return nullptr;
    return bytes;
}

}  // namespace simhost
