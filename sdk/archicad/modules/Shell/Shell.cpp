/*
 * Forwards each open request to the seam installed last, which is held but never deleted.
 */
#include "Shell.hpp"

namespace Shell {
namespace {
HostSeam* seam = nullptr;
}

HostSeam::~HostSeam() = default;
void InstallHostSeam(HostSeam* newSeam) { seam = newSeam; }
bool OpenDocument(const std::u16string& path) { return seam != nullptr && seam->OpenDocument(path); }

}  // namespace Shell
