// What the ported Vectorworks plug-in reaches in the real SDK, named once:
// if this does not compile with scripts/check-real-sdk.sh, the check's flags
// are wrong, not the plug-in.
#include "StdAfx.h"

#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "tavro/PageBridge.h"

namespace {

// Module entry and registration.
static_assert(std::is_same_v<decltype(&plugin_module_ver), Sint32 (*)()>);
static_assert(SDK_VERSION == 3000);
static_assert(kVCOMRegisterInterfaces == -3 && kVCOMQueryInterface == -4);
static_assert(sizeof(VWIID) == 16);

// The palette, its script provider and the menu command.
using Palette = VWFC::PluginSupport::VWExtensionWebPalette;
using ScriptProvider = VWFC::PluginSupport::VWExtensionPaletteJSProvider;
using Menu = VWFC::PluginSupport::VWExtensionMenu;
static_assert(std::is_base_of_v<VectorWorks::Extension::IExtensionWebPalette, Palette>);
static_assert(std::is_base_of_v<VectorWorks::Extension::IWebJavaScriptProvider, ScriptProvider>);
const VectorWorks::Extension::TSinkIID& scriptSink = VectorWorks::Extension::IID_WebJavaScriptProvider;

// Host services: image export, files and folders, the dialogs.
using Host = VCOMPtr<VectorWorks::ISDK>;
using FileDialog = VCOMPtr<VectorWorks::Filing::IFileChooserDialog>;
using Folder = VCOMPtr<VectorWorks::Filing::IFolderIdentifier>;
using File = VCOMPtr<VectorWorks::Filing::IFileIdentifier>;

// Page arguments arrive as the SDK's nlohmann values; core reads them.
using Arguments = std::vector<nlohmann::json>;
static_assert(std::is_same_v<Arguments::value_type, nlohmann::json>);

TXString Greeting() { return TXString(u8"Gr\u00fc\u00dfe"); }

}  // namespace
