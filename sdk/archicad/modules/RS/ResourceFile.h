#pragma once
// Reads an add-on's resources in the form the kit's build feeds its resource
// converter: the .grc sources after the C preprocessor.
//
//   'STR#' 32000 "description" { "text" "text" ... }
//   'GDLG' 32500 Palette | topCaption | close | grow 0 0 450 150 "title" {
//       Browser 0 0 450 150          one item per line, numbered from 1
//   }
//   'DLGH' 32500 DLG_32500_Name { 1 "tooltip" Item_0 ... }
//   'MDID' 32500 "description" { 1416918610 1096173938 }
//   'DATA' 100 "description" { "file" }     the bytes of that file
//   'GICN' 1 "description" { "image" }      an image of the images folder
//
// Comments (/* */ and //), which a preprocessed text no longer holds, are
// read as blanks; so are the preprocessor's own "#" lines. In strings the
// escapes \" \\ \n \t and \r stand for what C means by them.

#include <optional>
#include <string>
#include <vector>

#include "Definitions.hpp"

namespace RS::detail {

struct Resource {
    std::string type;  // as quoted: "STR#", "GDLG", ...
    Int32 id = 0;
    std::vector<std::string> head;                // tokens between the id and "{" (strings unquoted)
    std::vector<std::vector<std::string>> lines;  // the body's tokens, line by line (empty lines dropped)
};

struct ResourceSet {
    std::string path;        // where the resources were read from
    std::string folder;      // where the files that DATA names lie (empty: inside the library)
    const void* module = nullptr;  // the library, on Windows
    std::vector<Resource> resources;
    const Resource* Find(const std::string& type, Int32 id) const;
};

// Nothing when the text is malformed. origin names where it came from.
std::optional<ResourceSet> ParseResources(const std::string& text, const std::string& origin);
// Nothing when the file does not open or is malformed.
std::optional<ResourceSet> ReadResourceFile(const std::string& path);

// The resources of the library that holds this address: on Windows those
// compiled into it (RCDATA TAVRO_GRC), else the .grc file beside it.
std::optional<ResourceSet> ReadModuleResources(const void* addressInLibrary);
// The bytes of the file that 'DATA' id names: on Windows compiled into the
// library (RCDATA TAVRO_DATA_<id>), else the file in the set's folder.
std::optional<std::string> ReadDataBytes(const ResourceSet& set, Int32 id, const std::string& fileName);

}  // namespace RS::detail
