// A fixture for tests that run the same page through both real plug-ins in
// tavro-hostsim and read what each host told the page in its own way.

#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SimulatorRun.h"

namespace hostsim::testing {

// A probe step that waits for the preview event.
inline const nlohmann::json kPreviewStep = {{"call", "getPreviewImage"}, {"await", "event"}};

class BothHosts : public ::testing::TestWithParam<std::string> {
protected:
    bool Vectorworks() const { return GetParam() == "vectorworks"; }

    // The host's own folder on the simulated drive; Tavro keeps its cache there.
    std::filesystem::path HostFolder() const {
        return workspace_.Root() / (Vectorworks() ? "Users/designer/AppData/Roaming/Nemetschek/Vectorworks/2025"
                                                  : "Users/designer/AppData/Roaming/GRAPHISOFT/Archicad 28");
    }

    static std::vector<std::string> Names(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        if (!std::filesystem::exists(folder)) return names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The failures the page was told of: DomainError events in Vectorworks,
    // reports with their alert in Archicad.
    std::vector<std::string> Errors(const SimulatorRun& run) const {
        std::vector<std::string> texts;
        if (Vectorworks()) {
            for (const auto& event : run.done["events"])
                if (event["action"] == "DomainError") texts.push_back(event["payload"]);
        } else {
            for (const auto& report : run.Log("report")) {
                EXPECT_EQ(report["alert"], true);
                texts.push_back(report["text"]);
            }
        }
        return texts;
    }

    // A call expected to fail: in Vectorworks the probe waits for its event.
    nlohmann::json Failing(const std::string& call, nlohmann::json args) const {
        nlohmann::json step = {{"call", call}, {"args", std::move(args)}};
        if (Vectorworks()) step["await"] = "event";
        return step;
    }

    Workspace workspace_;
};

}  // namespace hostsim::testing
