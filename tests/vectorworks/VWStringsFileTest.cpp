// The strings files of the resource package, read as the simulated host
// reads them, and the files the build puts into TavroPalette.vwr.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "tavro/Utf.h"
#include "vwsim/VWStringsFile.h"

namespace vwtest {
namespace {

using ::testing::ElementsAre;
using ::testing::Key;
using ::testing::Pair;

// The bytes of a strings file: the byte order mark, then the text as UTF-16LE.
std::string Utf16File(const std::string& utf8Text, bool byteOrderMark = true) {
    std::string bytes = byteOrderMark ? "\xFF\xFE" : "";
    for (const char16_t unit : tavro::Utf8ToUtf16(utf8Text)) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// The value under key, or nullopt for a file refused as a whole; a key
// missing from a good file reads as "<missing>".
std::optional<std::string> Lookup(const std::string& fileBytes, const std::string& key = "k") {
    const auto strings = vwsim::ParseVWStrings(fileBytes);
    if (!strings) return std::nullopt;
    const auto found = strings->find(tavro::Utf8ToUtf16(key));
    return found == strings->end() ? std::string("<missing>") : tavro::Utf16ToUtf8(found->second);
}

struct Case {
    const char* name;
    std::string fileBytes;
    std::optional<std::string> value;  // of key "k"; nullopt: the file is refused
};

class VWStringsFileTest : public ::testing::TestWithParam<Case> {};

TEST_P(VWStringsFileTest, ReadsTheKeysValue) { EXPECT_EQ(Lookup(GetParam().fileBytes), GetParam().value); }

INSTANTIATE_TEST_SUITE_P(
    Files, VWStringsFileTest,
    ::testing::Values(
        // the form the SDK's own example has, and its spacing variants
        Case{"TabBeforeEquals", Utf16File("\"k\"\t= \"v\";\r\n"), "v"},
        Case{"SpacesAndNoLineEnd", Utf16File("\"k\" = \"v\";"), "v"},
        Case{"TightAndLineFeeds", Utf16File("\"a\"=\"1\";\n\"k\"=\"v\";\n"), "v"},
        Case{"ValueOverLines", Utf16File("\"k\" = \"one\ntwo\";"), "one\ntwo"},
        Case{"NonAscii", Utf16File("\"k\" = \"K\xC3\xBC" "che \xF0\x9F\x8F\xA0\";"), "K\xC3\xBC" "che \xF0\x9F\x8F\xA0"},
        Case{"EmptyValue", Utf16File("\"k\" = \"\";"), ""},
        // a later entry of a key replaces an earlier one; other keys stay apart
        Case{"LaterEntryWins", Utf16File("\"k\" = \"first\";\r\n\"k\" = \"second\";"), "second"},
        Case{"KeyMissing", Utf16File("\"other\" = \"v\";"), "<missing>"},
        Case{"KeysMatchExactly", Utf16File("\"K\" = \"v\";\"k \" = \"w\";"), "<missing>"},
        Case{"OnlyTheMark", Utf16File(""), "<missing>"},
        // escapes
        Case{"QuoteAndBackslash", Utf16File(R"("k" = "say \"hi\" \\ there";)"), "say \"hi\" \\ there"},
        Case{"ControlEscapes", Utf16File(R"("k" = "a\nb\tc\rd";)"), "a\nb\tc\rd"},
        Case{"UnicodeEscape", Utf16File(R"("k" = "caf\U00E9 \u00FC";)"), "caf\xC3\xA9 \xC3\xBC"},
        Case{"OctalEscape", Utf16File(R"("k" = "\101\102C";)"), "ABC"},
        Case{"OtherEscapeIsTheCharacter", Utf16File(R"("k" = "it\'s \q";)"), "it's q"},
        Case{"EscapedKey", Utf16File(R"("\k" = "v";)"), "v"},
        // comments, between and around entries, with quotes and semicolons in them
        Case{"BlockComment", Utf16File("/* \"k\" = \"no\"; */\r\n\"k\" = \"v\";"), "v"},
        Case{"LineComment", Utf16File("// \"k\" = \"no\";\r\n\"k\" = \"v\"; // \"k\" = \"no\";"), "v"},
        Case{"CommentsBetweenTokens", Utf16File("\"k\" /* a */ = // b\n \"v\" /* c */ ;"), "v"},
        // not the host's form anywhere: nothing is read from the file at all
        Case{"NoByteOrderMark", Utf16File("\"k\" = \"v\";", false), std::nullopt},
        Case{"Utf8Text", "\xEF\xBB\xBF\"k\" = \"v\";", std::nullopt},
        Case{"BigEndianMark", std::string("\xFE\xFF\0\"", 4), std::nullopt},
        Case{"OddByteCount", Utf16File("\"k\" = \"v\";") + "x", std::nullopt},
        Case{"EmptyFile", "", std::nullopt},
        Case{"MissingSemicolon", Utf16File("\"k\" = \"v\"\r\n\"a\" = \"b\";"), std::nullopt},
        Case{"LastSemicolonMissing", Utf16File("\"k\" = \"v\";\r\n\"a\" = \"b\""), std::nullopt},
        Case{"MissingEquals", Utf16File("\"k\" \"v\";"), std::nullopt},
        Case{"OldKeyValueLine", Utf16File("k=v\r\n"), std::nullopt},
        Case{"UnquotedValue", Utf16File("\"k\" = v;"), std::nullopt},
        Case{"UnterminatedString", Utf16File("\"k\" = \"v;"), std::nullopt},
        Case{"UnterminatedComment", Utf16File("\"k\" = \"v\"; /* open"), std::nullopt},
        Case{"ShortUnicodeEscape", Utf16File(R"("k" = "\U00E";)"), std::nullopt},
        Case{"BackslashAtTheEnd", Utf16File("\"k\" = \"v\\"), std::nullopt},
        // a good entry before a malformed line does not survive it
        Case{"MalformedLineAfterGoodOne", Utf16File("\"k\" = \"v\";\r\n\"a\" = ;\r\n"), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// What the build puts beside the plug-in is in the host's form and holds
// every key the plug-in reads.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(BuiltVWStringsTest, PackageFilesAreInTheHostsFormWithTheirKeys) {
    const std::filesystem::path strings = std::filesystem::path(TAVRO_PLUGIN_PATH).parent_path() / "TavroPalette.vwr" /
                                          "Strings";
    const std::string palette = ReadFile(strings / "WebPalette.vwstrings");
    const std::string menu = ReadFile(strings / "ExtMenuTavro.vwstrings");
    ASSERT_GE(palette.size(), 2u);
    EXPECT_EQ(palette.substr(0, 2), "\xFF\xFE");
    const auto paletteStrings = vwsim::ParseVWStrings(palette);
    const auto menuStrings = vwsim::ParseVWStrings(menu);
    ASSERT_TRUE(paletteStrings.has_value());
    ASSERT_TRUE(menuStrings.has_value());
    EXPECT_THAT(*paletteStrings, ElementsAre(Pair(u"paletteName", u"Tavro for Vectorworks " TAVRO_VERSION_U16),
                                             Pair(u"vwPreviewImageSaved", u"TavroPreviewImage")));
    EXPECT_THAT(*menuStrings, ElementsAre(Key(u"menu_category"), Key(u"menu_helptext"), Key(u"menu_title")));
}

}  // namespace
}  // namespace vwtest
