#include "session/TemporaryFolder.h"

#include <csignal>
#include <system_error>

#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hostsim {
namespace {

constexpr char kDealtWith = 'd';

[[noreturn]] void RunHelper(int readEnd, const std::filesystem::path& folder, const sigset_t& before) {
    // Ctrl-C reaches the terminal's whole process group: the helper has a
    // group of its own and no ear for the signals that end one, so that it
    // outlasts the simulator. The simulator's handlers, inherited, must not
    // run here first: signals stay held until then.
    setpgid(0, 0);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, SIG_IGN);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    const int devNull = open("/dev/null", O_RDWR);
    for (int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(devNull, descriptor);
    char said = 0;
    ssize_t got = 0;
    do {
        got = read(readEnd, &said, 1);
    } while (got < 0 && errno == EINTR);
    if (got != 1 || said != kDealtWith) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    _exit(0);
}

}  // namespace

void TemporaryFolder::Hold(std::filesystem::path folder) {
    folder_ = std::move(folder);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t helper = fork();
    if (helper == 0) {
        close(ends[1]);
        RunHelper(ends[0], folder_, before);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(ends[0]);
    if (helper < 0) {
        close(ends[1]);
        return;
    }
    helper_ = helper;
    pipe_ = ends[1];
}

TemporaryFolder::~TemporaryFolder() {
    if (folder_.empty()) return;
    if (!keep_) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    if (pipe_ >= 0) {
        const ssize_t written = write(pipe_, &kDealtWith, 1);
        (void)written;  // a helper gone already has nothing left to do
        close(pipe_);
    }
    if (helper_ > 0) waitpid(helper_, nullptr, 0);
}

}  // namespace hostsim
