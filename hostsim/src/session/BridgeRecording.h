#pragma once
// What the plug-in did for the page, call by call, with every script's whole
// text (--record-bridge): the bridge as it was set up (functions, objects,
// scripts run outside a call) and, for each bridge call in order, the call
// with its whole arguments, the scripts the plug-in ran for it, what the
// host recorded meanwhile (dialogs, reports, files, opened addresses) and
// the value the page got back. Unlike the transcript it keeps no times and
// shortens nothing: the recorded bridge (@tavro/host-bridge/mock) answers
// a unit test's calls from it.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace hostsim {

class BridgeRecording {
public:
    explicit BridgeRecording(const std::string& host);

    void DefineFunction(const std::string& fullName);
    void DefineObject(const std::string& name, const nlohmann::json& functions);
    // A script the plug-in ran: into the call under way, or the set-up.
    void Script(std::string text);

    // `firstRecord` is the place in the transcript's log from which the
    // host's records of this call begin.
    void BeginCall(const nlohmann::json& call, std::size_t firstRecord);
    // The host's records of the call (the transcript's log entries from
    // BeginCall on, without times and without the call and script entries
    // this recording holds whole) and its answer (null for Vectorworks).
    void EndCall(const nlohmann::json& log, const nlohmann::json& answer);

    const nlohmann::json& Data() const { return data_; }
    // Why the file could not be written; nothing when it was.
    std::optional<std::string> WriteTo(const std::filesystem::path& file) const;

private:
    nlohmann::json data_;
    std::optional<nlohmann::json> call_;
    std::size_t firstRecord_ = 0;
};

}  // namespace hostsim
