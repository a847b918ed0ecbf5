#pragma once
// Loads the built TavroPalette into the simulated Vectorworks host, with a
// fresh simulated drive and base folder per test, and drives it the way
// Vectorworks does. Every bridge call made through Call() is followed by the
// check that the plug-in holds no host object it obtained.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "vwsim/SimulatedVectorworks.h"

namespace vwtest {

namespace fs = std::filesystem;
using nlohmann::json;

inline std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

inline std::vector<unsigned char> ReadBytes(const fs::path& path) {
    const std::string text = ReadText(path);
    return std::vector<unsigned char>(text.begin(), text.end());
}

inline void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::vector<std::string> FileNames(const fs::path& folder) {
    std::vector<std::string> names;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().u8string());
    return names;
}

// The DomainError event the page receives for an error text without
// characters JSON escapes.
inline std::string DomainErrorScript(const std::string& errorText) {
    return R"(window.dispatchWebViewEvent({"action":"DomainError","payload":")" + errorText + R"("});)";
}

// Parameter rows print as their name.
template <class Row, class = decltype(Row::name)>
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

}  // namespace vwtest

namespace vwsim {
inline void PrintTo(const PageEntry& entry, std::ostream* out) {
    *out << (entry.kind == PageEntry::Kind::kScript ? "script " : "registration ")
         << ::testing::PrintToString(entry.text);
}
}  // namespace vwsim

namespace vwtest {

inline std::string RenderDirectoryScript(const std::string& value) {
    return "localStorage.setItem('renderDirectory', '" + value + "');";
}

class VectorworksHostTest : public ::testing::Test {
protected:
    VectorworksHostTest() {
        std::random_device random;
        root_ = fs::temp_directory_path() /
                ("tavro-vw-" + std::to_string(random()) + "-" + std::to_string(random()));
        fs::create_directories(DriveRoot());
        fs::create_directories(BaseFolder());
    }
    ~VectorworksHostTest() override {
        host_.reset();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path DriveRoot() const { return root_ / "drive"; }
    // Where folder specifier 3 (user) lies on the drive.
    fs::path BaseFolder() const { return OnDrive("Users/Tester/AppData/Roaming/Nemetschek/Vectorworks/2025"); }
    fs::path CacheFolder() const { return BaseFolder() / "Tavro" / "cache"; }
    fs::path RenderingsFolder() const { return CacheFolder() / "renderings"; }
    fs::path OnDrive(const std::string& relative) const { return Drive().UnderDrive(relative); }
    simhost::SimulatedDrive Drive() const { return simhost::SimulatedDrive(DriveRoot()); }

    // The text the host reports for a native place on the drive: its
    // Windows form (C:\...; under Wine the native path itself).
    std::string HostText(const fs::path& path) const { return Drive().ToHostText(path); }
    // The same with every backslash turned into "/", as the page gets folders.
    std::string PageText(const fs::path& path) const {
        std::string text = HostText(path);
        for (char& c : text)
            if (c == '\\') c = '/';
        return text;
    }

    // Loads the plug-in as built, or a copy of it whose palette name is given.
    vwsim::SimulatedVectorworks& Host(std::optional<std::string> paletteName = std::nullopt) {
        if (!host_) {
            fs::path plugin = TAVRO_PLUGIN_PATH;
            if (paletteName) plugin = CopyPluginWithPaletteName(*paletteName);
            host_ = std::make_unique<vwsim::SimulatedVectorworks>(plugin, Drive(), BaseFolder());
            host_->SetDialogAnswerer(&dialogs_);
        }
        return *host_;
    }

    // Menu command, page loaded, records cleared: ready for bridge calls.
    vwsim::SimulatedVectorworks& OpenPage(std::optional<std::string> paletteName = std::nullopt) {
        auto& host = Host(paletteName);
        host.RunMenuCommand();
        host.PageLoaded();
        host.ClearRecords();
        return host;
    }

    // A page call, then the check that nothing the plug-in obtained is held.
    void Call(const std::string& function, const std::vector<json>& arguments = {}) {
        Host().CallFunction(function.find('.') == std::string::npos ? "tavroIntegrator." + function : function,
                            arguments);
        ExpectNothingHeld();
    }

    void ExpectNothingHeld() {
        auto& host = Host();
        EXPECT_TRUE(host.LiveObjects().empty()) << "still held: " << host.LiveObjects().size() << " host objects, first "
                                                << (host.LiveObjects().empty() ? "" : host.LiveObjects()[0].kind);
        EXPECT_EQ(host.OverReleases(), 0);
        EXPECT_EQ(host.GetRecords().startFoldersReleasedEarly, 0) << "a dialog's start folder was released before it ran";
        // The host's own reference and the framework's cached one, unless withheld.
        EXPECT_EQ(host.MainInterfaceReferences(), mainInterfaceWithheld_ ? 1 : 2);
    }

    // The host hands out no main interface from now on; an entry call makes
    // the plug-in bind again, as the host's next entry call would.
    void WithholdMainInterface() {
        auto& host = Host();
        host.WithholdMainInterface();
        IVWUnknown* none = nullptr;
        host.CallModuleMain(0, VWIID{}, none);
        mainInterfaceWithheld_ = true;
    }

    const std::vector<std::string>& Scripts() { return Host().GetRecords().scripts; }

    vwsim::QueuedDialogAnswerer dialogs_;

private:
    fs::path CopyPluginWithPaletteName(const std::string& paletteName) {
        const fs::path built = TAVRO_PLUGIN_PATH;
        const fs::path folder = root_ / "plugin";
        fs::create_directories(folder / "TavroPalette" / "Strings");
        fs::copy_file(built, folder / built.filename());
        for (const char* set : {"WebPalette", "ExtMenuTavro"}) {
            const std::string file = std::string("TavroPalette/Strings/") + set + ".vwstrings";
            fs::copy_file(built.parent_path() / file, folder / file);
        }
        const fs::path strings = folder / "TavroPalette/Strings/WebPalette.vwstrings";
        std::string text = ReadText(strings);
        const size_t start = text.find("paletteName=");
        const size_t end = text.find('\n', start);
        text.replace(start, end - start, "paletteName=" + paletteName);
        WriteText(strings, text);
        return folder / built.filename();
    }

    fs::path root_;
    std::unique_ptr<vwsim::SimulatedVectorworks> host_;
    bool mainInterfaceWithheld_ = false;
};

}  // namespace vwtest
