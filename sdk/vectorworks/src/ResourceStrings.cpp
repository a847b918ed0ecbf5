#include <cstdio>
#include <fstream>
#include <string>

#include "ModuleLocation.h"
#include "vwsdk/VWFC.h"

namespace VWFC {
namespace {

constexpr const char* kStringsPattern = "%s/Strings/%s.vwstrings";

std::filesystem::path StringsFile(const char* set) {
    const std::string module = PluginModuleName();
    std::string relative(module.size() + std::char_traits<char>::length(set) + 32, '\0');
    const int length = std::snprintf(relative.data(), relative.size(), kStringsPattern, module.c_str(), set);
    relative.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return detail::ModuleFolder() / std::filesystem::u8path(relative);
}

}  // namespace

TXString GetResourceString(const char* set, const char* key) {
    std::ifstream file(StringsFile(set), std::ios::binary);
    const std::string wanted = std::string(key) + "=";
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line.compare(0, wanted.size(), wanted) == 0) return TXString(line.substr(wanted.size()));
    }
    return TXString();
}

}  // namespace VWFC
