#pragma once
// Reads the resource text file described in RS/RS.h.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "GSRoot/Definitions.h"

namespace RS::detail {

struct Resource {
    std::string type;
    Int32 id = 0;
    std::vector<std::string> head;                // tokens after the id
    std::vector<std::vector<std::string>> lines;  // body of a block resource
};

struct ResourceSet {
    std::string path;
    std::vector<Resource> resources;
    const Resource* Find(const std::string& type, Int32 id) const;
};

// Nothing when the text is malformed. origin names where it came from.
std::optional<ResourceSet> ParseResources(const std::string& text, const std::string& origin);
// Nothing when the file does not open or is malformed.
std::optional<ResourceSet> ReadResourceFile(const std::string& path);

// The resources of the library that holds this address: on Windows those
// compiled into it (RCDATA TAVRO_GRC), else the .grc file beside it.
std::optional<ResourceSet> ReadModuleResources(const void* moduleInstance);

}  // namespace RS::detail
