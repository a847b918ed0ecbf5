/*
 * Draws the simulated perspective view and returns it as PNG bytes or writes it to a target path.
 * The two use the same drawing call, with the requested size or the default one.
 */
#include "vwsim/DefaultViewImage.h"

#include <climits>

#include "simhost/SimulatedView.h"
#include "simhost/ViewPicture.h"

namespace vwsim {

std::vector<unsigned char> MakeViewImagePng(unsigned width, unsigned height) {
    // The drawing takes int sizes, so a larger unsigned would not survive the casts; it gives an
    // empty vector, as a failed encoding does.
    if (width > INT_MAX || height > INT_MAX) return {};
    const auto png = simhost::EncodePng(
        simhost::DrawSimulatedView(static_cast<int>(width), static_cast<int>(height), simhost::ViewKind::kPerspective));
    return png ? *png : std::vector<unsigned char>{};
}

bool WriteDefaultViewImage(const std::filesystem::path& target) {
    simhost::ViewPicture view(
        [] {
            return simhost::DrawSimulatedView(kDefaultViewWidth, kDefaultViewHeight, simhost::ViewKind::kPerspective);
        },
        simhost::ViewPicture::Keep::kNothing);
    return view.Export(simhost::PictureFormat::kPng, target) != nullptr;
}

}  // namespace vwsim
