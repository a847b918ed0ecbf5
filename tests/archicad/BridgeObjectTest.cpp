// The ACAPI object: how the page's values are read, what every call answers,
// the host registration scripts, and the host's own exceptions.

#include <stdexcept>

#include <gtest/gtest-spi.h>

#include "ArchicadTest.h"
#include "MemoryControl.hpp"
#include "tavro/PageBridge.h"

namespace tavro::testing {
namespace {

const std::string kRefusedAddress =
    "open url external browser error: Only http, https and mailto addresses can be opened., location: 402";

class BridgeObject : public ArchicadTest {
protected:
    void SetUp() override {
        ArchicadTest::SetUp();
        OpenPalette();
        host.Page().events.clear();
    }
};

// A value that is not a string reads as the empty text, which is no address
// to open.
TEST_F(BridgeObject, TextArgumentOfAnotherPlainTypeReadsAsEmpty) {
    const std::optional<json> arguments[] = {json(42), json(true), json(nullptr), std::nullopt, json("")};
    for (const auto& argument : arguments) {
        const auto result = Call("openUrlExternalBrowser", argument);
        EXPECT_FALSE(result.exception) << (argument ? argument->dump() : "missing");
    }
    EXPECT_TRUE(Records().browserOpens.empty());
    EXPECT_EQ(Reports(), std::vector<std::string>(5, kRefusedAddress));
}

TEST_F(BridgeObject, TextArgumentArrivesUnchanged) {
    const std::vector<std::string> addresses = {"https://example.com/a b?c='d'&e=\"ü\"",
                                                std::string("https://example.com/\0javascript:x", 33)};
    for (const auto& address : addresses) Call("openUrlExternalBrowser", json(address));
    EXPECT_EQ(Records().browserOpens, addresses);
    EXPECT_TRUE(Records().reports.empty());
}

// Outside the contract: the host's exception leaves the handler and the
// browser turns it into an exception in the page. Nothing else happens.
TEST_F(BridgeObject, ValueOfTheWrongShapeThrowsIntoThePage) {
    const std::string badCast = "Error: Bad cast.";
    const std::string nullReference = "Error: Null reference.";
    const struct {
        const char* function;
        json argument;
        std::string exception;
    } cases[] = {
        {"openUrlExternalBrowser", json::array({"https://example.com"}), badCast},
        {"setRenderingsFolder", json::object(), badCast},
        {"openRenderingsFolder", json::array(), badCast},
        {"saveRenderedImage", json("QUJD"), badCast},
        {"saveRenderingAs", json(7), badCast},
        {"saveRenderedImage", json::array({"QUJD", json::array(), "name"}), badCast},
        // Image data that is an array or an object is no plain value either.
        {"saveRenderedImage", json::array({json::array({"QUJD"}), "", "name"}), badCast},
        {"saveRenderingAs", json::array({json::object(), "", "name"}), badCast},
        // An array item that is no value at all.
        {"saveRenderedImage", json::array({"QUJD", acsim::EmptyReference(), "name"}), nullReference},
        {"saveRenderingAs", json::array({acsim::EmptyReference()}), nullReference},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument.dump());
        Call(c.function, c.argument, c.exception);
    }
    EXPECT_TRUE(Records().reports.empty());
    EXPECT_TRUE(Records().browserOpens.empty());
    EXPECT_TRUE(Records().dialogs.empty());
    EXPECT_TRUE(host.Page().events.empty());
}

// A page whose scripts fail with a standard exception.
struct FailingPage : acsim::RecordingBrowserPage {
    void ExecuteJS(const std::string&) override { throw std::runtime_error("the page is gone"); }
};

// Only the host's own exceptions may leave a callback; registerAppRequest has
// no handler of its own, so a failing script run escapes it: a defect.
TEST_F(BridgeObject, StandardExceptionLeavingACallbackIsADefectNotAHostException) {
    FailingPage page;
    host.SetPage(&page);
    const acsim::CallResult escaped = host.CallFunction("ACAPI", "registerAppRequest", std::nullopt);
    EXPECT_EQ(escaped.defect, "the page is gone");
    EXPECT_EQ(escaped.exception, "Error: the page is gone");
    EXPECT_NONFATAL_FAILURE(Call("registerAppRequest"), "a standard exception escaped the handler");
    host.SetPage(nullptr);

    const acsim::CallResult hostOwn = host.CallFunction("ACAPI", "openUrlExternalBrowser", json::array());
    EXPECT_EQ(hostOwn.exception, "Error: Bad cast.");
    EXPECT_EQ(hostOwn.defect, std::nullopt);
    EXPECT_NONFATAL_FAILURE(Call("openUrlExternalBrowser", json::array()), "Error: Bad cast.");
}

// Whatever remains after a call fails it, whichever side allocated it.
TEST_F(BridgeObject, CallFailsWhenAMemoryBlockOrHandleRemains) {
    using Leak = acsim::Controls::PlantedLeak;
    const struct {
        Leak leak;
        const char* failure;
    } cases[] = {{Leak::kBlock, "registerAppRequest left memory behind"},
                 {Leak::kHandle, "registerAppRequest left a handle behind"}};
    for (const auto& c : cases) {
        Controls().plantedLeak = c.leak;
        EXPECT_NONFATAL_FAILURE(Call("registerAppRequest"), c.failure);
    }
}

// Memory that runs out inside a handler raises the kit's OutOfMemoryException
// (GSNew.hpp), which is a std::bad_alloc too: the handler reports it, with
// the same text as any allocation failure, and the call answers true. Here
// the first allocation after the save dialog fails, inside the handler.
TEST_F(BridgeObject, MemoryRunningOutInsideAHandlerIsReported) {
    Controls().fileDialogs = [](const DG::FileDialogRequest&) {
        acsdk::MemoryControl::FailAllocation(1);
        return acsim::ConfirmFiles({"C:/Out/render.jpeg"});
    };
    Call("saveRenderingAs", json::array({"QUJD", "C:/Missing", "Kitchen"}));
    acsdk::MemoryControl::FailAllocation(0);
    EXPECT_EQ(Reports(), std::vector<std::string>{"save selected render error: std::bad_alloc, location: " +
                                                  std::string(tavro::kUnknownLocation)});
    EXPECT_FALSE(fs::exists(Drive("Out/render.jpeg")));
}

// A non-ASCII text reaches the report as written: the add-on hands the host
// UTF-8 (CC_UTF8), not 8-bit text in the system code page.
TEST_F(BridgeObject, NonAsciiErrorTextReachesTheReportIntact) {
    const std::string message = "K\xC3\xBC" "che \xE6\x97\xA5\xE6\x9C\xAC 100%";
    Controls().fileDialogs = [message](const DG::FileDialogRequest&) -> DG::FileDialogAnswer {
        throw std::runtime_error(message);
    };
    Call("setRenderingsFolder", json(""));
    EXPECT_EQ(Reports(),
              std::vector<std::string>{"set folder path error: " + message + ", location: error location unknown"});
}

// The host's report reads its format printf-style; an error text holding
// "%" directives (here from a failing host dialog) must arrive as written.
TEST_F(BridgeObject, ErrorTextReachesTheReportLiterally) {
    const std::string message = "cannot show C:/Renders/100%s %n 50%% %d";
    Controls().fileDialogs = [message](const DG::FileDialogRequest&) -> DG::FileDialogAnswer {
        throw std::runtime_error(message);
    };
    Call("setRenderingsFolder", json(""));
    EXPECT_EQ(Reports(),
              std::vector<std::string>{"set folder path error: " + message + ", location: error location unknown"});
}

TEST_F(BridgeObject, ListArgumentUsesItsFirstThreeTextsInOrder) {
    const fs::path folder = Drive("Renderings");
    fs::create_directories(folder);
    Call("saveRenderedImage", json::array({"QUJD", "C:/Renderings", "Küche"}));
    Call("saveRenderedImage", json::array({"QUI=", "C:/Renderings", "Bad", "ignored"}));
    const auto files = FilesIn(folder);
    ASSERT_EQ(files.size(), 2u);
    std::vector<std::string> names;
    for (const auto& file : files) names.push_back(file.filename().u8string().substr(19));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{" - Bad.jpeg", " - Küche.jpeg"}));
    for (const auto& file : files) {
        const auto bytes = ReadBytes(file);
        const bool kitchen = file.filename().u8string().find("Küche") != std::string::npos;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kitchen ? "ABC" : "AB");
    }
    EXPECT_TRUE(Records().reports.empty());
}

TEST_F(BridgeObject, RegisterAppRequestSendsHostOsAndProjectVersionEachTime) {
    Call("registerAppRequest");
    Call("registerAppRequest", json("ignored"));
    const std::vector<std::string> once = {
        "sessionStorage.setItem('ParentAppVersion', 'Archicad 28');",
        "sessionStorage.setItem('ParentAppOS', 'Windows');",
        "sessionStorage.setItem('TavroPluginClientVersion', '" TAVRO_VERSION "');",
    };
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(Scripts(), twice);
}

// The same add-on, copied beside its resource file, with the given bytes in
// the file that 'DATA' 100 names (none: the resource is left out).
struct CopiedAddOn {
    explicit CopiedAddOn(const std::optional<std::string>& versionBytes) {
        const fs::path original(TAVRO_ADDON_PATH);
        path = folder.path() / original.filename();
        fs::copy_file(original, path);
        const auto bytes = ReadBytes(fs::path(original).replace_extension(".grc"));
        std::string resources(bytes.begin(), bytes.end());
        if (versionBytes) {
            WriteText(folder.path() / "TavroVersion.txt", *versionBytes);
        } else {
            const std::size_t at = resources.find("'DATA' 100");
            const std::size_t end = resources.find('}', at);
            if (at == std::string::npos || end == std::string::npos)
                throw std::runtime_error("the resource file has no 'DATA' 100");
            resources.erase(at, end + 1 - at);
        }
        WriteText(folder.path() / "Tavro.grc", resources);
    }
    TempRoot folder;
    fs::path path;
};

// The copy is made before, and removed after, the simulated host.
class ResourcesOfCopy : protected CopiedAddOn, public ArchicadTest {
protected:
    explicit ResourcesOfCopy(const std::optional<std::string>& versionBytes)
        : CopiedAddOn(versionBytes), ArchicadTest(CopiedAddOn::path) {}

    std::string ClientVersionScript() {
        OpenPalette();
        Call("registerAppRequest");
        EXPECT_EQ(Scripts().size(), 3u);
        return Scripts().empty() ? "" : Scripts().back();
    }
};

class ClientVersion : public ResourcesOfCopy {
protected:
    ClientVersion() : ResourcesOfCopy("2.0.0.2 'beta'") {}
};

class NoClientVersion : public ResourcesOfCopy {
protected:
    NoClientVersion() : ResourcesOfCopy(std::nullopt) {}
};

TEST_F(ClientVersion, IsReadFromDataResource100) {
#if defined(_WIN32)
    GTEST_SKIP() << "Tavro.apx carries its resources compiled in, not beside it";
#endif
    EXPECT_EQ(ClientVersionScript(), "sessionStorage.setItem('TavroPluginClientVersion', '2.0.0.2 \\'beta\\'');");
}

TEST_F(NoClientVersion, WithoutDataResource100IsEmpty) {
#if defined(_WIN32)
    GTEST_SKIP() << "Tavro.apx carries its resources compiled in, not beside it";
#endif
    EXPECT_EQ(ClientVersionScript(), "sessionStorage.setItem('TavroPluginClientVersion', '');");
}

}  // namespace
}  // namespace tavro::testing
