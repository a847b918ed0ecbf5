#include "ResourceFile.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace RS::detail {
namespace {

const std::set<std::string> kBlockTypes = {"STRS", "GSDG", "DLGH"};

// Words and "quoted strings" of one line; false on an unterminated quote.
bool Tokenize(const std::string& line, std::vector<std::string>* tokens) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            std::string text;
            ++i;
            for (;; ++i) {
                if (i >= line.size()) return false;
                if (line[i] == '"') break;
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                text += line[i];
            }
            ++i;
            tokens->push_back(text);
        } else {
            const std::size_t end = line.find_first_of(" \t\r#\"", i);
            tokens->push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
            i = end == std::string::npos ? line.size() : end;
        }
    }
    return true;
}

}  // namespace

const Resource* ResourceSet::Find(const std::string& type, Int32 id) const {
    for (const Resource& resource : resources)
        if (resource.type == type && resource.id == id) return &resource;
    return nullptr;
}

std::optional<ResourceSet> ReadResourceFile(const std::string& path) {
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    return ParseResources(text.str(), path);
}

std::optional<ResourceSet> ParseResources(const std::string& text, const std::string& origin) {
    std::istringstream in(text);
    ResourceSet set;
    set.path = origin;
    Resource* open = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> tokens;
        if (!Tokenize(line, &tokens)) return std::nullopt;
        if (tokens.empty()) continue;
        if (open) {
            if (tokens.size() == 1 && tokens[0] == "END")
                open = nullptr;
            else
                open->lines.push_back(tokens);
            continue;
        }
        if (tokens.size() < 2) return std::nullopt;
        Resource resource;
        resource.type = tokens[0];
        try {
            resource.id = std::stoi(tokens[1]);
        } catch (const std::exception&) {
            return std::nullopt;
        }
        resource.head.assign(tokens.begin() + 2, tokens.end());
        set.resources.push_back(std::move(resource));
        if (kBlockTypes.count(tokens[0])) open = &set.resources.back();
    }
    if (open) return std::nullopt;
    return set;
}

}  // namespace RS::detail
