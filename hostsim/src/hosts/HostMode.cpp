#include "hosts/HostMode.h"

namespace hostsim {

nlohmann::json DialogRecord(const simhost::SimulatedDrive& drive, DialogKind kind,
                            const std::optional<std::string>& title, const std::optional<std::string>& folder,
                            const std::optional<std::string>& fileName, const DialogChoice& choice) {
    auto text = [](const std::optional<std::string>& value) { return value ? nlohmann::json(*value) : nlohmann::json(); };
    nlohmann::json answer = choice.ToJson();
    if (answer.contains("confirm")) {
        nlohmann::json& confirmed = answer["confirm"];
        if (confirmed.is_string()) {
            confirmed = drive.HostForm(confirmed.get<std::string>());
        } else {
            for (nlohmann::json& path : confirmed) path = drive.HostForm(path.get<std::string>());
        }
    }
    return {{"dialog", DialogKindName(kind)}, {"title", text(title)}, {"folder", text(folder)},
            {"fileName", text(fileName)}, {"answer", std::move(answer)}};
}

std::pair<std::optional<std::string>, std::string> SplitHostPath(const std::string& text) {
    const std::size_t separator = text.find_last_of("\\/");
    if (separator == std::string::npos) return {std::nullopt, text};
    // A file at the top of a drive lies in "C:\\", not in "C:".
    const bool driveTop = separator == 2 && text[1] == ':';
    return {text.substr(0, driveTop ? 3 : separator), text.substr(separator + 1)};
}

}  // namespace hostsim
