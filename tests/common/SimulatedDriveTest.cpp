// How the simulated drive names places: the Windows form the hosts report,
// and the native place a host text reaches where the host touches the disk.

#include <gtest/gtest.h>

#include <stdexcept>

#include "../core/TempFolder.h"
#include "simhost/SimulatedDrive.h"

namespace simhost {
namespace {

namespace fs = std::filesystem;

#if !defined(_WIN32)
const fs::path kRoot = "/machine/drive";

TEST(SimulatedDrive, HostTextsReachPlacesUnderTheRoot) {
    const SimulatedDrive drive(kRoot);
    const std::pair<const char*, fs::path> cases[] = {
        // drive C: in both separators and letter cases
        {"C:\\Users\\A", kRoot / "Users/A"},
        {"c:/Users/A", kRoot / "Users/A"},
        {"C:/a\\b/c", kRoot / "a/b/c"},
        {"C:\\", kRoot},
        {"C:/./a//b/", kRoot / "a/b"},
        // ".." stops at the root, as at a drive's root
        {"C:\\..\\..\\etc\\passwd", kRoot / "etc/passwd"},
        {"C:/a/../../b", kRoot / "b"},
        // what Windows resolves on its current drive C:, current folder C:\ .
        {"\\Users\\A", kRoot / "Users/A"},
        {"/tmp/x", kRoot / "tmp/x"},
        {"relative/dir", kRoot / "relative/dir"},
        {"C:relative", kRoot / "relative"},
        {"../../x", kRoot / "x"},
        // places the machine does not have
        {"D:\\x", fs::path()},
        {"\\\\server\\share\\x", fs::path()},
        {"//server/share", fs::path()},
        {"", fs::path()},
    };
    for (const auto& [text, native] : cases) EXPECT_EQ(drive.ToNative(text), native) << text;
}

TEST(SimulatedDrive, HostReportsPlacesInWindowsForm) {
    const SimulatedDrive drive(kRoot);
    const std::pair<fs::path, const char*> reported[] = {
        {kRoot / "Users/A", "C:\\Users\\A"},
        {kRoot, "C:\\"},
        {kRoot / "a b" / fs::u8path("\xC3\x86r\xC3\xB8"), "C:\\a b\\\xC3\x86r\xC3\xB8"},
        {kRoot / "a/./b/../c", "C:\\a\\c"},
        // off the drive there is no Windows form
        {"/elsewhere/x", "/elsewhere/x"},
        {kRoot / "../x", "/machine/drive/../x"},
    };
    for (const auto& [native, text] : reported) EXPECT_EQ(drive.ToHostText(native), text) << native;

    const std::pair<const char*, const char*> handed[] = {
        {"C:/Users/A", "C:\\Users\\A"},
        {"c:\\Users\\A\\", "C:\\Users\\A"},
        {"relative/dir", "C:\\relative\\dir"},
        {"D:/x", "D:\\x"},
    };
    for (const auto& [text, form] : handed) EXPECT_EQ(drive.HostForm(text), form) << text;
    EXPECT_TRUE(drive.Holds(kRoot / "x"));
    EXPECT_FALSE(drive.Holds("/machine/drivex"));
}

TEST(SimulatedDrive, WithoutARootTextsAreNative) {
    const SimulatedDrive drive;
    EXPECT_EQ(drive.ToNative("/tmp/x"), fs::path("/tmp/x"));
    EXPECT_EQ(drive.ToHostText("/tmp/x"), "/tmp/x");
    EXPECT_TRUE(drive.Holds("/anywhere"));
}
#else
// Under Wine C: is real: the host reports native paths, and a "C:\" text
// that is not already under the root is placed under it.
TEST(SimulatedDrive, UnderWindowsNativePathsAreTheWindowsForm) {
    tavro::testing::TempFolder temp;
    const fs::path root = temp.path() / "drive";
    const SimulatedDrive drive(root);
    EXPECT_EQ(drive.ToNative("C:/Renderings"), root / "Renderings");
    EXPECT_EQ(drive.ToNative(drive.ToHostText(root / "Renderings")), root / "Renderings");
    EXPECT_EQ(drive.ToHostText(root / "a/b"), (root / "a" / "b").make_preferred().u8string());
    EXPECT_EQ(drive.HostForm("C:/Renderings"), (root / "Renderings").make_preferred().u8string());
}
#endif

TEST(SimulatedDrive, DialogAnswersAndJoins) {
    for (const char* text : {"C:/x", "c:\\x", "C:\\"}) EXPECT_NO_THROW(SimulatedDrive::RequireDrivePath(text, "x"));
    for (const char* text : {"", "C:", "C:x", "D:\\x", "/tmp/x", "relative", "\\\\server\\x"})
        EXPECT_THROW(SimulatedDrive::RequireDrivePath(text, "an answer"), std::invalid_argument) << text;
    try {
        SimulatedDrive::RequireDrivePath("rel/dir", "an answer");
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "an answer must name a place under C:/ or C:\\, not \"rel/dir\"");
    }

    EXPECT_EQ(SimulatedDrive::Join("C:\\A", "b/c.jpeg"), "C:\\A\\b\\c.jpeg");
    EXPECT_EQ(SimulatedDrive::Join("C:\\", "x"), "C:\\x");
    EXPECT_EQ(SimulatedDrive::Join("C:\\A\\", "x"), "C:\\A\\x");
}

}  // namespace
}  // namespace simhost
