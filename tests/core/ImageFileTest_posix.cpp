// Real disk faults: a full and a read-only file system are small tmpfs mounts
// in a private user and mount namespace (what `unshare -rm` makes), devices
// are the machine's own.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "ImageFileTesting.h"
#include "tavro/BinaryFile.h"
#include "TempFolder.h"

namespace tavro {

// --- The platform half of ImageFileTesting.h -----------------------------------

namespace testing {

namespace fs = std::filesystem;

SaveProcess::SaveProcess(const std::string& host, const fs::path& target, int megabytes) {
    const fs::path helper = fs::read_symlink("/proc/self/exe").parent_path() / "tavro_save_helper";
    const std::string size = std::to_string(megabytes);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(helper.c_str(), helper.c_str(), host.c_str(), target.c_str(), size.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    process_ = child;
    if (child < 0) ended_ = true;
}

SaveProcess::~SaveProcess() {
    if (!ended_) Kill();
}

bool SaveProcess::Running() {
    if (ended_) return false;
    int status = 0;
    if (::waitpid(static_cast<pid_t>(process_), &status, WNOHANG) == 0) return true;
    ended_ = true;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

void SaveProcess::Kill() {
    if (ended_) return;
    ::kill(static_cast<pid_t>(process_), SIGKILL);
    Wait();
}

int SaveProcess::Wait() {
    if (!ended_) {
        int status = 0;
        ::waitpid(static_cast<pid_t>(process_), &status, 0);
        ended_ = true;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return exitCode_;
}

void SetModifiedAgo(const fs::path& place, std::chrono::minutes ago) {
    const timespec then[2] = {{::time(nullptr) - ago.count() * 60, 0}, {::time(nullptr) - ago.count() * 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, place.c_str(), then, AT_SYMLINK_NOFOLLOW), 0) << place;
}

void ExpectLeftAsCreated(const fs::path&) {}

}  // namespace testing

namespace {

namespace fs = std::filesystem;
using testing::Base64OfAbc;
using testing::Contents;
using testing::Entries;
using testing::ExpectWriteFailure;
using testing::HostWrites;

constexpr int kNoNamespaces = 77;

bool WriteProcFile(const char* path, const std::string& text) {
    const int descriptor = ::open(path, O_WRONLY);
    if (descriptor < 0) return false;
    const bool written = ::write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(descriptor) == 0 && written;
}

// Root of a new user namespace, so an ordinary user may mount, and of a new
// mount namespace, so nothing mounted here is seen outside.
bool EnterPrivateNamespaces() {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    WriteProcFile("/proc/self/setgroups", "deny");
    return WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Runs the scenario in a child process on a fresh tmpfs with the given mount
// options. The child's failures print as usual and fail the test through its
// exit status; the mount ends with the child. Skips, with the reason, where
// the machine allows no such namespaces.
void OnPrivateTmpfs(const std::string& options, const std::function<void(const fs::path&)>& scenario) {
    testing::TempFolder mountPoint;
    int reasonPipe[2];
    ASSERT_EQ(::pipe(reasonPipe), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(reasonPipe[0]);
        if (!EnterPrivateNamespaces() ||
            ::mount("tavro-test", mountPoint.path().c_str(), "tmpfs", 0, options.c_str()) != 0) {
            const char* reason = std::strerror(errno);
            (void)!::write(reasonPipe[1], reason, std::strlen(reason));
            ::_exit(kNoNamespaces);
        }
        scenario(mountPoint.path());
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    ::close(reasonPipe[1]);
    char reason[256] = {};
    (void)!::read(reasonPipe[0], reason, sizeof reason - 1);
    ::close(reasonPipe[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the scenario's process ended by a signal";
    const int exitCode = WEXITSTATUS(status);
    if (exitCode == kNoNamespaces)
        GTEST_SKIP() << "no private user and mount namespace with a tmpfs on this machine: " << reason;
    EXPECT_EQ(exitCode, 0) << "the scenario failed on its private tmpfs (see above)";
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    out.close();
    ASSERT_TRUE(out) << "could not prepare " << file;
}

// 24 KiB already there; the new image of 48 KiB does not fit beside it on
// 64 KiB, a small one does.
// A stream with no length to go by is read to its end all the same.
TEST(ReadToEnd, APipeIsReadToItsEnd) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::string bytes(300000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::close(ends[0]);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t wrote = ::write(ends[1], bytes.data() + done, bytes.size() - done);
            if (wrote <= 0) ::_exit(1);
            done += static_cast<std::size_t>(wrote);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    FilePtr file(::fdopen(ends[0], "rb"));
    ASSERT_TRUE(file);
    EXPECT_EQ(ReadToEnd(file.get()), std::vector<unsigned char>(bytes.begin(), bytes.end()));
    int status = 0;
    ::waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(FullDisk, SaveOverAnExistingFileKeepsItByteForByte) {
    OnPrivateTmpfs("size=64k", [](const fs::path& disk) {
        const fs::path target = disk / "render.jpeg";
        const std::string old(24 * 1024, 'o');
        for (const auto& host : HostWrites()) {
            WriteFile(target, old);
            ExpectWriteFailure(host, Base64OfAbc(16 * 1024), target.u8string());
            EXPECT_EQ(Contents(target), old) << host.host;
            EXPECT_EQ(Entries(disk), std::set<std::string>{"render.jpeg"}) << host.host;

            host.write(Base64OfAbc(100), target.u8string());
            EXPECT_EQ(Contents(target).size(), 300u) << host.host;
            EXPECT_EQ(Entries(disk), std::set<std::string>{"render.jpeg"}) << host.host;
        }
    });
}

TEST(FullDisk, DirectSaveLeavesNoFileAtAll) {
    OnPrivateTmpfs("size=64k", [](const fs::path& disk) {
        for (const auto& host : HostWrites()) {
            ExpectWriteFailure(host, Base64OfAbc(32 * 1024), (disk / "2024-05-03 14-05-09 - x.jpeg").u8string());
            EXPECT_TRUE(Entries(disk).empty()) << host.host;
        }
    });
}

TEST(ReadOnlyDisk, NothingIsCreatedAndAnExistingFileStays) {
    OnPrivateTmpfs("size=64k", [](const fs::path& disk) {
        const fs::path target = disk / "render.jpeg";
        WriteFile(target, "old bytes");
        ASSERT_EQ(::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
        for (const auto& host : HostWrites()) {
            ExpectWriteFailure(host, "QUJD", target.u8string());
            ExpectWriteFailure(host, "QUJD", (disk / "new.jpeg").u8string());
        }
        EXPECT_EQ(Contents(target), "old bytes");
        EXPECT_EQ(Entries(disk), std::set<std::string>{"render.jpeg"});
    });
}

// A target the file system will not let go (a mount point) fails only at
// the replace, after the new bytes were written: they must go too.
TEST(ReplaceRefused, TheWrittenTemporaryFileIsRemoved) {
    OnPrivateTmpfs("size=64k", [](const fs::path& disk) {
        const fs::path target = disk / "render.jpeg";
        WriteFile(target, "");
        WriteFile(disk / "elsewhere", "old bytes");
        ASSERT_EQ(::mount((disk / "elsewhere").c_str(), target.c_str(), nullptr, MS_BIND, nullptr), 0)
            << std::strerror(errno);
        for (const auto& host : HostWrites()) {
            ExpectWriteFailure(host, "QUJD", target.u8string());
            EXPECT_EQ(Contents(target), "old bytes") << host.host;
            EXPECT_EQ(Entries(disk), (std::set<std::string>{"elsewhere", "render.jpeg"})) << host.host;
        }
    });
}

// Replacing these would change what the name is, not what a file holds.
TEST(TargetThatIsNotAFile, IsNeverReplaced) {
    testing::TempFolder folder;
    const fs::path fifo = folder.path() / "pipe.jpeg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // With a reader, a writer opening the pipe goes on instead of waiting.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    struct Case {
        fs::path target;
        fs::file_type type;
    };
    std::vector<Case> cases = {{fifo, fs::file_type::fifo}};
    // Accepts the open, fails every write; only where the machine has it.
    if (fs::symlink_status("/dev/full").type() == fs::file_type::character)
        cases.push_back({"/dev/full", fs::file_type::character});
    for (const auto& c : cases) {
        const auto entriesBefore = Entries(c.target.parent_path());
        for (const auto& host : HostWrites()) ExpectWriteFailure(host, "QUJD", c.target.u8string());
        EXPECT_EQ(fs::symlink_status(c.target).type(), c.type) << c.target;
        EXPECT_EQ(Entries(c.target.parent_path()), entriesBefore) << c.target;
    }
    ::close(reader);
}

TEST(ReplacedFile, ThroughALinkTheLinkedFileGetsTheBytes) {
    testing::TempFolder folder;
    fs::create_directories(folder.path() / "real");
    fs::create_directories(folder.path() / "links");
    const fs::path file = folder.path() / "real" / "render.jpeg";
    const fs::path link = folder.path() / "links" / "render.jpeg";
    WriteFile(file, "old bytes");
    fs::create_symlink(file, link);
    for (const auto& host : HostWrites()) {
        host.write("QUJD", link.u8string());
        EXPECT_TRUE(fs::is_symlink(link)) << host.host;
        EXPECT_EQ(Contents(file), "ABC") << host.host;
        EXPECT_EQ(Entries(folder.path() / "real"), std::set<std::string>{"render.jpeg"}) << host.host;
    }
}

TEST(ReplacedFile, KeepsItsPermissionsAndANewFileGetsTheUsualOnes) {
    testing::TempFolder folder;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const fs::path kept = folder.path() / "kept.jpeg";
    WriteFile(kept, "old bytes");
    ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
    const auto modeOf = [](const fs::path& file) {
        struct stat status {};
        return ::stat(file.c_str(), &status) == 0 ? status.st_mode & 0777 : 07777;
    };
    for (const auto& host : HostWrites()) {
        const fs::path fresh = folder.path() / (std::string(host.host) + ".jpeg");
        host.write("QUJD", kept.u8string());
        host.write("QUJD", fresh.u8string());
        EXPECT_EQ(modeOf(kept), 0640u) << host.host;
        EXPECT_EQ(modeOf(fresh), 0666u & ~mask) << host.host;
    }
}

// --- Permissions, as a user without root's rights ---------------------------------

constexpr uid_t kNobody = 65534;
constexpr int kCannotDrop = 78;

// Runs the scenario in a child process that has become nobody (no
// supplementary groups, no capabilities), so the file system's permission
// checks apply as they do to a user; root passes every one of them. The
// parent prepares the files as root. Skips where the test is not root and
// so cannot become another user.
void AsNobody(const std::function<void()>& scenario) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can become another user to check permissions";
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(kCannotDrop);
        scenario();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the scenario's process ended by a signal";
    ASSERT_NE(WEXITSTATUS(status), kCannotDrop) << "could not become nobody";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the scenario failed as nobody (see above)";
}

class PermissionTest : public ::testing::Test {
protected:
    // A folder nobody may enter; whether nobody may add files to it is the row's.
    fs::path Folder(const std::string& name, bool nobodyOwnsIt) {
        const fs::path folder = root_.path() / name;
        fs::create_directory(folder);
        ::chmod(folder.c_str(), 0755);
        if (nobodyOwnsIt) {
            EXPECT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
        }
        return folder;
    }
    fs::path File(const fs::path& folder, const std::string& name, bool nobodyOwnsIt, mode_t mode = 0644) {
        const fs::path file = folder / name;
        WriteFile(file, "old bytes");
        ::chmod(file.c_str(), mode);
        if (nobodyOwnsIt) {
            EXPECT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
        }
        return file;
    }
    void SetUp() override { ::chmod(root_.path().c_str(), 0755); }

    testing::TempFolder root_;
};

// rename() needs only the folder's permission: the file's own must be asked.
TEST_F(PermissionTest, AFileTheUserMayNotWriteIsRefusedInAFolderTheUserMayWrite) {
    const fs::path folder = Folder("mine", true);
    const fs::path others = File(folder, "others.jpeg", false);           // root's, 0644
    const fs::path groups = File(folder, "group.jpeg", false, 0664);       // root's group may write
    AsNobody([&] {
        for (const auto& host : HostWrites()) {
            for (const fs::path& target : {others, groups}) {
                ExpectWriteFailure(host, "QUJD", target.u8string());
                EXPECT_EQ(Contents(target), "old bytes") << host.host << " " << target;
            }
            EXPECT_EQ(Entries(folder), (std::set<std::string>{"group.jpeg", "others.jpeg"})) << host.host;
        }
    });
}

// The folder takes no new file, the file is the user's: written in place,
// as a plain save would. A folder that takes no new file has none to add.
TEST_F(PermissionTest, AWritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
    const fs::path folder = Folder("shared", false);
    const fs::path target = File(folder, "render.jpeg", true);
    AsNobody([&] {
        for (const auto& host : HostWrites()) {
            host.write("QUJDREVG", target.u8string());
            EXPECT_EQ(Contents(target), "ABCDEF") << host.host;
            host.write("QUI=", target.u8string());  // shorter: nothing of the old tail stays
            EXPECT_EQ(Contents(target), "AB") << host.host;
            ExpectWriteFailure(host, "QUJD", (folder / "new.jpeg").u8string());
            EXPECT_EQ(Entries(folder), std::set<std::string>{"render.jpeg"}) << host.host;
        }
        struct stat status {};
        EXPECT_EQ(::stat(target.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, kNobody);  // the same file, not a new one
    });
}

// In place, a write that fails (here the file-size limit, a real EFBIG) is
// reported; this is the one case that may leave the file short.
TEST_F(PermissionTest, AFailedInPlaceWriteIsReported) {
    const fs::path folder = Folder("shared", false);
    const fs::path target = File(folder, "render.jpeg", true);
    AsNobody([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        for (const auto& host : HostWrites()) {
            ExpectWriteFailure(host, Base64OfAbc(4096), target.u8string());
            EXPECT_LE(fs::file_size(target), 4096u) << host.host;
            EXPECT_EQ(Entries(folder), std::set<std::string>{"render.jpeg"}) << host.host;
        }
    });
}

// Stale names of ours that are not our files: a link (whose target is not
// ours to remove) and another user's file stay.
TEST_F(PermissionTest, StaleCleanupTakesOnlyThisUsersRegularFiles) {
    const fs::path folder = Folder("mine", true);
    const fs::path elsewhere = File(root_.path(), "elsewhere", false);
    const fs::path link = folder / ".tavro-2222222222222222.tmp";
    fs::create_symlink(elsewhere, link);
    const fs::path others = File(folder, ".tavro-3333333333333333.tmp", false);
    const fs::path ours = File(folder, ".tavro-4444444444444444.tmp", true);
    for (const fs::path& place : {link, others, ours}) testing::SetModifiedAgo(place, std::chrono::minutes(60));
    AsNobody([&] {
        for (const auto& host : HostWrites()) host.write("QUJD", (folder / "render.jpeg").u8string());
        EXPECT_EQ(Entries(folder), (std::set<std::string>{".tavro-2222222222222222.tmp",
                                                          ".tavro-3333333333333333.tmp", "render.jpeg"}));
        EXPECT_EQ(Contents(elsewhere), "old bytes");
    });
}

}  // namespace
}  // namespace tavro
