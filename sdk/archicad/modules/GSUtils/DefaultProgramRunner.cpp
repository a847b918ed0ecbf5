/*
 * Passes the URL as UTF-8 to the installed seam to open; without a seam the call returns false.
 */
#include "DefaultProgramRunner.hpp"

#include "GSUtilsSeam.hpp"
#include "HostText.h"

namespace OSUtils {
namespace {
HostSeam* seam = nullptr;
}

HostSeam::~HostSeam() = default;
void InstallHostSeam(HostSeam* newSeam) { seam = newSeam; }

bool OpenWithDefaultBrowser(const GS::UniString& url) {
    return seam != nullptr && seam->OpenWithDefaultBrowser(acsdk::Utf8(url));
}

}  // namespace OSUtils
