#include "hosts/HostMode.h"

namespace hostsim {

nlohmann::json DialogRecord(DialogKind kind, const std::optional<std::string>& title,
                            const std::optional<std::string>& folder, const std::optional<std::string>& fileName,
                            const DialogChoice& choice) {
    auto text = [](const std::optional<std::string>& value) { return value ? nlohmann::json(*value) : nlohmann::json(); };
    return {{"dialog", DialogKindName(kind)}, {"title", text(title)}, {"folder", text(folder)},
            {"fileName", text(fileName)}, {"answer", choice.ToJson()}};
}

}  // namespace hostsim
