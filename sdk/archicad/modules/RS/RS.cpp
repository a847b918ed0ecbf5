/*
 * Serves an add-on's resources by module number, type and id. RSInitModuleImageCache reads the
 * resources of a library, keeps them in modules and returns a number; the lookups need that number
 * and find nothing once RSRemoveModuleImageCache has erased the entry. The RSGetIndString and
 * RSLoadResource adapters turn a resource's tokens into a string or a handle, while the functions
 * in RS return copies of the tokens, parsed or as read.
 */
#include "RS.hpp"

#include "BM.hpp"
#include "RSSeam.hpp"

#include <cstring>
#include <map>

#include "HostText.h"
#include "ResourceFile.h"

namespace {

using RS::detail::Resource;
using RS::detail::ResourceSet;

std::map<GSResModule, ResourceSet> modules;
GSResModule nextModule = 1;

// The pointer leads into modules. It survives the adding of other modules but not the removal of
// its own.
const Resource* Find(GSResModule resModule, const std::string& type, Int32 id) {
    const auto found = modules.find(resModule);
    return found == modules.end() ? nullptr : found->second.Find(type, id);
}

// The top byte comes first: 0x44415441 gives "DATA". The length is passed on because text has no
// closing zero.
std::string TypeText(GSResType type) {
    const char text[4] = {char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
    return std::string(text, 4);
}

// An empty resource still gets a handle, so null means failure. The handle points to the pointer
// to the block, hence *handle.
GSHandle HandleWith(const void* bytes, std::size_t size) {
    GSHandle handle = BMAllocateHandle(static_cast<GSSize>(size), 0, 0);
    if (handle != nullptr && size > 0) std::memcpy(*handle, bytes, size);
    return handle;
}

}  // namespace

GSResModule RSInitModuleImageCache(GSResModule resModule) {
    // The argument is taken as an address inside the library, not as a number handed out before.
    auto set = RS::detail::ReadModuleResources(reinterpret_cast<const void*>(resModule));
    if (!set) return InvalidResModule;
    modules.emplace(nextModule, std::move(*set));
    // The number goes up with each success, so a removed module's number is not given to the next
    // one. A failed read uses none up.
    return nextModule++;
}

void RSRemoveModuleImageCache(GSResModule resModule) { modules.erase(resModule); }

// The strings of a 'STR#' in order, whichever lines they stand on.
static std::vector<std::string> StringsOf(const Resource& resource) {
    std::vector<std::string> strings;
    for (const auto& line : resource.lines) strings.insert(strings.end(), line.begin(), line.end());
    return strings;
}

bool RSGetIndString_ParamAdapter(const char*, UInt32, GS::UniString* result, GSResID resID, Int32 index,
                                 GSResModule resModule, ResStringType) {
    const Resource* resource = Find(resModule, "STR#", resID);
    // index counts from 1, so 1 takes strings[0]. On failure *result keeps its old text.
    if (result == nullptr || resource == nullptr || index < 1) return false;
    const std::vector<std::string> strings = StringsOf(*resource);
    if (static_cast<std::size_t>(index) > strings.size()) return false;
    *result = acsdk::FromUtf8(strings[static_cast<std::size_t>(index - 1)]);  // the sources are UTF-8
    return true;
}

GSHandle RSLoadResource_ParamAdapter(const char*, UInt32, GSResType resType, GSResModule resModule, GSResID resID) {
    const std::string typeText = TypeText(resType);
    const auto found = modules.find(resModule);
    const Resource* resource = found == modules.end() ? nullptr : found->second.Find(typeText, resID);
    if (resource == nullptr) return nullptr;
    const std::vector<std::string> body = StringsOf(*resource);
    if (typeText == "DATA" && body.size() == 1) {
        // The single string is a file name; the handle gets the bytes of that file, not the name.
        const auto bytes = RS::detail::ReadDataBytes(found->second, resID, body[0]);
        return bytes ? HandleWith(bytes->data(), bytes->size()) : nullptr;
    }
    if (typeText == "MDID" && body.size() == 2) {
        try {
            // Base 0 accepts decimal, 0x and leading-zero octal numbers. The handle holds both
            // values one after the other in the machine's byte order.
            const UInt32 numbers[2] = {static_cast<UInt32>(std::stoul(body[0], nullptr, 0)),
                                       static_cast<UInt32>(std::stoul(body[1], nullptr, 0))};
            return HandleWith(numbers, sizeof numbers);
        } catch (const std::exception&) {
            return nullptr;  // a malformed number is no resource
        }
    }
    // Any other type, or a DATA or MDID with another number of strings, gives null even though the
    // resource exists.
    return nullptr;
}

namespace RS {

bool GetDialogDescription(GSResModule resModule, GSResID resID, DialogDescription* description) {
    const Resource* dialog = Find(resModule, "GDLG", resID);
    if (dialog == nullptr || description == nullptr || dialog->head.size() < 5) return false;
    try {
        // flags... x y width height "title"; then one item per line, numbered from 1.
        const auto& head = dialog->head;
        // Counting from the end allows any number of flags. Palette, topCaption, close, grow, 0,
        // 0, 450, 150 and "title" are nine tokens, so at is 4 and the first four are flags.
        const std::size_t at = head.size() - 5;
        // Filled aside and moved out at the end, so a bad number or a short line leaves
        // *description as it was.
        DialogDescription read;
        read.flags.assign(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(at));
        read.x = std::stoi(head[at]);
        read.y = std::stoi(head[at + 1]);
        read.width = std::stoi(head[at + 2]);
        read.height = std::stoi(head[at + 3]);
        read.title = head[at + 4];
        Int16 number = 0;
        for (const auto& line : dialog->lines) {
            // One short line fails the whole dialog, since skipping it would shift the numbers of
            // the items after it. Tokens beyond the fifth are ignored.
            if (line.size() < 5) return false;
            read.items.push_back({line[0], ++number, std::stoi(line[1]), std::stoi(line[2]), std::stoi(line[3]),
                                  std::stoi(line[4])});
        }
        *description = std::move(read);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<std::string> GetStrings(GSResModule resModule, GSResID resID) {
    const Resource* resource = Find(resModule, "STR#", resID);
    return resource ? StringsOf(*resource) : std::vector<std::string>();
}

std::optional<ResourceText> GetResourceText(GSResModule resModule, const std::string& type, Int32 id) {
    const Resource* resource = Find(resModule, type, id);
    if (resource == nullptr) return std::nullopt;
    // Copies, so the result stays valid after the module is removed.
    return ResourceText{resource->head, resource->lines};
}

// Entries look like 'STR#' 32000 and keep the order of the source; an unknown module gives an
// empty list.
std::vector<std::string> ListResources(GSResModule resModule) {
    std::vector<std::string> list;
    const auto found = modules.find(resModule);
    if (found != modules.end())
        for (const Resource& resource : found->second.resources)
            list.push_back("'" + resource.type + "' " + std::to_string(resource.id));
    return list;
}

std::string GetResourceFilePath(GSResModule resModule) {
    const auto found = modules.find(resModule);
    return found == modules.end() ? std::string() : found->second.path;
}

}  // namespace RS
