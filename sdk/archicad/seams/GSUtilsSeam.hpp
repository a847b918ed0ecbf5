#pragma once
// Stand-in only: the simulated host records instead of launching.

#include <string>

#include "DefaultProgramRunner.hpp"

namespace OSUtils {

class GSUTILS_DLL_EXPORT_CPP HostSeam {
public:
    virtual ~HostSeam();
    virtual bool OpenWithDefaultBrowser(const std::string& utf8Url) = 0;
};
// With none installed, nothing is opened and the answer is false.
GSUTILS_DLL_EXPORT_CPP void InstallHostSeam(HostSeam* seam);

}  // namespace OSUtils
