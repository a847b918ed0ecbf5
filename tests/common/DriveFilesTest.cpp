// The simulated machine's C library: a library loaded the way a plug-in is
// reaches "C:\..." places under the drive's root with its own file calls,
// other paths stay native, and the files a thread writes are recorded.

#include <dlfcn.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "../core/TempFolder.h"
#include "simhost/DriveFiles.h"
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
    std::vector<std::string> CwdEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Cwd())) names.push_back(entry.path().filename().string());
        return names;
    }

    tavro::testing::TempFolder temp_;
    LoadedLibrary probe_;
    fs::path previousCwd_;
};

TEST_F(DriveFiles, EveryKindOfCallReachesTheDrive) {
    DriveMapping mapping{SimulatedDrive(Root())};
    // libstdc++ splits paths at "/" only, so a backslash text is one component to it.
    ASSERT_TRUE(Call<bool (*)(const char*)>("ProbeCreateDirectories")("C:/Users/A/Out"));
    ASSERT_TRUE(Call<bool (*)(const char*)>("ProbeMkdir")("C:/Users/A/Out/inner"));
    for (const char* how : {"ProbeFopen", "ProbeOpen", "ProbeStream"}) {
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
    ASSERT_TRUE(Call<bool (*)(const char*)>("ProbeRemove")("C:\\Users\\A\\Out\\ProbeFopen.txt"));
    EXPECT_FALSE(fs::exists(Root() / "Users/A/Out/ProbeFopen.txt"));
    char pattern[] = "C:\\Users\\A\\Out\\tmpXXXXXX";
    ASSERT_TRUE(Call<bool (*)(char*)>("ProbeTemporary")(pattern));
    EXPECT_EQ(std::string(pattern).find("XXXXXX"), std::string::npos) << pattern;
    EXPECT_TRUE(fs::is_regular_file(Root() / "Users/A/Out" / std::string(pattern).substr(15))) << pattern;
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

TEST_F(DriveFiles, RecordsTheFilesThisThreadWrites) {
    DriveMapping mapping{SimulatedDrive(Root())};
    fs::create_directories(Root() / "Out");
    FileWriteRecorder recorder;
    ASSERT_TRUE(Write("ProbeFopen", "C:\\Out\\a.txt", "a"));
    ASSERT_TRUE(Write("ProbeStream", "C:/Out/b.txt", "b"));
    char back[8];
    ASSERT_TRUE(Call<bool (*)(const char*, char*, int)>("ProbeRead")("C:\\Out\\a.txt", back, sizeof back));
    ASSERT_TRUE(Call<bool (*)(const char*, const char*)>("ProbeRename")("C:\\Out\\a.txt", "C:\\Out\\c.txt"));
    ASSERT_TRUE(Write("ProbeOpen", (temp_.path() / "off-drive.txt").string(), "o"));
    std::thread other([&] { Write("ProbeFopen", "C:\\Out\\other-thread.txt", "t"); });
    other.join();

    std::vector<std::pair<std::string, fs::path>> writes;
    for (const FileWrite& write : recorder.Take()) writes.emplace_back(write.text, write.native);
    EXPECT_THAT(writes, ElementsAre(std::pair<std::string, fs::path>{"C:\\Out\\a.txt", Root() / "Out/a.txt"},
                                    std::pair<std::string, fs::path>{"C:/Out/b.txt", Root() / "Out/b.txt"},
                                    std::pair<std::string, fs::path>{"C:\\Out\\c.txt", Root() / "Out/c.txt"},
                                    std::pair<std::string, fs::path>{(temp_.path() / "off-drive.txt").string(),
                                                                     temp_.path() / "off-drive.txt"}));
    EXPECT_THAT(recorder.Take(), IsEmpty());
}

// A plug-in loaded after the host binds to the machine's calls only when the
// host's executable exports them.
TEST(DriveCalls, EveryMappedCallIsExportedAheadOfTheCLibrary) {
    ASSERT_FALSE(DriveMapping::MappedCalls().empty());
    for (const std::string& name : DriveMapping::MappedCalls()) {
        void* first = dlsym(RTLD_DEFAULT, name.c_str());
        void* library = dlsym(RTLD_NEXT, name.c_str());
        EXPECT_NE(first, nullptr) << name;
        EXPECT_NE(first, library) << name << " is not the machine's own";
    }
}

}  // namespace
}  // namespace simhost
