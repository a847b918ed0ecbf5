#include "vwsim/DefaultViewImage.h"

#include <climits>
#include <fstream>

#include "simhost/SimulatedView.h"

namespace vwsim {

std::vector<unsigned char> MakeViewImagePng(unsigned width, unsigned height) {
    if (width > INT_MAX || height > INT_MAX) return {};
    const auto png = simhost::EncodePng(
        simhost::DrawSimulatedView(static_cast<int>(width), static_cast<int>(height), simhost::ViewKind::kPerspective));
    return png ? *png : std::vector<unsigned char>{};
}

bool WriteDefaultViewImage(const std::filesystem::path& target) {
    const std::vector<unsigned char> bytes = MakeViewImagePng();
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A full disk often shows only when the buffer is flushed.
    file.close();
    return !bytes.empty() && !file.fail();
}

}  // namespace vwsim
