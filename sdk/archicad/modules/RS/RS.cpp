#include "RS/RS.h"

#include <cstring>
#include <map>

#include "HostText.h"
#include "ResourceFile.h"

namespace {

using RS::detail::Resource;
using RS::detail::ResourceSet;

std::map<GSResModule, ResourceSet> modules;
GSResModule nextModule = 1;

const Resource* Find(GSResModule resModule, const std::string& type, Int32 id) {
    const auto found = modules.find(resModule);
    return found == modules.end() ? nullptr : found->second.Find(type, id);
}

std::string TypeText(GSResType type) {
    const char text[4] = {char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
    return std::string(text, 4);
}

GSHandle HandleWith(const void* bytes, std::size_t size) {
    GSHandle handle = BMAllocateHandle(static_cast<GSSize>(size), 0, 0);
    if (handle != nullptr && size > 0) std::memcpy(*handle, bytes, size);
    return handle;
}

}  // namespace

GSResModule RSInitModuleImageCache(const void* moduleInstance) {
    auto set = RS::detail::ReadModuleResources(moduleInstance);
    if (!set) return InvalidResModule;
    modules.emplace(nextModule, std::move(*set));
    return nextModule++;
}

void RSRemoveModuleImageCache(GSResModule resModule) { modules.erase(resModule); }

bool RSGetIndString_ParamAdapter(GS::UniString* string, GSResID resID, Int32 index, GSResModule resModule) {
    const Resource* strings = Find(resModule, "STRS", resID);
    if (string == nullptr || strings == nullptr || index < 1 || static_cast<std::size_t>(index) > strings->lines.size())
        return false;
    const auto& line = strings->lines[static_cast<std::size_t>(index - 1)];
    if (line.empty()) return false;
    *string = acsdk::FromUtf8(line[0]);
    return true;
}

GSHandle RSLoadResource_ParamAdapter(GSResType type, GSResModule resModule, GSResID resID) {
    const std::string typeText = TypeText(type);
    const Resource* resource = Find(resModule, typeText, resID);
    if (resource == nullptr) return nullptr;
    if (typeText == "DATA" && resource->head.size() == 1)
        return HandleWith(resource->head[0].data(), resource->head[0].size());
    if (typeText == "MDID" && resource->head.size() == 2) {
        try {
            const UInt32 numbers[2] = {static_cast<UInt32>(std::stoul(resource->head[0])),
                                       static_cast<UInt32>(std::stoul(resource->head[1]))};
            return HandleWith(numbers, sizeof numbers);
        } catch (const std::exception&) {
            return nullptr;  // a malformed number is no resource
        }
    }
    return nullptr;
}

namespace RS {

bool GetDialogDescription(GSResModule resModule, GSResID resID, DialogDescription* description) {
    const Resource* dialog = Find(resModule, "GSDG", resID);
    if (dialog == nullptr || description == nullptr || dialog->head.size() != 5) return false;
    try {
        DialogDescription read;
        read.title = dialog->head[0];
        read.x = std::stoi(dialog->head[1]);
        read.y = std::stoi(dialog->head[2]);
        read.width = std::stoi(dialog->head[3]);
        read.height = std::stoi(dialog->head[4]);
        for (const auto& line : dialog->lines) {
            if (line.size() != 6) return false;
            read.items.push_back({line[0], static_cast<Int16>(std::stoi(line[1])), std::stoi(line[2]),
                                  std::stoi(line[3]), std::stoi(line[4]), std::stoi(line[5])});
        }
        *description = std::move(read);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<std::string> GetStrings(GSResModule resModule, GSResID resID) {
    std::vector<std::string> strings;
    if (const Resource* resource = Find(resModule, "STRS", resID))
        for (const auto& line : resource->lines) strings.push_back(line.empty() ? std::string() : line[0]);
    return strings;
}

std::optional<ResourceText> GetResourceText(GSResModule resModule, const std::string& type, Int32 id) {
    const Resource* resource = Find(resModule, type, id);
    if (resource == nullptr) return std::nullopt;
    return ResourceText{resource->head, resource->lines};
}

std::vector<std::string> ListResources(GSResModule resModule) {
    std::vector<std::string> list;
    const auto found = modules.find(resModule);
    if (found != modules.end())
        for (const Resource& resource : found->second.resources)
            list.push_back(resource.type + " " + std::to_string(resource.id));
    return list;
}

std::string GetResourceFilePath(GSResModule resModule) {
    const auto found = modules.find(resModule);
    return found == modules.end() ? std::string() : found->second.path;
}

}  // namespace RS
