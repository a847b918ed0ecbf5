// What the ported Archicad add-on reaches in the real kit, named once: if
// this does not compile with scripts/check-real-sdk.sh, the check's flags are
// wrong, not the add-on.
#include "APIEnvir.h"
#include "ACAPinc.h"

#include "BM.hpp"
#include "DGBrowser.hpp"
#include "DGFileDialog.hpp"
#include "DGModule.hpp"
#include "DefaultProgramRunner.hpp"
#include "File.hpp"
#include "FileSystem.hpp"
#include "JSValues.hpp"
#include "Location.hpp"
#include "RS.hpp"
#include "UniString.hpp"

#include <type_traits>

#include "tavro/PageBridge.h"

namespace {

// The add-on's entries, as ACAP_STAT.lib calls them.
static_assert(std::is_same_v<decltype(&CheckEnvironment), API_AddonType (*)(API_EnvirParams*)>);
static_assert(std::is_same_v<decltype(&RegisterInterface), GSErrCode (*)()>);
using MenuHandler = decltype(&ACAPI_MenuItem_InstallMenuHandler);
using OwnResources = decltype(&ACAPI_GetOwnResModule);

// The palette and its browser, the page's values.
static_assert(std::is_base_of_v<JavascriptEngine, DG::BrowserBase>);
using PaletteObserver = DG::PanelObserver;
using Browser = DG::Browser;
using PageValue = GS::Ref<JS::Base>;
using PageObject = JS::Object;

// Files, folders, resources and the default browser.
using Folder = IO::Location;
using Handle = decltype(&BMAllocateHandle);
using OpenBrowser = decltype(&OSUtils::OpenWithDefaultBrowser);

GS::UniString Greeting() { return GS::UniString(u8"Gr\u00fc\u00dfe", CC_UTF8); }

}  // namespace
