#pragma once
// The built add-on, loaded into a fresh simulated Archicad whose "C:" drive
// and special folder live in a temporary folder.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "acsim/SimulatedArchicad.h"

namespace tavro::testing {

namespace fs = std::filesystem;
using nlohmann::json;

class TempRoot {
public:
    TempRoot() {
        std::random_device random;
        path_ = fs::temp_directory_path() / ("tavro-ac-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(path_ / "drive");
    }
    ~TempRoot() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The last component of a host path text, and what comes before it.
inline std::string NameOf(const std::string& hostText) {
    const std::size_t separator = hostText.find_last_of("\\/");
    return separator == std::string::npos ? hostText : hostText.substr(separator + 1);
}
inline std::string FolderOf(const std::string& hostText) {
    const std::size_t separator = hostText.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : hostText.substr(0, separator);
}

// Files directly in a folder, sorted by name.
inline std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

class ArchicadTest : public ::testing::Test {
protected:
    explicit ArchicadTest(const fs::path& addOn = TAVRO_ADDON_PATH)
        : host(addOn, simhost::SimulatedDrive(root.path() / "drive")), specialFolder(*host.GetControls().specialFolder) {}

    void SetUp() override { host.Start(); }

    acsim::Controls& Controls() { return host.GetControls(); }
    const acsim::Records& Records() { return host.GetRecords(); }
    std::vector<std::string> Scripts() { return host.Page().Scripts(); }

    std::vector<std::string> Reports() {
        std::vector<std::string> texts;
        for (const auto& report : Records().reports) {
            EXPECT_TRUE(report.alert) << report.text;
            texts.push_back(report.text);
        }
        return texts;
    }

    void OpenPalette() {
        ASSERT_EQ(host.MenuCommand(), NoError);
        ASSERT_TRUE(host.PaletteVisible());
    }

    // A page call of ACAPI.<function>. Every call must answer true, or throw
    // into the page the host exception the test expects, and leave no memory
    // block or handle behind. A standard exception must never leave it.
    acsim::CallResult Call(const std::string& function, const std::optional<json>& argument = std::nullopt,
                           const std::optional<std::string>& expectedException = std::nullopt) {
        const std::size_t blocks = acsim::SimulatedArchicad::LiveAllocations();
        const std::size_t handles = acsim::SimulatedArchicad::LiveHandles();
        acsim::CallResult result = host.CallFunction("ACAPI", function, argument);
        EXPECT_EQ(acsim::SimulatedArchicad::LiveAllocations(), blocks) << function << " left memory behind";
        EXPECT_EQ(acsim::SimulatedArchicad::LiveHandles(), handles) << function << " left a handle behind";
        if (result.defect) {
            ADD_FAILURE() << function << ": a standard exception escaped the handler: " << *result.defect;
            return result;
        }
        EXPECT_EQ(result.exception, expectedException) << function;
        if (!result.exception) {
            EXPECT_EQ(result.value, json(true)) << function;
        }
        return result;
    }

    fs::path Drive(const std::string& relative) { return host.Drive().UnderDrive(relative); }
    // The host's name for a native place on the drive: its Windows form
    // (C:\...; under Wine the native path itself).
    std::string HostText(const fs::path& native) { return host.Drive().ToHostText(native); }
    // Where special folder 4 is unless a test takes it away.
    fs::path SpecialFolder() { return specialFolder; }
    fs::path CacheFolder() { return SpecialFolder() / "Tavro" / "cache"; }
    fs::path DefaultRenderings() { return CacheFolder() / "renderings"; }

    TempRoot root;
    acsim::SimulatedArchicad host;
    const fs::path specialFolder;
};

}  // namespace tavro::testing
