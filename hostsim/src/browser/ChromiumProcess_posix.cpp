#include "browser/ChromiumProcess.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <time.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hostsim {
namespace {

// The live browsers, readable from a signal handler: a fixed table of plain
// values, each slot claimed and freed with an atomic pid.
struct LiveBrowser {
    std::atomic<int> pid{0};
    int reaper = -1;        // the pid of its reaper
    int reaperPipe = -1;    // our end of the reaper's pipe
};
std::array<LiveBrowser, 8> gLiveBrowsers;
const char* (*gDescribe)() = nullptr;

constexpr int kSendTimeoutMs = 60 * 1000;

// Chromium's folder: its profile, its $HOME, $TMPDIR and error output.
constexpr std::string_view kFolderPattern = "tavro-hostsim-chromium-XXXXXX";
constexpr std::string_view kTemporaryName = "t";
constexpr std::string_view kErrorOutputName = "error-output.txt";
// Chromium's singleton socket lies this far below its $TMPDIR, and a
// socket's path holds at most 107 bytes: a long $TMPDIR of the caller's
// would end Chromium before it answers.
constexpr std::size_t kSocketBelowTemporary = std::string_view("/org.chromium.Chromium.XXXXXX/SingletonSocket").size();
constexpr std::size_t kSocketPathMost = sizeof(sockaddr_un::sun_path) - 1;
constexpr std::size_t kErrorLinesShown = 8;

// Where Chromium's folder goes: the caller's temporary folder when the
// socket below it fits, else the first short system one that can be written.
std::filesystem::path ChromiumFolderBase() {
    std::vector<std::filesystem::path> candidates;
    std::error_code error;
    std::filesystem::path callers = std::filesystem::temp_directory_path(error);
    if (!error) candidates.push_back(std::filesystem::absolute(callers, error));
    for (const char* system : {"/tmp", "/var/tmp", "/dev/shm"}) candidates.emplace_back(system);
    for (const std::filesystem::path& base : candidates) {
        const std::size_t socket = base.string().size() + 1 + kFolderPattern.size() + 1 + kTemporaryName.size() +
                                   kSocketBelowTemporary;
        if (!base.empty() && socket <= kSocketPathMost && access(base.c_str(), W_OK | X_OK) == 0 &&
            std::filesystem::is_directory(base, error)) {
            return base;
        }
    }
    throw std::runtime_error("no temporary folder for Chromium: " +
                             (callers.empty() ? std::string("the temporary folder does not exist")
                                              : callers.string() + " is too long for its socket") +
                             ", and /tmp, /var/tmp and /dev/shm cannot be written");
}

// All signals held while a helper is forked: the child sets its own
// dispositions before any signal may reach it (it starts with the
// simulator's handlers).
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    // In the child, once its dispositions are set.
    void Release() const { sigprocmask(SIG_SETMASK, &before_, nullptr); }

private:
    sigset_t before_;
};

void Claim(int pid, int reaper, int reaperPipe) {
    for (auto& slot : gLiveBrowsers) {
        int expected = 0;
        if (slot.pid.compare_exchange_strong(expected, -1)) {
            slot.reaper = reaper;
            slot.reaperPipe = reaperPipe;
            slot.pid.store(pid);
            return;
        }
    }
}

void Release(int pid) {
    for (auto& slot : gLiveBrowsers) {
        if (slot.pid.load() == pid) slot.pid.store(0);
    }
}

void WriteStderr(const char* text) {
    ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

// Whether a process of the group still runs. One that has ended but waits
// for its parent to collect it (state Z) holds no file open any more:
// Chromium's orphaned helpers wait for the system's first process, which may
// take a second to collect them.
bool GroupRuns(int group) {
    if (kill(-group, 0) != 0) return false;
    DIR* processes = opendir("/proc");
    if (processes == nullptr) return true;
    bool runs = false;
    while (dirent* entry = readdir(processes)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        char path[6 + sizeof entry->d_name + 5];
        std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
        const int file = open(path, O_RDONLY | O_CLOEXEC);
        if (file < 0) continue;
        char stat[512];
        const ssize_t got = read(file, stat, sizeof stat - 1);
        close(file);
        if (got <= 0) continue;
        stat[got] = '\0';
        // "pid (name) state ppid pgrp ...": the name may hold anything but
        // ends at the last ')'.
        const char* end = std::strrchr(stat, ')');
        char state = 0;
        int parent = 0;
        int processGroup = 0;
        if (end == nullptr || std::sscanf(end + 1, " %c %d %d", &state, &parent, &processGroup) != 3) continue;
        if (processGroup == group && state != 'Z' && state != 'X') {
            runs = true;
            break;
        }
    }
    closedir(processes);
    return runs;
}

// Chromium's helpers share its process group; the profile can only be
// removed for good once none of them is left writing into it.
void AwaitGroupEnd(int group) {
    for (int wait = 0; wait < 300 && GroupRuns(group); ++wait) {
        timespec pause{0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

void RemoveProfile(const std::filesystem::path& profile) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::error_code error;
        std::filesystem::remove_all(profile, error);
        if (!error) return;
    }
}

// The reaper's protocol: the browser's pid once it runs, then kStopped when
// the simulator cleaned up itself. The end of the pipe without kStopped means
// the simulator ended abnormally: the reaper ends the browser's group and
// removes the profile, which a signal handler cannot safely do.
constexpr char kStopped = 'q';

[[noreturn]] void RunReaper(int fromSimulator, const std::filesystem::path& profile, const SignalsHeld& held) {
    // Its own process group and no ear for the signals that end one: Ctrl-C
    // reaches the terminal's whole group, and the reaper must outlast it.
    setpgid(0, 0);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, SIG_IGN);
    held.Release();
    // Hold nothing else open: inherited pipes and sockets would outlive us.
    for (int fd = 3; fd < 1024; ++fd) {
        if (fd != fromSimulator) close(fd);
    }
    int browser = 0;
    bool stopped = false;
    std::size_t gotPid = 0;
    char buffer[64];
    for (;;) {
        ssize_t got = read(fromSimulator, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            if (gotPid < sizeof browser) {
                reinterpret_cast<char*>(&browser)[gotPid++] = buffer[i];
            } else if (buffer[i] == kStopped) {
                stopped = true;
            }
        }
    }
    if (!stopped) {
        if (gotPid == sizeof browser && browser > 0) {
            kill(-browser, SIGKILL);
            AwaitGroupEnd(browser);
        }
        RemoveProfile(profile);
    }
    _exit(0);
}

// Only async-signal-safe calls: end every browser's group, then hand the
// profile to its reaper and wait for it (bounded: it waits at most seconds).
void KillLiveBrowsers() {
    for (auto& slot : gLiveBrowsers) {
        int pid = slot.pid.load();
        if (pid <= 0) continue;
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        if (slot.reaperPipe >= 0) close(slot.reaperPipe);
        if (slot.reaper > 0) waitpid(slot.reaper, nullptr, 0);
        slot.pid.store(0);
    }
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGINT: return "Interrupt";
        case SIGTERM: return "Terminated";
        case SIGHUP: return "Hangup";
        case SIGSEGV: return "Segmentation fault";
        case SIGBUS: return "Bus error";
        case SIGFPE: return "Floating point exception";
        case SIGILL: return "Illegal instruction";
        case SIGABRT: return "Aborted";
        default: return "signal";
    }
}

extern "C" void OnFatalSignal(int signal) {
    const bool crash = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE ||
                       signal == SIGILL || signal == SIGABRT;
    WriteStderr(crash ? "tavro-hostsim: crashed (" : "tavro-hostsim: ended by a signal (");
    WriteStderr(SignalName(signal));
    WriteStderr(")");
    if (gDescribe != nullptr) {
        WriteStderr(" while ");
        WriteStderr(gDescribe());
    }
    WriteStderr("; Chromium is stopped.\n");
    KillLiveBrowsers();
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    raise(signal);
}

bool IsExecutable(const std::filesystem::path& path) {
    return access(path.c_str(), X_OK) == 0 && !std::filesystem::is_directory(path);
}

}  // namespace

void InstallCrashCleanup(const char* (*describe)()) {
    gDescribe = describe;
    struct sigaction handler {};
    handler.sa_handler = OnFatalSignal;
    sigemptyset(&handler.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        sigaction(signal, &handler, nullptr);
    }
    // A browser that closes its end of the pipe must not kill us on write.
    std::signal(SIGPIPE, SIG_IGN);
}

std::string ChromiumProcess::FindExecutable(const std::string& preferred) {
    if (!preferred.empty()) return IsExecutable(preferred) ? preferred : std::string();
    if (const char* fromEnvironment = std::getenv("TAVRO_CHROMIUM"); fromEnvironment && *fromEnvironment) {
        return IsExecutable(fromEnvironment) ? fromEnvironment : std::string();
    }
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
        std::size_t start = 0;
        while (start <= folders.size()) {
            std::size_t end = folders.find(':', start);
            if (end == std::string::npos) end = folders.size();
            std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
            if (end > start && IsExecutable(candidate)) return candidate.string();
            start = end + 1;
        }
    }
    return {};
}

std::vector<std::string> ChromiumProcess::Flags(const ChromiumOptions& options,
                                                const std::filesystem::path& profile) {
    std::vector<std::string> flags = {
        "--remote-debugging-pipe",
        "--user-data-dir=" + profile.string(),
        "--no-first-run",
        "--no-default-browser-check",
        // Chromium's own services stay quiet: no update, safety, metrics,
        // translation or suggestion requests, no DNS prefetch.
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-client-side-phishing-detection",
        "--disable-domain-reliability",
        "--disable-component-extensions-with-background-pages",
        "--disable-features=OptimizationHints,Translate,MediaRouter,DialMediaRouteProvider,"
        "AutofillServerCommunication,CertificateTransparencyComponentUpdater,NetworkTimeServiceQuerying,"
        "InterestFeedContentSuggestions,PrivacySandboxSettings4",
        "--no-pings",
        "--metrics-recording-only",
        "--safebrowsing-disable-auto-update",
        "--dns-prefetch-disable",
        "--disable-sync",
        "--disable-quic",
        "--disable-extensions",
        "--disable-default-apps",
        "--disable-breakpad",
        "--disable-dev-shm-usage",
        "--password-store=basic",
        "--window-size=" + std::to_string(options.windowWidth) + "," +
            std::to_string(options.windowHeight),
    };
    if (options.headless) {
        flags.push_back("--headless");
        flags.push_back("--disable-gpu");
        flags.push_back("--hide-scrollbars");
    }
    if (geteuid() == 0) flags.push_back("--no-sandbox");
    flags.insert(flags.end(), options.extraArguments.begin(), options.extraArguments.end());
    // No start tab: the palette's page, made over DevTools, is the browser's
    // only one, so a test framework's client cannot pick a tab without the bridge.
    flags.push_back("--no-startup-window");
    return flags;
}

ChromiumProcess::ChromiumProcess(const ChromiumOptions& options) {
    std::string executable = FindExecutable(options.executable);
    if (executable.empty()) {
        throw std::runtime_error(
            "Chromium was not found (looked for --chromium, $TAVRO_CHROMIUM, then chromium on PATH); "
            "install Debian's chromium package");
    }
    std::string pattern = (ChromiumFolderBase() / kFolderPattern).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("could not create a Chromium profile folder: " + std::string(std::strerror(errno)));
    }
    profile_ = pattern;

    // The reaper first, so that it holds none of the browser's pipes.
    int reaper[2];
    if (pipe2(reaper, O_CLOEXEC) != 0) {
        std::filesystem::remove_all(profile_);
        throw std::runtime_error("could not create the reaper's pipe");
    }
    pid_t reaperPid = -1;
    {
        SignalsHeld held;
        reaperPid = fork();
        if (reaperPid == 0) RunReaper(reaper[0], profile_, held);
    }
    close(reaper[0]);
    if (reaperPid < 0) {
        close(reaper[1]);
        std::filesystem::remove_all(profile_);
        throw std::runtime_error("could not start Chromium: fork failed");
    }
    reaper_ = reaperPid;
    reaperPipe_ = reaper[1];

    int commands[2];   // we write [1], Chromium reads [0] as fd 3
    int messages[2];   // Chromium writes [1] as fd 4, we read [0]
    if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(messages, O_CLOEXEC) != 0) {
        StopReaper();
        std::filesystem::remove_all(profile_);
        throw std::runtime_error("could not create the DevTools pipes");
    }
    std::vector<std::string> arguments = Flags(options, profile_);
    arguments.insert(arguments.begin(), executable);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Chromium's crash handler, caches and temporary folders
    // (org.chromium.Chromium.*) go under $HOME, the XDG folders and $TMPDIR
    // whatever the profile is; keep them inside the profile too.
    // Built before fork: the child of a threaded process must not allocate.
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        std::string_view entry(*variable);
        if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
            entry.rfind("XDG_CACHE_HOME=", 0) == 0 || entry.rfind("TMPDIR=", 0) == 0) {
            continue;
        }
        environment.emplace_back(entry);
    }
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "TMPDIR"}) {
        // A short name: Chromium's singleton socket goes below $TMPDIR, and
        // a socket's path holds at most 107 bytes.
        std::filesystem::path folder =
            profile_ / (std::string(name) == "TMPDIR" ? std::string(kTemporaryName) : std::string("env-") + name);
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        environment.push_back(std::string(name) + "=" + folder.string());
    }
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    // What Chromium says on its error output, for when it ends before it
    // answers; its own log when the caller asks for it.
    const bool ownLog = std::getenv("TAVRO_HOSTSIM_CHROMIUM_LOG") != nullptr;
    // Opened past the C library: the simulated hosts record what is written
    // through it as the plug-ins' files.
    const int errorOutput =
        ownLog ? -1
               : static_cast<int>(syscall(SYS_openat, AT_FDCWD, (profile_ / kErrorOutputName).c_str(),
                                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));

    const pid_t parent = getpid();
    std::optional<SignalsHeld> held;
    held.emplace();
    pid_t pid = fork();
    if (pid < 0) {
        held.reset();
        if (errorOutput >= 0) close(errorOutput);
        StopReaper();
        std::filesystem::remove_all(profile_);
        throw std::runtime_error("could not start Chromium: fork failed");
    }
    if (pid == 0) {
        // The simulator's handlers are not the browser's.
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
            std::signal(signal, SIG_DFL);
        }
        held->Release();
        // Own process group, so the browser and its helpers end together; and
        // the browser dies with us even when we are killed outright.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        // Move both ends out of the way first: dup2 onto the same number
        // would keep close-on-exec set, and the ends may sit on 3 or 4.
        int readEnd = fcntl(commands[0], F_DUPFD_CLOEXEC, 10);
        int writeEnd = fcntl(messages[1], F_DUPFD_CLOEXEC, 10);
        dup2(readEnd, 3);
        dup2(writeEnd, 4);
        int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, STDIN_FILENO);
            if (!ownLog) {
                dup2(devNull, STDOUT_FILENO);
                dup2(errorOutput >= 0 ? errorOutput : devNull, STDERR_FILENO);
            }
        }
        // Nothing else of ours goes along: not the DevTools endpoint's or the
        // page server's sockets, which Chromium could answer on.
        close_range(5, ~0U, 0);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    held.reset();
    if (errorOutput >= 0) close(errorOutput);
    close(commands[0]);
    close(messages[1]);
    pid_ = pid;
    toBrowser_ = commands[1];
    fromBrowser_ = messages[0];
    ssize_t sent = write(reaperPipe_, &pid_, sizeof pid_);
    (void)sent;
    Claim(pid_, reaper_, reaperPipe_);
}

void ChromiumProcess::StopReaper() {
    if (reaperPipe_ < 0) return;
    ssize_t sent = write(reaperPipe_, &kStopped, 1);
    (void)sent;
    close(reaperPipe_);
    reaperPipe_ = -1;
    waitpid(reaper_, nullptr, 0);
    reaper_ = -1;
}

ChromiumProcess::~ChromiumProcess() {
    Stop();
    if (fromBrowser_ >= 0) close(fromBrowser_);
}

bool ChromiumProcess::Send(const std::string& message) {
    // The message and its terminator as they are: a long script is not
    // copied once more to add one byte.
    static const char kTerminator = '\0';
    return WriteAll(message.data(), message.size()) && WriteAll(&kTerminator, 1);
}

bool ChromiumProcess::WriteAll(const char* data, std::size_t left) {
    while (left > 0) {
        // A browser that stops reading (it drops messages beyond its limit)
        // must not hang the simulator.
        pollfd writable{toBrowser_, POLLOUT, 0};
        int ready = poll(&writable, 1, kSendTimeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        ssize_t written = write(toBrowser_, data, left);
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

std::optional<std::string> ChromiumProcess::Receive() {
    for (;;) {
        if (std::optional<std::string> message = frames_.Next()) return message;
        char chunk[1 << 16];
        ssize_t got = read(fromBrowser_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        frames_.Append(std::string_view(chunk, static_cast<std::size_t>(got)));
    }
}

void ChromiumProcess::Stop() {
    if (pid_ <= 0) return;
    if (toBrowser_ >= 0) close(toBrowser_);
    toBrowser_ = -1;
    kill(-pid_, SIGTERM);
    bool ended = false;
    for (int wait = 0; wait < 400 && !ended; ++wait) {
        ended = waitpid(pid_, nullptr, WNOHANG) == pid_;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(-pid_, SIGKILL);
    if (!ended) waitpid(pid_, nullptr, 0);
    AwaitGroupEnd(pid_);
    Release(pid_);
    pid_ = -1;
    // The read end stays open until destruction: a reader thread may still be
    // draining it and sees the end of stream now that the browser is gone.
    RemoveProfile(profile_);
    StopReaper();
}

std::string ChromiumProcess::LastErrorLines() const {
    std::ifstream file(profile_ / kErrorOutputName, std::ios::binary);
    if (!file) return {};
    constexpr std::streamoff kTail = 8192;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(std::max<std::streamoff>(0, size - kTail));
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(std::move(line));
        start = end + 1;
    }
    // A line cut by the tail's start is no line of Chromium's.
    if (size > kTail && !lines.empty()) lines.erase(lines.begin());
    std::string last;
    for (std::size_t i = lines.size() > kErrorLinesShown ? lines.size() - kErrorLinesShown : 0; i < lines.size(); ++i) {
        last += (last.empty() ? "" : "\n") + lines[i];
    }
    return last;
}

}  // namespace hostsim
