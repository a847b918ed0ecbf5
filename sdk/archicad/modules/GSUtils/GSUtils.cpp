/*
 * Hands the URL, converted with ToCStr's default arguments, to the installed seam, or returns
 * false without one.
 */
#include "GSUtils/GSUtils.h"

namespace OSUtils {
namespace {
HostSeam* seam = nullptr;
}

HostSeam::~HostSeam() = default;
void InstallHostSeam(HostSeam* newSeam) { seam = newSeam; }

bool OpenWithDefaultBrowser(const GS::UniString& url) {
    return seam != nullptr && seam->OpenWithDefaultBrowser(url.ToCStr().Get());
}

}  // namespace OSUtils
