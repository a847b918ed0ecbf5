/*
 * Runs the host simulator as a child process in a throwaway folder tree and gathers what it
 * leaves: exit code, console output and JSON transcript. A Workspace creates the tree, writes
 * pages and dialog answers into it, and deletes it when destroyed. Run chains the steps: Command
 * builds the arguments, Start forks and executes them, and Collect reads the files once the
 * process has ended. The free functions examine results through file hashes, PNG contents, a
 * schema check and the process list in /proc.
 */
#include "SimulatorRun.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <random>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <openssl/evp.h>
#include <png.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hostsim::testing {

std::vector<nlohmann::json> SimulatorRun::Log(const std::string& kind) const {
    std::vector<nlohmann::json> entries;
    // A transcript that is null, as when no file was read, also counts as having no log and gives
    // an empty list.
    if (!transcript.contains("log")) return entries;
    for (const auto& entry : transcript["log"]) {
        if (entry.value("kind", std::string()) == kind) entries.push_back(entry);
    }
    return entries;
}

Workspace::Workspace() {
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() / ("tavro-e2e-" + std::to_string(random()));
    std::filesystem::create_directories(folder_ / "tmp");
    std::filesystem::create_directories(WorkingFolder());
    std::filesystem::create_directories(HomeFolder());
    std::filesystem::create_directories(Root());
}

Workspace::~Workspace() {
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the test process.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::filesystem::path Workspace::ProbePage(const nlohmann::json& steps) {
    // One counter serves ProbePage, Page and Dialogs, so names never repeat within a workspace: a
    // first page is page1, and a dialogs file made next is dialogs2.json.
    std::filesystem::path page = folder_ / ("page" + std::to_string(++pages_));
    std::filesystem::create_directories(page);
    for (const char* file : {"index.html", "probe.js"}) {
        std::filesystem::copy_file(std::filesystem::path(TAVRO_PROBE_PAGE) / file, page / file);
    }
    std::ofstream(page / "steps.json") << steps.dump();
    return page;
}

std::filesystem::path Workspace::Page(const std::string& html) {
    std::filesystem::path page = folder_ / ("page" + std::to_string(++pages_));
    std::filesystem::create_directories(page);
    std::ofstream(page / "index.html") << html;
    return page;
}

std::filesystem::path Workspace::Dialogs(const nlohmann::json& answers) {
    std::filesystem::path file = folder_ / ("dialogs" + std::to_string(++pages_) + ".json");
    std::ofstream(file) << answers.dump();
    return file;
}

std::vector<std::string> Workspace::Command(const std::string& mode, std::vector<std::string> arguments) const {
    // The wrapper comes first, so when it is set it is the program executed and receives the
    // simulator's path and arguments as its own.
    std::vector<std::string> command = wrapper;
    command.insert(command.end(), {TAVRO_HOSTSIM, mode});
    if (passRoot) command.insert(command.end(), {"--root", Root().string()});
    command.insert(command.end(),
                   {"--transcript", (folder_ / "transcript.json").string(), "--intercept", "--timeout", "40"});
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

int Workspace::Start(const std::string& mode, std::vector<std::string> arguments) {
    std::vector<std::string> command = Command(mode, std::move(arguments));
    std::vector<char*> argv;
    // These pointers refer into the strings of command, which must stay unchanged until execvp;
    // the forked child has its own copy of both.
    for (auto& part : command) argv.push_back(part.data());
    argv.push_back(nullptr);
    const std::string output = (folder_ / "output.txt").string();
    const std::string tmp = (folder_ / "tmp").string();
    const std::string home = HomeFolder().string();
    const std::string cwd = WorkingFolder().string();
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // The simulator cleans up its browser on SIGTERM; it gets one when
        // the test process goes, even by a crash.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died before prctl took effect would never trigger the signal. The parent
        // id saved before the fork reveals that case.
        if (getppid() != parent) _exit(127);
        int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Both streams share one open file and thus one write position, so neither overwrites the
        // other's text.
        dup2(file, STDOUT_FILENO);
        dup2(file, STDERR_FILENO);
        // A working folder of the run's own shows a file written relative to it.
        if (chdir(cwd.c_str()) != 0) _exit(127);
        setenv("TMPDIR", tmp.c_str(), 1);
        // A home of the run's own, so that what Chromium writes there shows.
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        // Applied last, so a test can override the folders set above.
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit skips the exit handlers and buffered output
        // inherited from the test process.
        _exit(127);
    }
    return pid;
}

SimulatorRun Workspace::Run(const std::string& mode, std::vector<std::string> arguments) {
    // Without this, a run that ends before writing a transcript would be judged by the previous
    // run's.
    std::filesystem::remove(folder_ / "transcript.json");
    int pid = Start(mode, std::move(arguments));
    int status = 0;
    waitpid(pid, &status, 0);
    return Collect(status);
}

SimulatorRun Workspace::Collect(int status) const {
    SimulatorRun run;
    run.root = Root();
    // Death by a signal maps to 128 plus its number, so SIGKILL (9) gives 137.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream output(folder_ / "output.txt");
    run.output.assign(std::istreambuf_iterator<char>(output), std::istreambuf_iterator<char>());
    std::ifstream transcript(folder_ / "transcript.json");
    if (transcript) {
        // Parsing without exceptions turns malformed JSON into a discarded value, for which
        // contains is false, so done keeps its initial value.
        run.transcript = nlohmann::json::parse(transcript, nullptr, false);
        if (run.transcript.contains("done")) run.done = run.transcript["done"];
    }
    return run;
}

std::vector<std::filesystem::path> Workspace::LeftProfiles() const {
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / "tmp")) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (entry.path().filename().string().rfind("tavro-hostsim-chromium-", 0) == 0) left.push_back(entry.path());
    }
    return left;
}

std::vector<unsigned char> ReadBytes(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

std::string Hex(const std::vector<unsigned char>& bytes) {
    std::ostringstream hex;
    // The width resets after each value and so is set every time; the cast prints a number instead
    // of a character. Byte 10 becomes "0a".
    for (unsigned char byte : bytes) hex << std::hex << std::setw(2) << std::setfill('0') << int(byte);
    return hex.str();
}

std::string Sha256Hex(const std::vector<unsigned char>& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    return Hex(std::vector<unsigned char>(digest, digest + length));
}

std::pair<unsigned, unsigned> PngSize(const std::filesystem::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return {0, 0};
    std::pair<unsigned, unsigned> size{image.width, image.height};
    // Only the header was read, so the image state must be released here. An unreadable file gives
    // {0, 0}.
    png_image_free(&image);
    return size;
}

std::size_t DistinctColours(const std::filesystem::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return 0;
    image.format = PNG_FORMAT_RGBA;
    // RGBA takes four bytes a pixel, so one 32-bit element holds one pixel, and colours differing
    // only in alpha count separately. A result of 0 means the read failed.
    std::vector<png_uint_32> pixels(static_cast<std::size_t>(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return 0;
    return std::set<png_uint_32>(pixels.begin(), pixels.end()).size();
}

std::string SchemaViolations(const std::filesystem::path& transcript) {
    const std::string command = std::string(TAVRO_SCHEMA_CHECK) + " '" + transcript.string() + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "the schema check did not start";
    std::string output;
    char chunk[4096];
    while (std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, got);
    const int status = pclose(pipe);
    // An empty result means the transcript conforms, so a silent failure needs a text of its own.
    if (status != 0 && output.empty()) output = "the schema check failed";
    return status == 0 ? std::string() : output;
}

std::vector<int> ProcessesMentioning(const std::string& text) {
    std::vector<int> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
        // The kernel separates arguments with zero bytes, so text spanning two arguments with a
        // space does not match. A process that has already gone reads as empty.
        std::string line((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        if (line.find(text) != std::string::npos) found.push_back(std::stoi(name));
    }
    return found;
}

std::vector<int> RenderersOf(const std::filesystem::path& profile) {
    std::vector<int> found;
    for (int pid : ProcessesMentioning("--user-data-dir=" + profile.string())) {
        // The command line is read again because the search returns only ids; a process that ended
        // in between is left out.
        std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        if (text.find("--type=renderer") != std::string::npos) found.push_back(pid);
    }
    return found;
}

}  // namespace hostsim::testing
