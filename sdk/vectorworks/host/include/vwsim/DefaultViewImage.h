#pragma once
// The image the simulated view export writes unless a test says otherwise:
// a small real PNG made with libpng.

#include <filesystem>
#include <vector>

namespace vwsim {

// The bytes of a width x height RGB PNG with a simple gradient.
std::vector<unsigned char> MakeViewImagePng(unsigned width = 8, unsigned height = 6);

// Writes MakeViewImagePng() to the path; false when the file cannot be written.
bool WriteDefaultViewImage(const std::filesystem::path& target);

}  // namespace vwsim
