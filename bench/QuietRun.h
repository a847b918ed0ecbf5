#pragma once
// Runs a program with its standard output silenced (its errors still show)
// and waits for it: the benchmarks' way of starting tavro-hostsim. Also a
// benchmark's child that prints its figures as one JSON value.

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavro::bench {

// The wait status; -1 when it could not be started.
inline int RunQuietly(std::vector<std::string> command) {
    std::vector<char*> argv;
    for (auto& part : command) argv.push_back(part.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// The JSON value a shell command printed; null when it could not run,
// failed, printed no JSON or printed {"error": ...}.
inline nlohmann::json JsonOfCommand(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return nullptr;
    std::string text;
    char chunk[4096];
    while (std::fgets(chunk, sizeof chunk, pipe)) text += chunk;
    if (pclose(pipe) != 0) return nullptr;
    const nlohmann::json figures = nlohmann::json::parse(text, nullptr, false);
    return figures.is_discarded() || (figures.is_object() && figures.contains("error")) ? nlohmann::json() : figures;
}

}  // namespace tavro::bench
