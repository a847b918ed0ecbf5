#pragma once
// Framework pieces shared by the extension classes.

namespace VWFC {
namespace PluginSupport {

// A resource string by strings file (without path or extension) and key, as
// TXResStr takes them.
struct SResString {
    const char* fResNameWithoutPathOrExtension;
    const char* fStringIdentifier;
};

}  // namespace PluginSupport
}  // namespace VWFC

#include "VWFC/PluginSupport/VWExtensionMenu.h"
