#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "tavro/BinaryFile.h"
#include "tavro/RenderingStore.h"
#include "tavro/Utf.h"

namespace tavro {
namespace {

using Bytes = std::vector<unsigned char>;
constexpr const char* kBase64Failure = "attempt to decode a value not in base64 char set";

TEST(Base64, AcceptsStandardAlphabetWithOptionalPadding) {
    struct Case {
        std::string text;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"QUJD", {0x41, 0x42, 0x43}},
        {"QUI=", {0x41, 0x42}},
        {"QUI", {0x41, 0x42}},  // unpadded
        {"QQ==", {0x41}},
        {"QQ", {0x41}},
        {"", {}},
        {"+/+/", {0xFB, 0xFF, 0xBF}},   // the standard, not the URL-safe, alphabet
        {"QQ==QQ==", {0x41, 0x00, 0x00, 0x41}},  // an inner "=" counts as the value 0
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeBase64(c.text), c.bytes) << c.text;
}

TEST(Base64, RejectsEverythingElseWithTheDecoderText) {
    const std::vector<std::string> texts = {
        "Q", "QUJDR",                       // one character over a multiple of four
        "QU JD", "QUJD\n", "QUJD\r\n",      // white space is not skipped
        "data:image/jpeg;base64,QUJD",      // no prefix is cut
        "QU-D", "QU_D", "QU,D", "QU\xC3\xA4", // URL-safe letters, punctuation, non-ASCII
    };
    for (const auto& text : texts) {
        try {
            DecodeBase64(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), kBase64Failure) << text;
        }
    }
}

class ImageFileTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (folder_.path() / name).u8string(); }

    static std::string Contents(const std::string& utf8Path) {
        const auto bytes = ReadWholeFile(utf8Path);
        return bytes ? std::string(bytes->begin(), bytes->end()) : "<missing>";
    }

    testing::TempFolder folder_;
};

TEST_F(ImageFileTest, WritesDecodedBytesReplacingAnOldFile) {
    const std::string path = PathOf("render.jpeg");
    WriteImageFile("QUJDREVG", path);
    WriteImageFile("QUI=", path);
    EXPECT_EQ(Contents(path), "AB");
    WriteImageFile("", path);
    EXPECT_EQ(Contents(path), "");
}

TEST_F(ImageFileTest, FailedDecodeCreatesNothingAndKeepsAnOldFile) {
    const std::string fresh = PathOf("fresh.jpeg");
    EXPECT_THROW(WriteImageFile("QUJDR", fresh), std::exception);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(fresh)));

    const std::string old = PathOf("old.jpeg");
    WriteImageFile("QUJD", old);
    EXPECT_THROW(WriteImageFile("data:image/jpeg;base64,QUJD", old), std::exception);
    EXPECT_EQ(Contents(old), "ABC");
}

TEST_F(ImageFileTest, FileThatDoesNotOpenRaisesThatHostsLocation) {
    const std::string missingFolder = PathOf("no-such-folder/x.jpeg");
    struct Case {
        std::function<void()> write;
        int line;
    };
    const std::vector<Case> cases = {
        {[&] { WriteImageFile("QUJD", missingFolder); }, 48},
        {[&] { WriteImageFile("QUJD", Utf8ToUtf16(missingFolder)); }, 84},
    };
    for (const auto& c : cases) {
        try {
            c.write();
            ADD_FAILURE() << "no failure";
        } catch (const TavroException& error) {
            EXPECT_STREQ(error.what(), "Error writing image file to disk.");
            EXPECT_EQ(error.line(), c.line);
        }
    }
}

#ifndef _WIN32
// /dev/full accepts the open and fails every write: a full disk.
TEST_F(ImageFileTest, FailedWriteIsReportedNotSuccess) {
    try {
        WriteImageFile("QUJD", std::string("/dev/full"));
        ADD_FAILURE() << "a failed write passed as success";
    } catch (const TavroException& error) {
        EXPECT_STREQ(error.what(), "Error writing image file to disk.");
        EXPECT_EQ(error.line(), 48);
    }
}
#endif

TEST_F(ImageFileTest, NonAsciiFolderNamesWorkForBothPathForms) {
    const auto folder = folder_.path() / std::filesystem::u8path("Entwürfe – 設計");
    std::filesystem::create_directories(folder);
    const std::string utf8 = (folder / std::filesystem::u8path("ü.jpeg")).u8string();
    WriteImageFile("QUJD", utf8);
    EXPECT_EQ(Contents(utf8), "ABC");
    WriteImageFile("QQ==", Utf8ToUtf16(utf8));
    EXPECT_EQ(Contents(utf8), "A");
    EXPECT_TRUE(std::filesystem::exists(folder / std::filesystem::u8path("ü.jpeg")));
}

}  // namespace
}  // namespace tavro
