#pragma once
// Stand-in only: what the dialog manager, the simulated host and the tests
// read of an add-on's resources.

#include <optional>
#include <string>
#include <vector>

#include "RS.hpp"

namespace RS {

struct ItemDescription {
    std::string type;  // "Browser"
    Int16 id = 0;
    Int32 x = 0, y = 0, width = 0, height = 0;
};

struct DialogDescription {
    std::vector<std::string> flags;  // Palette, topCaption, close, grow, ...
    std::string title;
    Int32 x = 0, y = 0, width = 0, height = 0;
    std::vector<ItemDescription> items;
};

RS_DLL_EXPORT bool GetDialogDescription(GSResModule resModule, GSResID resID, DialogDescription* description);
RS_DLL_EXPORT std::vector<std::string> GetStrings(GSResModule resModule, GSResID resID);

// One resource as its text gives it: the tokens after the id, and the token
// lines of a block (quoted strings unquoted).
struct ResourceText {
    std::vector<std::string> head;
    std::vector<std::vector<std::string>> lines;
};
RS_DLL_EXPORT std::optional<ResourceText> GetResourceText(GSResModule resModule, const std::string& type, Int32 id);
// Every resource as "'<TYPE>' <id>", in file order.
RS_DLL_EXPORT std::vector<std::string> ListResources(GSResModule resModule);
// Where the module's resources were read from (the .grc file, or on
// Windows the library they are compiled into).
RS_DLL_EXPORT std::string GetResourceFilePath(GSResModule resModule);

}  // namespace RS
