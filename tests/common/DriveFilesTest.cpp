// The drive seam: a library linked and loaded the way a plug-in is reaches
// "C:\..." places under the drive's root with its own path calls, other
// paths stay native, the host's own calls are never mapped, and the files a
// thread writes (through the seam or noted by a host) are recorded.

#include <dlfcn.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "../core/TempFolder.h"
#include "simhost/DriveFiles.h"
#include "simhost/FileWatch.h"
#include "simhost/LoadedLibrary.h"

namespace simhost {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

class DriveFiles : public ::testing::Test {
protected:
    DriveFiles() : probe_(TAVRO_DRIVE_PROBE) {
        fs::create_directories(Root());
        fs::create_directories(Cwd());
        // Anything that misses the drive lands here, where the test sees it.
        previousCwd_ = fs::current_path();
        fs::current_path(Cwd());
    }
    ~DriveFiles() override { fs::current_path(previousCwd_); }

    fs::path Root() const { return temp_.path() / "drive"; }
    fs::path Cwd() const { return temp_.path() / "cwd"; }

    template <class Fn>
    Fn Call(const char* name) {
        void* symbol = probe_.Symbol(name);
        if (symbol == nullptr) throw std::runtime_error(std::string("the probe lacks ") + name);
        return reinterpret_cast<Fn>(symbol);
    }
    bool Write(const char* how, const std::string& path, const char* text) {
        return Call<bool (*)(const char*, const char*)>(how)(path.c_str(), text);
    }
    bool WriteWith(const char* mode, const std::string& path, const char* text) {
        return Call<bool (*)(const char*, const char*, const char*)>("ProbeWrite")(path.c_str(), mode, text);
    }
    std::vector<std::string> CwdEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Cwd())) names.push_back(entry.path().filename().string());
        return names;
    }

    tavro::testing::TempFolder temp_;
    LoadedLibrary probe_;
    fs::path previousCwd_;
};

TEST_F(DriveFiles, EveryCoveredCallReachesTheDrive) {
    DriveMapping mapping{SimulatedDrive(Root())};
    fs::create_directories(Root() / "Users/A/Out/inner");
    for (const char* how : {"ProbeFopen", "ProbeOpen"}) {
        const std::string path = std::string("C:\\Users\\A\\Out\\") + how + ".txt";
        ASSERT_TRUE(Write(how, path, how)) << how;
        EXPECT_EQ(ReadText(Root() / "Users/A/Out" / (std::string(how) + ".txt")), how);
        EXPECT_TRUE(Call<bool (*)(const char*)>("ProbeIsFile")(path.c_str())) << how;
        char back[64];
        ASSERT_TRUE(Call<bool (*)(const char*, char*, int)>("ProbeRead")(path.c_str(), back, sizeof back));
        EXPECT_STREQ(back, how);
    }
    ASSERT_TRUE(Call<bool (*)(const char*, const char*)>("ProbeRename")("C:\\Users\\A\\Out\\ProbeOpen.txt",
                                                                         "C:/Users/A/Out/inner/moved.txt"));
    EXPECT_EQ(ReadText(Root() / "Users/A/Out/inner/moved.txt"), "ProbeOpen");
    // The resolved place is native, so what a plug-in builds on it needs no mapping.
    char resolved[4096];
    ASSERT_TRUE(Call<bool (*)(const char*, char*, int)>("ProbeRealpath")("C:/Users/A/Out/inner/../inner/moved.txt",
                                                                          resolved, sizeof resolved));
    EXPECT_EQ(fs::path(resolved), fs::canonical(Root() / "Users/A/Out/inner/moved.txt"));
    ASSERT_TRUE(Call<bool (*)(const char*)>("ProbeUnlink")("C:\\Users\\A\\Out\\ProbeFopen.txt"));
    EXPECT_FALSE(fs::exists(Root() / "Users/A/Out/ProbeFopen.txt"));
    // A folder listed and cleared by names relative to it.
    std::ofstream(Root() / "Users/A/Out/inner/second.txt") << "2";
    EXPECT_EQ(Call<int (*)(const char*)>("ProbeClearFolder")("C:\\Users\\A\\Out\\inner"), 2);
    EXPECT_TRUE(fs::is_empty(Root() / "Users/A/Out/inner"));
    std::ofstream(Root() / "Users/A/Out/inner/third.txt") << "3";
    ASSERT_TRUE(Call<bool (*)(const char*)>("ProbeUnlinkAt")("C:/Users/A/Out/inner/third.txt"));
    EXPECT_TRUE(fs::is_empty(Root() / "Users/A/Out/inner"));
    // ".." does not climb out of the drive.
    ASSERT_TRUE(Write("ProbeFopen", "C:\\..\\..\\escaped.txt", "x"));
    EXPECT_TRUE(fs::exists(Root() / "escaped.txt"));
    EXPECT_THAT(CwdEntries(), IsEmpty());
}

TEST_F(DriveFiles, OtherPathsStayNativeAndTheMappingEndsWithItsOwner) {
    {
        DriveMapping mapping{SimulatedDrive(Root())};
        ASSERT_TRUE(Write("ProbeFopen", (temp_.path() / "native.txt").string(), "n"));
        ASSERT_TRUE(Write("ProbeFopen", "relative.txt", "r"));
    }
    EXPECT_EQ(ReadText(temp_.path() / "native.txt"), "n");
    EXPECT_EQ(ReadText(Cwd() / "relative.txt"), "r");
    // Gone with its owner: the text is just a file name again.
    ASSERT_TRUE(Write("ProbeFopen", "C:\\late.txt", "l"));
    EXPECT_FALSE(fs::exists(Root() / "late.txt"));
    EXPECT_THAT(CwdEntries(), ::testing::UnorderedElementsAre("relative.txt", "C:\\late.txt"));
}

// The host's (and so the simulator's) own files are never mapped nor
// recorded, while a drive is installed and a recorder listens.
TEST_F(DriveFiles, TheHostsOwnCallsAreNeverMapped) {
    DriveMapping mapping{SimulatedDrive(Root())};
    FileWriteRecorder recorder;
    std::FILE* file = std::fopen("C:\\own.json", "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("{}", file);
    std::fclose(file);
    ASSERT_TRUE(fs::create_directory("C:"));
    std::ofstream("C:/own.png", std::ios::binary) << "png";

    EXPECT_THAT(CwdEntries(), ::testing::UnorderedElementsAre("C:\\own.json", "C:"));
    EXPECT_EQ(ReadText(Cwd() / "C:" / "own.png"), "png");
    EXPECT_TRUE(fs::is_empty(Root()));
    EXPECT_THAT(recorder.Take(), IsEmpty());
}

TEST_F(DriveFiles, RecordsTheFilesThisThreadWrites) {
    DriveMapping mapping{SimulatedDrive(Root())};
    fs::create_directories(Root() / "Out");
    FileWriteRecorder recorder;
    ASSERT_TRUE(Write("ProbeFopen", "C:\\Out\\a.txt", "a"));
    ASSERT_TRUE(Write("ProbeOpen", "C:/Out/b.txt", "b"));
    char back[8];
    ASSERT_TRUE(Call<bool (*)(const char*, char*, int)>("ProbeRead")("C:\\Out\\a.txt", back, sizeof back));
    ASSERT_TRUE(Call<bool (*)(const char*, const char*)>("ProbeRename")("C:\\Out\\a.txt", "C:\\Out\\c.txt"));
    ASSERT_TRUE(Write("ProbeOpen", (temp_.path() / "off-drive.txt").string(), "o"));
    // A simulated host's own write for the plug-in.
    NoteFileWrite("C:\\Out\\export.png", Root() / "Out/export.png");
    std::thread other([&] { Write("ProbeFopen", "C:\\Out\\other-thread.txt", "t"); });
    other.join();

    std::vector<std::pair<std::string, fs::path>> writes;
    for (const FileWrite& write : recorder.Take()) writes.emplace_back(write.text, write.native);
    EXPECT_THAT(writes, ElementsAre(std::pair<std::string, fs::path>{"C:\\Out\\a.txt", Root() / "Out/a.txt"},
                                    std::pair<std::string, fs::path>{"C:/Out/b.txt", Root() / "Out/b.txt"},
                                    std::pair<std::string, fs::path>{"C:\\Out\\c.txt", Root() / "Out/c.txt"},
                                    std::pair<std::string, fs::path>{(temp_.path() / "off-drive.txt").string(),
                                                                     temp_.path() / "off-drive.txt"},
                                    std::pair<std::string, fs::path>{"C:\\Out\\export.png",
                                                                     Root() / "Out/export.png"}));
    EXPECT_THAT(recorder.Take(), IsEmpty());
}

// Which opens of an existing file count as writes: an update ("r+", as an
// export over the last export opens it) as surely as a new file.
TEST_F(DriveFiles, EveryOpenThatCanChangeAFileIsRecorded) {
    const std::pair<const char*, bool> cases[] = {
        {"wb", true}, {"w", true},   {"ab", true}, {"a+", true}, {"r+b", true},
        {"r+", true}, {"rb+", true}, {"w+b", true}, {"rb", false}, {"r", false},
    };
    DriveMapping mapping{SimulatedDrive(Root())};
    for (const auto& [mode, writes] : cases) {
        std::ofstream(Root() / "last.png") << "old";
        FileWriteRecorder recorder;
        // Opened by the probe, as the plug-ins open; nothing written to it.
        ASSERT_TRUE(WriteWith(mode, "C:\\last.png", "")) << mode;
        EXPECT_EQ(recorder.Take().size(), writes ? 1u : 0u) << mode;
        EXPECT_EQ(OpenModeWrites(mode), writes) << mode;
    }
}

// The host executables export no C library call: the C library's own is
// the one every name binds to, and the seam's stands beside it as __wrap_.
TEST(DriveCalls, TheHostBindsToTheCLibraryAndTheSeamStandsBeside) {
    void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(libc, nullptr);
    ASSERT_FALSE(DriveMapping::MappedCalls().empty());
    for (const std::string& name : DriveMapping::MappedCalls()) {
        EXPECT_EQ(dlsym(RTLD_DEFAULT, name.c_str()), dlsym(libc, name.c_str())) << name << " is not the C library's";
        EXPECT_NE(dlsym(RTLD_DEFAULT, ("__wrap_" + name).c_str()), nullptr) << name << " has no seam call";
    }
    dlclose(libc);
}

// What the transcript lists as written: each file once, as the simulated
// machine names it; a temporary file renamed into place shows as its target;
// a file off the drive is listed and marked.
TEST_F(DriveFiles, FileWatchListsEveryFileThisThreadWrote) {
    fs::create_directories(Root() / "Out");
    DriveMapping mapping{SimulatedDrive(Root())};
    FileWatch watch(Root());
    ASSERT_TRUE(Write("ProbeFopen", "C:\\Out\\a.jpeg", "first"));
    ASSERT_TRUE(Write("ProbeFopen", "C:/Out/a.jpeg", "second"));
    ASSERT_TRUE(Write("ProbeFopen", "C:\\Out\\b.jpeg.partial", "b"));
    ASSERT_TRUE(Call<bool (*)(const char*, const char*)>("ProbeRename")("C:\\Out\\b.jpeg.partial", "C:\\Out\\b.jpeg"));
    ASSERT_TRUE(Write("ProbeFopen", (temp_.path() / "off.txt").string(), "off"));

    std::vector<nlohmann::json> entries;
    for (const WrittenFile& file : watch.Changes()) entries.push_back(file.ToJson(Root()));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]["path"], "C:/Out/a.jpeg");
    EXPECT_EQ(entries[0]["size"], 6);
    EXPECT_EQ(entries[0]["native"], (Root() / "Out/a.jpeg").string());
    EXPECT_EQ(entries[1]["path"], "C:/Out/b.jpeg");
    EXPECT_FALSE(entries[1].contains("outsideDrive"));
    EXPECT_EQ(entries[2]["path"], (temp_.path() / "off.txt").string());
    EXPECT_EQ(entries[2]["outsideDrive"], true);
    EXPECT_TRUE(watch.Changes().empty());
}

}  // namespace
}  // namespace simhost
