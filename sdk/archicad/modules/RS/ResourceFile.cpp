/*
 * Parses resource source text in two passes: Tokenize cuts it into words, strings, braces and
 * bars, and ParseResources groups these into resources. Each token carries its line number,
 * because a body keeps its division into lines. ReadResourceFile loads a file, has it parsed and
 * adds its folder. One malformed spot gives up the whole set, so callers do not get a partial one.
 */
#include "ResourceFile.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace RS::detail {
namespace {

enum class Kind { kWord, kString, kOpen, kClose, kBar };

struct Token {
    Kind kind;
    std::string text;
    int line;
};

// The tokens of the whole text; false on an unterminated string, type or comment.
bool Tokenize(const std::string& text, std::vector<Token>* tokens) {
    int line = 1;
    // Blanks and comments leave this true, so an indented "#" still starts a preprocessor line.
    // After a token on the same line "#" is part of a word.
    bool lineStart = true;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            lineStart = true;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
        } else if (lineStart && c == '#') {  // a preprocessor line
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (text.compare(i, 2, "//") == 0) {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (text.compare(i, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", i + 2);
            if (end == std::string::npos) return false;
            // Line ends inside the comment are counted, so that the tokens after it keep their
            // true line numbers.
            for (std::size_t j = i; j < end; ++j) line += text[j] == '\n';
            i = end + 2;
        } else {
            lineStart = false;
            if (c == '"' || c == '\'') {
                std::string value;
                for (++i;; ++i) {
                    // An unescaped line end, or the end of the text, before the closing quote
                    // fails the whole text.
                    if (i >= text.size() || text[i] == '\n') return false;
                    if (text[i] == c) break;
                    // The escaped character is taken here, before the loop can see it as a closing
                    // quote. An unknown escape keeps its character: \q gives q.
                    if (text[i] == '\\' && i + 1 < text.size()) {
                        switch (text[++i]) {
                            case 'n': value += '\n'; break;
                            case 't': value += '\t'; break;
                            case 'r': value += '\r'; break;
                            default: value += text[i];
                        }
                    } else {
                        value += text[i];
                    }
                }
                ++i;
                // A type in single quotes becomes a word without its quotes, just like a bare
                // word; double quotes make a string.
                tokens->push_back({c == '"' ? Kind::kString : Kind::kWord, value, line});
            } else if (c == '{' || c == '}' || c == '|') {
                tokens->push_back({c == '{' ? Kind::kOpen : c == '}' ? Kind::kClose : Kind::kBar, std::string(1, c), line});
                ++i;
            } else {
                // A word ends at a blank, brace, bar, quote or comment, so 450{ gives two tokens.
                // The branches above have taken all of these as first characters, so a word is
                // never empty and the loop moves on.
                std::size_t end = i;
                while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
                       std::string("{}|\"'").find(text[end]) == std::string::npos && text.compare(end, 2, "/*") != 0 &&
                       text.compare(end, 2, "//") != 0)
                    ++end;
                tokens->push_back({Kind::kWord, text.substr(i, end - i), line});
                i = end;
            }
        }
    }
    return true;
}

bool ReadNumber(const std::string& text, Int32* number) {
    if (text.empty()) return false;
    std::size_t used = 0;
    try {
        const long long value = std::stoll(text, &used, 0);
        // The whole text must be a number, so "12ab" fails; 0x7D00 is read as 32000. Unsigned
        // 32-bit values are accepted too and keep their bits: 4294967295 becomes -1.
        if (used != text.size() || value < INT32_MIN || value > UINT32_MAX) return false;
        *number = static_cast<Int32>(value);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace

const Resource* ResourceSet::Find(const std::string& type, Int32 id) const {
    // With duplicates the first one in the source wins. The pointer leads into resources and holds
    // while that vector is unchanged.
    for (const Resource& resource : resources)
        if (resource.type == type && resource.id == id) return &resource;
    return nullptr;
}

std::optional<ResourceSet> ReadResourceFile(const std::string& path) {
    // Binary mode leaves the bytes as they are; Tokenize treats the \r of a Windows line end as a
    // blank.
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    auto set = ParseResources(text.str(), path);
    // ParseResources sets path but no folder, so it is added here for finding the files that DATA
    // names.
    if (set) set->folder = std::filesystem::u8path(path).parent_path().u8string();
    return set;
}

std::optional<ResourceSet> ParseResources(const std::string& text, const std::string& origin) {
    std::vector<Token> tokens;
    if (!Tokenize(text, &tokens)) return std::nullopt;
    ResourceSet set;
    set.path = origin;
    for (std::size_t i = 0; i < tokens.size();) {
        // 'TYPE' id head... { body }
        if (i + 1 >= tokens.size() || tokens[i].kind != Kind::kWord || tokens[i].text.size() != 4) return std::nullopt;
        Resource resource;
        resource.type = tokens[i].text;
        if (tokens[i + 1].kind != Kind::kWord || !ReadNumber(tokens[i + 1].text, &resource.id)) return std::nullopt;
        i += 2;
        // Bars just separate flags and are dropped: Palette | close leaves two tokens in head. A
        // "}" before the "{" is malformed.
        for (; i < tokens.size() && tokens[i].kind != Kind::kOpen; ++i) {
            if (tokens[i].kind == Kind::kClose) return std::nullopt;
            if (tokens[i].kind != Kind::kBar) resource.head.push_back(tokens[i].text);
        }
        if (i >= tokens.size()) return std::nullopt;
        int line = -1;
        for (++i; i < tokens.size() && tokens[i].kind != Kind::kClose; ++i) {
            // Bodies do not nest, and a bar has no meaning inside one.
            if (tokens[i].kind == Kind::kOpen || tokens[i].kind == Kind::kBar) return std::nullopt;
            if (tokens[i].line != line) {
                resource.lines.emplace_back();
                line = tokens[i].line;
            }
            resource.lines.back().push_back(tokens[i].text);
        }
        // The text ended before the closing brace.
        if (i >= tokens.size()) return std::nullopt;
        ++i;
        set.resources.push_back(std::move(resource));
    }
    return set;
}

}  // namespace RS::detail
