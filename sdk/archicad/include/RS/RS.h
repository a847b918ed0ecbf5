#pragma once
// The host's resource manager. An add-on's resources are a text in the format
// below: on Windows compiled into the library (RCDATA "TAVRO_GRC"), otherwise
// a file next to it (same name, extension ".grc"). The module image cache
// reads them once and answers lookups by resource module id.
//
// Resource file format, one resource per entry, "#" starts a comment:
//   STRS <id>            then one "quoted string" per line, then END
//   GSDG <id> "<title>" <x> <y> <width> <height>
//                        then "<ItemType> <item> <x> <y> <width> <height>" lines, END
//   DLGH <id> "<dialog name>"
//                        then "<item> "<text>" "<name>"" lines, END
//   MDID <id> <number> <number>
//   ICON <id> "<file relative to the resource file>"
//   GROUP_ICON <id> <icon id>...
//   DATA <id> "<bytes as text>"
// In quoted strings \" and \\ stand for " and \.

#include <optional>
#include <string>
#include <vector>

#include "GSRoot/GSRoot.h"

#if defined(RS_BUILDING)
#define RS_DLL ACSDK_EXPORT
#else
#define RS_DLL ACSDK_IMPORT
#endif

inline constexpr GSResModule InvalidResModule = -1;

constexpr GSResType ResourceType(const char (&code)[5]) {
    return (UInt32(UInt8(code[0])) << 24) | (UInt32(UInt8(code[1])) << 16) | (UInt32(UInt8(code[2])) << 8) |
           UInt32(UInt8(code[3]));
}

// moduleInstance: any address inside the add-on's library. InvalidResModule
// when its resource file cannot be read.
RS_DLL GSResModule RSInitModuleImageCache(const void* moduleInstance);
RS_DLL void RSRemoveModuleImageCache(GSResModule resModule);

// String `index` (from 1) of STRS `resID`; false (and *string unchanged)
// when there is none.
RS_DLL bool RSGetIndString_ParamAdapter(GS::UniString* string, GSResID resID, Int32 index, GSResModule resModule);

// A new handle with the resource's bytes (DATA: the text's bytes; MDID: the
// two numbers as 32-bit values), or null when there is none. The caller
// releases it with BMKillHandle.
RS_DLL GSHandle RSLoadResource_ParamAdapter(GSResType type, GSResModule resModule, GSResID resID);

namespace RS {

// --- Host side: what the dialog manager and the simulated host read -----------

struct ItemDescription {
    std::string type;  // "Browser"
    Int16 id = 0;
    Int32 x = 0, y = 0, width = 0, height = 0;
};

struct DialogDescription {
    std::string title;
    Int32 x = 0, y = 0, width = 0, height = 0;
    std::vector<ItemDescription> items;
};

RS_DLL bool GetDialogDescription(GSResModule resModule, GSResID resID, DialogDescription* description);
RS_DLL std::vector<std::string> GetStrings(GSResModule resModule, GSResID resID);

// One resource as its text gives it: the tokens after the id, and the token
// lines of a block (quoted strings unquoted).
struct ResourceText {
    std::vector<std::string> head;
    std::vector<std::vector<std::string>> lines;
};
RS_DLL std::optional<ResourceText> GetResourceText(GSResModule resModule, const std::string& type, Int32 id);
// Every resource as "<TYPE> <id>", in file order.
RS_DLL std::vector<std::string> ListResources(GSResModule resModule);
// Where the module's resources were read from (the .grc file, or on
// Windows the library they are compiled into).
RS_DLL std::string GetResourceFilePath(GSResModule resModule);

}  // namespace RS
