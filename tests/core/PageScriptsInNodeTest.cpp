// What the page holds after the scripts run, evaluated by a real JavaScript
// engine.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PageScriptEvaluator.h"
#include "tavro/PageBridge.h"

namespace tavro {
namespace {

using testing::EvaluatePageScripts;

// Each value goes through escaping and then JavaScript parsing, and must come back identical from
// both storages. This checks the meaning of the escapes, where the text tests check only their
// spelling.
TEST(PageScriptsInNode, StorageValuesArriveExactly) {
    const std::vector<std::string> values = {
        "C:/Users/O'Neil/Renderings",
        "back\\slash",
        "line\nfeed and carriage\rreturn",
        "quote \" and tab\t",
        "Entwürfe/設計/🏠",
        "",
    };
    for (const auto& value : values) {
        const auto page = EvaluatePageScripts({MakeStorageScript(Storage::kLocalStorage, kRenderDirectoryKey, value),
                                               MakeStorageScript(Storage::kSessionStorage, kParentAppOSKey, value)});
        EXPECT_TRUE(page.errors.empty()) << value;
        // The "<unset>" fallback tells a key that was never stored from one stored as the empty
        // string, the last value in the list.
        EXPECT_EQ(page.localStorage.value(kRenderDirectoryKey, "<unset>"), value);
        EXPECT_EQ(page.sessionStorage.value(kParentAppOSKey, "<unset>"), value);
    }
}

TEST(PageScriptsInNode, BothImageEventFormsGiveThePageTheSameObject) {
    for (const std::vector<unsigned char>& image :
         {std::vector<unsigned char>{}, std::vector<unsigned char>{0, 255, 137, 80, 78, 71, 13, 10, 26, 10}}) {
        const auto page = EvaluatePageScripts({MakeVectorworksImageEventScript(image),
                                               MakeArchicadImageEventScript(image)});
        // Events arrive in script order, Vectorworks first. The assertion ends the test before a
        // missing event could be indexed.
        ASSERT_EQ(page.events.size(), 2u);
        const nlohmann::json expected = {{"action", "BaseImageChanged"}, {"payload", {{"image", image}}}};
        EXPECT_EQ(page.events[0], expected);
        // Comparing parsed objects ignores quote style and spacing, so both hosts' texts must mean
        // the same.
        EXPECT_EQ(page.events[1], expected);
    }
}

TEST(PageScriptsInNode, DomainErrorPayloadIsTheErrorText) {
    const std::string text = "save rendered image error: \"quoted\" \\ back\nslash ü, location: 48";
    const auto page = EvaluatePageScripts({MakeDomainErrorEventScript(text)});
    ASSERT_EQ(page.events.size(), 1u);
    // The payload is the text before escaping: quotes, backslash and line feed must all survive
    // the round trip.
    EXPECT_EQ(page.events[0], (nlohmann::json{{"action", "DomainError"}, {"payload", text}}));
}

TEST(PageScriptsInNode, RegistrationScriptCreatesTheBridgeObject) {
    const auto page = EvaluatePageScripts({kRegistrationScript});
    EXPECT_TRUE(page.errors.empty());
    // The script assigns without declaring, which creates a global only in non-strict code.
    // Comparing the whole list also catches any additional global.
    EXPECT_EQ(page.globals, std::vector<std::string>{"tavroIntegrator"});
}

}  // namespace
}  // namespace tavro
