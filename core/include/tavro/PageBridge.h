#pragma once
// The contract between the web application in the palette and the plug-in:
// bridge object and function names, the scripts the plug-in runs in the page
// (events and storage), the error text of a failed call, and the choice of
// the page address. Everything here is a pure text function shared by both
// hosts; where the hosts differ, both forms are given.

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tavro {

enum class HostKind { kVectorworks, kArchicad };

// --- Bridge objects and functions -------------------------------------------

inline constexpr const char* kVectorworksBridgeObject = "tavroIntegrator";
inline constexpr const char* kArchicadBridgeObject = "ACAPI";

inline constexpr const char* kGetPreviewImage = "getPreviewImage";
inline constexpr const char* kSaveRenderedImage = "saveRenderedImage";
inline constexpr const char* kSaveRenderingAs = "saveRenderingAs";
inline constexpr const char* kSetRenderingsFolder = "setRenderingsFolder";
inline constexpr const char* kOpenRenderingsFolder = "openRenderingsFolder";
inline constexpr const char* kOpenUrlExternalBrowser = "openUrlExternalBrowser";
inline constexpr const char* kRegisterAppRequest = "registerAppRequest";
inline constexpr const char* kUpdatePlantAssociations = "updatePlantAssociations";

// Registration order in Vectorworks (full names are "tavroIntegrator." + name).
inline constexpr std::array<const char*, 8> kVectorworksBridgeFunctions = {
    kGetPreviewImage,      kSaveRenderedImage,      kSaveRenderingAs,
    kSetRenderingsFolder,  kOpenRenderingsFolder,   kOpenUrlExternalBrowser,
    kRegisterAppRequest,   kUpdatePlantAssociations};

// Order in which the Archicad add-on adds the functions to "ACAPI".
inline constexpr std::array<const char*, 7> kArchicadBridgeFunctions = {
    kGetPreviewImage,     kSaveRenderedImage,    kSaveRenderingAs,
    kSetRenderingsFolder, kOpenRenderingsFolder, kOpenUrlExternalBrowser,
    kRegisterAppRequest};

// Creates the Vectorworks bridge object before its functions are registered.
inline constexpr const char* kRegistrationScript = "\n\t\t\ttavroIntegrator = {};\n\t";

// --- Context texts of failure reports ----------------------------------------

inline constexpr const char* kPreviewContext = "attempt preview resync";
inline constexpr const char* kSaveRenderedImageContext = "save rendered image";
inline constexpr const char* kSaveRenderingAsContext = "save selected render";
inline constexpr const char* kSetRenderingsFolderContext = "set folder path";
inline constexpr const char* kOpenRenderingsFolderContext = "open folder path";
inline constexpr const char* kOpenUrlContext = "open url external browser";

// --- Error text -------------------------------------------------------------

inline constexpr const char* kUnknownLocation = "error location unknown";

// context + " error: " + message + ", location: " + line (TavroException) or
// "error location unknown" (any other standard exception).
std::string ComposeErrorText(const std::string& context, const std::exception& error);

// --- Event scripts ------------------------------------------------------------

// "window.dispatchWebViewEvent(" + eventObjectText + ");"
std::string MakeEventScript(const std::string& eventObjectText);

// Compact JSON: no whitespace, keys in order, non-ASCII as UTF-8.
// Throws nlohmann's type_error (a standard exception) on invalid UTF-8.
std::string SerializeCompact(const nlohmann::json& value);

// Vectorworks form: {"action":"BaseImageChanged","payload":{"image":[1,2,3]}}
std::string MakeVectorworksImageEventScript(const std::vector<unsigned char>& image);
// The same text as UTF-16 (it is all ASCII), for a host string made without
// a UTF-8 copy of a preview's hundred megabytes beside it.
std::u16string MakeVectorworksImageEventScriptUtf16(const std::vector<unsigned char>& image);
// Archicad form: {'action': 'BaseImageChanged', 'payload': {'image': [1, 2, 3] } }
std::string MakeArchicadImageEventScript(const std::vector<unsigned char>& image);
// Its length, in bytes or UTF-16 units alike (it is all ASCII).
std::size_t ArchicadImageEventScriptLength(const std::vector<unsigned char>& image);
// The same text as UTF-16, handed to `append` in pieces of some ten thousand
// units, in order: for a host string filled in place, with no finished copy
// of a preview's hundreds of megabytes beside it.
void WriteArchicadImageEventScriptUtf16(const std::vector<unsigned char>& image,
                                        const std::function<void(const char16_t* units, std::size_t count)>& append);

// Vectorworks {"action":"DomainError","payload":"<error text>"}. Bytes that are
// not valid UTF-8 are replaced by U+FFFD so that a failure is always reported.
std::string MakeDomainErrorEventScript(const std::string& errorText);

// --- Storage scripts --------------------------------------------------------

enum class Storage { kSessionStorage, kLocalStorage };

inline constexpr const char* kParentAppVersionKey = "ParentAppVersion";
inline constexpr const char* kParentAppOSKey = "ParentAppOS";
inline constexpr const char* kClientVersionKey = "TavroPluginClientVersion";
inline constexpr const char* kRenderDirectoryKey = "renderDirectory";

// "<storage>.setItem('<key>', '" + escaped value + "');" where backslash,
// apostrophe, LF and CR in the value are written with a preceding backslash.
std::string MakeStorageScript(Storage storage, const std::string& key, const std::string& value);

// --- Addresses the page asks the host to open --------------------------------

// Only web and mail addresses go to the default browser (scheme letter case
// ignored): any other scheme (file:, ms-msdt:, a custom handler) could start
// a program on the user's machine.
bool IsBrowserAddress(const std::string& address);
inline constexpr const char* kAddressNotAllowed = "Only http, https and mailto addresses can be opened.";

// --- Page address -------------------------------------------------------------

inline constexpr const char* kDevelopmentMarkerPath = "C:/tavro-dev-environment";

// The loopback development server; Vectorworks writes it with a trailing "/",
// Archicad without.
std::string DevelopmentAddress(HostKind host);
// The production web application (a build setting), ending with "/".
std::string ProductionAddress();
std::string ChoosePageAddress(HostKind host, bool markerPresent);

}  // namespace tavro
