#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ImageFileTesting.h"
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

using testing::Contents;
using testing::ExpectWriteFailure;
using testing::HostWrites;

class ImageFileTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (folder_.path() / name).u8string(); }
    std::set<std::string> Entries() const { return testing::Entries(folder_.path()); }

    testing::TempFolder folder_;
};

// Read whole by both path forms, and from wherever the stream stands.
TEST_F(ImageFileTest, ReadsAFileWholeFromTheStreamsPosition) {
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes += static_cast<char>((i * 7919) >> 3);
    const std::string path = PathOf("Entwürfe.png");
    std::ofstream(std::filesystem::u8path(path), std::ios::binary) << bytes;
    const std::vector<unsigned char> whole(bytes.begin(), bytes.end());
    EXPECT_EQ(ReadWholeFile(path), whole);
    EXPECT_EQ(ReadWholeFile(Utf8ToUtf16(path)), whole);

    FilePtr file = OpenBinaryFile(path, FileMode::kRead);
    ASSERT_TRUE(file);
    char head[7];
    ASSERT_EQ(std::fread(head, 1, sizeof head, file.get()), sizeof head);
    EXPECT_EQ(ReadToEnd(file.get()), std::vector<unsigned char>(whole.begin() + sizeof head, whole.end()));
    EXPECT_TRUE(ReadToEnd(file.get()).empty());
    EXPECT_FALSE(ReadWholeFile(PathOf("missing.png")));
}

TEST_F(ImageFileTest, WritesDecodedBytesReplacingAnOldFile) {
    for (const auto& host : HostWrites()) {
        const std::string path = PathOf(std::string(host.host) + ".jpeg");
        host.write("QUJDREVG", path);
        EXPECT_EQ(Contents(path), "ABCDEF");
        host.write("QUI=", path);
        EXPECT_EQ(Contents(path), "AB");
        host.write("", path);
        EXPECT_EQ(Contents(path), "");
    }
    EXPECT_EQ(Entries(), (std::set<std::string>{"Archicad.jpeg", "Vectorworks.jpeg"}));
}

TEST_F(ImageFileTest, FailedDecodeCreatesNothingAndKeepsAnOldFile) {
    const std::string fresh = PathOf("fresh.jpeg");
    EXPECT_THROW(WriteImageFile("QUJDR", fresh), std::exception);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(fresh)));

    const std::string old = PathOf("old.jpeg");
    WriteImageFile("QUJD", old);
    EXPECT_THROW(WriteImageFile("data:image/jpeg;base64,QUJD", old), std::exception);
    EXPECT_EQ(Contents(old), "ABC");
    EXPECT_EQ(Entries(), std::set<std::string>{"old.jpeg"});
}

TEST_F(ImageFileTest, FileThatDoesNotOpenRaisesThatHostsLocation) {
    for (const auto& host : HostWrites()) ExpectWriteFailure(host, "QUJD", PathOf("no-such-folder/x.jpeg"));
    EXPECT_TRUE(Entries().empty());
}

// A file the user protected, and a folder where the file would go, are
// refused as they are, with nothing left beside them.
TEST_F(ImageFileTest, ReadOnlyFileOrFolderAtTheTargetStaysAsItWas) {
    namespace fs = std::filesystem;
    const fs::path readOnly = folder_.path() / "kept.jpeg";
    std::ofstream(readOnly, std::ios::binary) << "old bytes";
    fs::permissions(readOnly, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const fs::path folder = folder_.path() / "folder.jpeg";
    fs::create_directory(folder);

    for (const auto& host : HostWrites()) {
        ExpectWriteFailure(host, "QUJD", readOnly.u8string());
        EXPECT_EQ(Contents(readOnly), "old bytes") << host.host;
        ExpectWriteFailure(host, "QUJD", folder.u8string());
        EXPECT_TRUE(fs::is_directory(folder)) << host.host;
    }
    EXPECT_EQ(Entries(), (std::set<std::string>{"folder.jpeg", "kept.jpeg"}));
    fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::add);  // so the fixture can remove it
}

TEST_F(ImageFileTest, NonAsciiFolderNamesWorkForBothPathForms) {
    const auto folder = folder_.path() / std::filesystem::u8path("Entwürfe – 設計");
    std::filesystem::create_directories(folder);
    const std::string utf8 = (folder / std::filesystem::u8path("ü.jpeg")).u8string();
    WriteImageFile("QUJD", utf8);
    EXPECT_EQ(Contents(utf8), "ABC");
    WriteImageFile("QQ==", Utf8ToUtf16(utf8));
    EXPECT_EQ(Contents(utf8), "A");
    WriteImageFile("QUI=", utf8);
    EXPECT_EQ(Contents(utf8), "AB");
    EXPECT_EQ(testing::Entries(folder), std::set<std::string>{"ü.jpeg"});
}

// --- Interrupted saves ----------------------------------------------------------

namespace fs = std::filesystem;

// The temporary file a save is writing in the folder, once it holds bytes.
std::optional<fs::path> WrittenTemporaryFile(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().u8string();
        if (name.rfind(".tavro-", 0) == 0 && fs::file_size(it->path(), error) > 0 && !error) return it->path();
    }
    return std::nullopt;
}

// A process killed while it writes 100 MB: the old file stays whole and its
// temporary file stays behind, until a save into the folder finds it stale.
// Only our own names go; one still fresh may be another save's and stays.
TEST(InterruptedSave, AKilledSaveKeepsTheOldFileAndALaterSaveRemovesWhatItLeft) {
    using std::chrono::minutes;
    for (const auto& host : HostWrites()) {
        testing::TempFolder folder;
        const fs::path target = folder.path() / "render.jpeg";
        std::ofstream(target, std::ios::binary) << "old bytes";

        std::optional<fs::path> left;
        // A save that ends before the kill lands is no failure of the
        // writer, only a missed moment: try again.
        for (int attempt = 0; attempt < 3 && !left; ++attempt) {
            testing::SaveProcess save(host.host, target, 100);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (!left && save.Running() && std::chrono::steady_clock::now() < deadline) {
                left = WrittenTemporaryFile(folder.path());
                if (!left) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (left) {
                save.Kill();
            } else {
                EXPECT_EQ(save.Wait(), 0) << host.host << ": the save process failed";
                EXPECT_EQ(fs::file_size(target), 100u << 20) << host.host;
                std::ofstream(target, std::ios::binary | std::ios::trunc) << "old bytes";
            }
        }
        ASSERT_TRUE(left) << host.host << ": no save was caught in the middle of its write";
        EXPECT_EQ(Contents(target), "old bytes") << host.host;
        const std::string leftName = left->filename().u8string();
        EXPECT_EQ(testing::Entries(folder.path()), (std::set<std::string>{leftName, "render.jpeg"})) << host.host;
        testing::ExpectLeftAsCreated(*left);

        host.write("QUJD", target.u8string());
        EXPECT_EQ(Contents(target), "ABC") << host.host;
        EXPECT_TRUE(fs::exists(*left)) << host.host << ": a fresh temporary file went";

        // Names like ours that are not ours, all as old as the leftover.
        const std::vector<std::string> lookalikes = {
            ".tavro-0123456789abcdeg.tmp",       // not hex
            ".tavro-0123456789ABCDEF.tmp",       // not ours: ours are lower case
            ".tavro-0123456789abcde.tmp",        // 15 digits
            ".tavro-0123456789abcdef0.tmp",      // 17 digits
            ".tavro-0123456789abcdef.tmp.jpeg",
            "tavro-0123456789abcdef.tmp",
            ".tavro-fedcba9876543210.TMP",  // (Windows names ignore case: no twin of a row above)
        };
        for (const auto& name : lookalikes) std::ofstream(folder.path() / name) << "kept";
        const fs::path folderNamedLikeOurs = folder.path() / ".tavro-00000000000000ff.tmp";
        fs::create_directory(folderNamedLikeOurs);
        const fs::path notYetStale = folder.path() / ".tavro-1111111111111111.tmp";
        std::ofstream(notYetStale) << "another save's";
        for (const auto& name : lookalikes) testing::SetModifiedAgo(folder.path() / name, minutes(60));
        testing::SetModifiedAgo(folderNamedLikeOurs, minutes(60));
        testing::SetModifiedAgo(notYetStale, minutes(4));
        testing::SetModifiedAgo(*left, minutes(6));

        host.write("QUI=", target.u8string());
        EXPECT_EQ(Contents(target), "AB") << host.host;
        std::set<std::string> expected(lookalikes.begin(), lookalikes.end());
        expected.insert({"render.jpeg", folderNamedLikeOurs.filename().u8string(), notYetStale.filename().u8string()});
        EXPECT_EQ(testing::Entries(folder.path()), expected) << host.host;
    }
}

}  // namespace
}  // namespace tavro
