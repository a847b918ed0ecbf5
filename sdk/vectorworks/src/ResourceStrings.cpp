// TXResStr: the plug-in's strings, looked up by the host in the plug-in's
// resource package.

#include <cstdio>
#include <string>

#include "VectorworksSDK.h"

namespace {

constexpr const char* kStringsPattern = "%s/Strings/%s.vwstrings";

std::string StringsFile(const char* package, const char* file) {
    std::string identifier(std::char_traits<char>::length(package) + std::char_traits<char>::length(file) + 32, '\0');
    const int length = std::snprintf(identifier.data(), identifier.size(), kStringsPattern, package, file);
    identifier.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return identifier;
}

}  // namespace

TXResStr::TXResStr(const char* stringsFileNameWithoutPathOrExtension, const char* resourceStringIdentifier,
                   EEmptyHandling allowEmpty) {
    // A module the host gave no main interface reads no resources.
    if (gSDK == nullptr || stringsFileNameWithoutPathOrExtension == nullptr || resourceStringIdentifier == nullptr)
        return;
    const std::string file = StringsFile(DefaultPluginVWRIdentifier(), stringsFileNameWithoutPathOrExtension);
    gSDK->GetVWResourceString(fString, file.c_str(), resourceStringIdentifier, allowEmpty);
}

TXResStr::operator const TXString&() { return fString; }
