/*
 * Pins, character for character, the text the plugin hands to the web page: storage scripts, event
 * scripts, error messages, page addresses and bridge function names. The functions under test are
 * called directly with literal input, so no browser or host program is needed. Image events get
 * the closest look, since the two hosts use differently spaced and quoted forms, and UTF-16
 * variants must agree with the UTF-8 ones. The tests share no state and may run in any order.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tavro/PageBridge.h"
#include "tavro/TavroException.h"

namespace tavro {
namespace {

TEST(ErrorText, JoinsContextMessageAndLocation) {
    // An exception_ptr keeps the concrete type of each exception, so one table can mix a
    // TavroException with standard ones; a std::exception member would slice them.
    struct Case {
        std::string context;
        std::exception_ptr error;
        std::string expected;
    };
    // The message is taken as it stands, with its final full stop, so "disk., location" is
    // expected. Negative location numbers are printed with their sign. The last row shows that the
    // text "bad allocation" from a runtime_error passes through unchanged.
    const std::vector<Case> cases = {
        // A TavroException carries its location number.
        {kPreviewContext, std::make_exception_ptr(TavroException("Error reading image from disk.", 256)),
         "attempt preview resync error: Error reading image from disk., location: 256"},
        {kSaveRenderedImageContext, std::make_exception_ptr(TavroException("negative", -7)),
         "save rendered image error: negative, location: -7"},
        // Any other standard exception has no location.
        {kOpenUrlContext, std::make_exception_ptr(std::bad_alloc()),
         "open url external browser error: std::bad_alloc, location: error location unknown"},
        {kSetRenderingsFolderContext, std::make_exception_ptr(std::runtime_error("bad allocation")),
         "set folder path error: bad allocation, location: error location unknown"},
    };
    for (const auto& c : cases) {
        try {
            // Rethrowing and catching by base reference hands ComposeErrorText a std::exception
            // whose dynamic type is still the original; it has to find the location number from
            // that alone.
            std::rethrow_exception(c.error);
        } catch (const std::exception& error) {
            EXPECT_EQ(ComposeErrorText(c.context, error), c.expected);
        }
    }
}

TEST(TavroExceptionType, IsCaughtAsStandardExceptionAndCopiesBothMembers) {
    const TavroException original("message", 71);
    const TavroException copy = original;
    EXPECT_STREQ(copy.what(), "message");
    EXPECT_EQ(copy.line(), 71);
    // A throw expression copies its operand, and catching it as std::exception requires public
    // derivation. Handlers that catch only the standard base depend on this.
    EXPECT_THROW(throw copy, std::exception);
}

// The value ends up inside a single-quoted JavaScript literal, so only characters that would end
// or alter that literal are escaped. In the fourth row a backslash doubles, line feed and carriage
// return become \n and \r, while the double quote and the tab go through raw. Non-ASCII text stays
// UTF-8.
TEST(StorageScript, EscapesOnlyBackslashApostropheAndLineEnds) {
    struct Case {
        Storage storage;
        std::string key, value, expected;
    };
    const std::vector<Case> cases = {
        {Storage::kSessionStorage, kParentAppVersionKey, "VW 2025",
         "sessionStorage.setItem('ParentAppVersion', 'VW 2025');"},
        {Storage::kSessionStorage, kClientVersionKey, "",
         "sessionStorage.setItem('TavroPluginClientVersion', '');"},
        {Storage::kLocalStorage, kRenderDirectoryKey, "C:/Users/O'Neil/Renders",
         "localStorage.setItem('renderDirectory', 'C:/Users/O\\'Neil/Renders');"},
        {Storage::kLocalStorage, kRenderDirectoryKey, "a\\b\nc\rd\"e\tf",
         "localStorage.setItem('renderDirectory', 'a\\\\b\\nc\\rd\"e\tf');"},
        {Storage::kLocalStorage, kRenderDirectoryKey, "C:/Entwürfe",
         "localStorage.setItem('renderDirectory', 'C:/Entwürfe');"},
    };
    for (const auto& c : cases) EXPECT_EQ(MakeStorageScript(c.storage, c.key, c.value), c.expected);
}

// The argument is inserted as code, without quoting or escaping, so callers must pass a complete
// JavaScript object expression.
TEST(EventScript, WrapsTheEventObject) {
    EXPECT_EQ(MakeEventScript("{}"), "window.dispatchWebViewEvent({});");
}

// Bytes are written as decimal numbers, so 10 is the text "10" and not a line feed. An empty image
// still gives an event, with an empty array. The Archicad form differs in its single quotes, in ",
// " between numbers and in the spaces around the closing braces.
TEST(ImageEvent, BothHostFormsForEdgeBytes) {
    struct Case {
        std::vector<unsigned char> image;
        std::string vectorworks, archicad;
    };
    const std::vector<Case> cases = {
        {{},
         R"(window.dispatchWebViewEvent({"action":"BaseImageChanged","payload":{"image":[]}});)",
         "window.dispatchWebViewEvent({'action': 'BaseImageChanged', 'payload': {'image': [] } });"},
        {{0, 255, 10, 137},
         R"(window.dispatchWebViewEvent({"action":"BaseImageChanged","payload":{"image":[0,255,10,137]}});)",
         "window.dispatchWebViewEvent({'action': 'BaseImageChanged', 'payload': {'image': [0, 255, 10, 137] } });"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeVectorworksImageEventScript(c.image), c.vectorworks);
        EXPECT_EQ(MakeArchicadImageEventScript(c.image), c.archicad);
    }
}

TEST(ImageEvent, VectorworksFormIsTheCompactJsonOfTheEvent) {
    std::vector<unsigned char> image;
    // 7 is odd, so i * 7 runs through all 256 byte values before it repeats, and 768 steps give
    // each value three times; i = 37 gives 259, stored as 3.
    for (int i = 0; i < 256 * 3; ++i) image.push_back(static_cast<unsigned char>(i * 7));
    const nlohmann::json event = {{"action", "BaseImageChanged"}, {"payload", {{"image", image}}}};
    // The library's default object sorts its keys, which puts "action" before "payload". The image
    // script must match that order and spacing exactly.
    EXPECT_EQ(MakeVectorworksImageEventScript(image), MakeEventScript(SerializeCompact(event)));
}

// The UTF-16 form of the Vectorworks text is the same text, unit for byte.
TEST(ImageEvent, VectorworksFormAsUtf16IsTheSameText) {
    std::vector<unsigned char> image;
    for (int i = 0; i < 256 * 3; ++i) image.push_back(static_cast<unsigned char>(i * 11));
    const std::vector<std::vector<unsigned char>> images = {{}, {0}, {255}, image};
    for (const auto& bytes : images) {
        const std::string utf8 = MakeVectorworksImageEventScript(bytes);
        // Widening char by char is a correct conversion only because the script is pure ASCII:
        // image bytes appear as digits, never as raw characters.
        EXPECT_EQ(MakeVectorworksImageEventScriptUtf16(bytes), std::u16string(utf8.begin(), utf8.end()));
    }
}

// The Archicad form written in pieces into a host string is the same text,
// unit for byte, whatever the image's size against the pieces, and its
// length is told beforehand.
TEST(ImageEvent, ArchicadFormInPiecesIsTheSameText) {
    // The sizes sit just below, at and above 4096, and the last, 12293, spans several such blocks
    // and leaves a remainder.
    for (const std::size_t size : {0, 1, 4095, 4096, 4097, 3 * 4096 + 5}) {
        std::vector<unsigned char> image(size);
        // The i / 256 term shifts the pattern by one every 256 bytes: index 0 holds 0, index 256
        // holds 1 and index 4096 holds 16. Without it each block of 4096 would look alike, and a
        // repeated or swapped block would go unnoticed.
        for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<unsigned char>(i * 37 + i / 256);
        const std::string utf8 = MakeArchicadImageEventScript(image);
        std::u16string pieces;
        // The callback may run any number of times; appending in call order must rebuild the whole
        // script.
        WriteArchicadImageEventScriptUtf16(
            image, [&](const char16_t* units, std::size_t count) { pieces.append(units, count); });
        EXPECT_EQ(pieces, std::u16string(utf8.begin(), utf8.end())) << size;
        // The length counts UTF-16 units, which equals the UTF-8 byte count because the text is
        // ASCII.
        EXPECT_EQ(ArchicadImageEventScriptLength(image), utf8.size()) << size;
    }
}

// Every byte value, alone (nothing before or after its number) and all in a
// row, in both forms: each number is its decimal text, the separators sit
// only between numbers.
TEST(ImageEvent, EveryByteValueInBothForms) {
    std::vector<unsigned char> all;
    std::string vectorworksNumbers, archicadNumbers;
    for (int value = 0; value < 256; ++value) {
        const std::string text = std::to_string(value);
        EXPECT_EQ(MakeVectorworksImageEventScript({static_cast<unsigned char>(value)}),
                  R"(window.dispatchWebViewEvent({"action":"BaseImageChanged","payload":{"image":[)" + text + "]}});");
        EXPECT_EQ(MakeArchicadImageEventScript({static_cast<unsigned char>(value)}),
                  "window.dispatchWebViewEvent({'action': 'BaseImageChanged', 'payload': {'image': [" + text +
                      "] } });");
        // The row runs down from 255 to 0, so it crosses both changes of digit count, 100 to 99
        // and 10 to 9.
        all.push_back(static_cast<unsigned char>(255 - value));
        // The separator goes before every number but the first, so none trails after the final 0.
        vectorworksNumbers += (value == 0 ? "" : ",") + std::to_string(255 - value);
        archicadNumbers += (value == 0 ? "" : ", ") + std::to_string(255 - value);
    }
    EXPECT_EQ(MakeVectorworksImageEventScript(all),
              R"(window.dispatchWebViewEvent({"action":"BaseImageChanged","payload":{"image":[)" + vectorworksNumbers +
                  "]}});");
    EXPECT_EQ(MakeArchicadImageEventScript(all),
              "window.dispatchWebViewEvent({'action': 'BaseImageChanged', 'payload': {'image': [" + archicadNumbers +
                  "] } });");
}

TEST(DomainErrorEvent, IsJsonEscapedErrorText) {
    EXPECT_EQ(MakeDomainErrorEventScript("open url external browser error: \"x\"\\y\n, location: 5"),
              R"(window.dispatchWebViewEvent({"action":"DomainError","payload":"open url external browser error: \"x\"\\y\n, location: 5"});)");
    EXPECT_EQ(MakeDomainErrorEventScript("Entwürfe"),
              R"(window.dispatchWebViewEvent({"action":"DomainError","payload":"Entwürfe"});)");
}

// 0xFF can never occur in UTF-8, and 0xC3 opens a two-byte sequence that the following space does
// not complete. Each becomes one U+FFFD (EF BF BD) and the space survives, so an error with a
// damaged text still reaches the page.
TEST(DomainErrorEvent, InvalidUtf8IsReplacedNotThrown) {
    const std::string script = MakeDomainErrorEventScript("bad \xFF\xC3 byte");
    EXPECT_EQ(script, "window.dispatchWebViewEvent({\"action\":\"DomainError\",\"payload\":\"bad \xEF\xBF\xBD\xEF\xBF\xBD byte\"});");
}

// Unlike the error event, the general serialiser is strict: callers passing text of unknown
// encoding must expect an exception. The second check shows sorted keys, no spaces and "ü" left
// unescaped.
TEST(CompactSerialisation, RejectsInvalidUtf8) {
    EXPECT_THROW(SerializeCompact(nlohmann::json("\xFF")), std::exception);
    EXPECT_EQ(SerializeCompact(nlohmann::json{{"b", 1}, {"a", "ü"}}), R"({"a":"ü","b":1})");
}

// With the marker set the hosts differ by the trailing slash; without it both get the same
// address.
TEST(PageAddress, DependsOnHostAndMarker) {
    EXPECT_EQ(ChoosePageAddress(HostKind::kVectorworks, true), "http://localhost:8080/");
    EXPECT_EQ(ChoosePageAddress(HostKind::kArchicad, true), "http://localhost:8080");
    EXPECT_EQ(ChoosePageAddress(HostKind::kVectorworks, false), ProductionAddress());
    EXPECT_EQ(ChoosePageAddress(HostKind::kArchicad, false), ProductionAddress());
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(ProductionAddress().rfind("https://", 0), 0u);
    EXPECT_EQ(ProductionAddress().back(), '/');
}

TEST(BridgeNames, RegistrationScriptAndFunctionOrder) {
    EXPECT_STREQ(kRegistrationScript, "\n\t\t\ttavroIntegrator = {};\n\t");
    const std::vector<std::string> vectorworks(kVectorworksBridgeFunctions.begin(), kVectorworksBridgeFunctions.end());
    const std::vector<std::string> archicad(kArchicadBridgeFunctions.begin(), kArchicadBridgeFunctions.end());
    EXPECT_EQ(vectorworks, (std::vector<std::string>{"getPreviewImage", "saveRenderedImage", "saveRenderingAs",
                                                     "setRenderingsFolder", "openRenderingsFolder",
                                                     "openUrlExternalBrowser", "registerAppRequest",
                                                     "updatePlantAssociations"}));
    // Archicad's list must be the Vectorworks list without its last entry, so a function meant for
    // both hosts has to go before updatePlantAssociations, at the same place in both lists.
    EXPECT_EQ(archicad, std::vector<std::string>(vectorworks.begin(), vectorworks.end() - 1));
}

}  // namespace
}  // namespace tavro

namespace tavro {
namespace {

// The scheme must stand at the very start: a leading space is refused, and so is an address
// without a scheme, which is not completed to https.
TEST(BrowserAddress, OnlyWebAndMailSchemesInAnyLetterCase) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://app.tavro.ai/help", true}, {"HTTP://example.com", true}, {"mailto:support@tavro.ai", true},
        {"file:///C:/Windows/System32/calc.exe", false}, {"ms-msdt:/id PCWDiagnostic", false},
        {"javascript:alert(1)", false}, {"tavro-custom:run", false}, {" https://x", false},
        {"example.com", false}, {"", false}, {":", false},
    };
    for (const auto& [address, allowed] : cases) EXPECT_EQ(IsBrowserAddress(address), allowed) << address;
}

}  // namespace
}  // namespace tavro
