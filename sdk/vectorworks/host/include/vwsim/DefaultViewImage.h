#pragma once
// The image the simulated view export writes unless a test says otherwise:
// the simulated perspective view (simhost/SimulatedView.h) as a real PNG.

#include <filesystem>
#include <vector>

namespace vwsim {

inline constexpr unsigned kDefaultViewWidth = 64;
inline constexpr unsigned kDefaultViewHeight = 48;

// The PNG bytes of the view at that size; empty when a side is 0.
std::vector<unsigned char> MakeViewImagePng(unsigned width = kDefaultViewWidth,
                                            unsigned height = kDefaultViewHeight);

// Writes MakeViewImagePng() to the path, cut to its length (simhost::ViewPicture);
// false when the file cannot be written.
bool WriteDefaultViewImage(const std::filesystem::path& target);

}  // namespace vwsim
