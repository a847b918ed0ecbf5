/*
 * Carries JSON lines between the session and a test over plain descriptors. LineWriter sends whole
 * lines and remembers the first failure; LiveDialogs sends a numbered request through it and reads
 * until a line with that number comes, the time is up or the other end closes. Bytes read beyond
 * one line stay in pending_ for the next call. Ask only reports an outcome; the closing line is
 * written by a separate call to Close with that reply.
 */
#include "session/LiveChannel.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace hostsim {
namespace {

constexpr std::size_t kLongestAnswerLine = 1 << 20;

}  // namespace

OpenedLine OpenLineTarget(const std::string& fdOrPath) {
    // A reader that goes away must end the stream, not the simulator.
    std::signal(SIGPIPE, SIG_IGN);
    // A name made only of digits is taken as a descriptor, so a file called "12" has to be given
    // as "./12".
    if (!fdOrPath.empty() && fdOrPath.find_first_not_of("0123456789") == std::string::npos) {
        // Nine digits at most keep std::stoi from throwing: 999999999 still fits a 32-bit int.
        if (fdOrPath.size() > 9) return {-1, "descriptor " + fdOrPath + " is out of range"};
        const int fd = std::stoi(fdOrPath);
        if (fd <= 2) return {-1, "descriptor " + fdOrPath + " is standard input, output or error"};
        if (fcntl(fd, F_GETFD) == -1) return {-1, "descriptor " + fdOrPath + " is not open"};
        fcntl(fd, F_SETFD, FD_CLOEXEC);  // Chromium must not hold the test's end open
        return {fd, {}};
    }
    const int fd = open(fdOrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return {-1, fdOrPath + ": " + std::strerror(errno)};
    return {fd, {}};
}

void LineWriter::Write(const nlohmann::json& line) {
    if (broken_) return;
    // The compact dump escapes line breaks inside strings, so the newline added here is the only
    // one and marks the end of the record.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
    std::size_t done = 0;
    while (done < text.size()) {
        // A pipe or socket may take only part of the text; the loop goes on from the first byte
        // not yet taken.
        const ssize_t wrote = ::write(fd_, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            broken_ = true;
            std::cerr << "tavro-hostsim: warning: the line reader on descriptor " << fd_
                      << " is gone (" << std::strerror(errno) << "); no more lines are written there\n";
            return;
        }
        done += static_cast<std::size_t>(wrote);
    }
}

std::optional<std::string> LiveDialogs::ReadLine(std::chrono::steady_clock::time_point until) {
    for (;;) {
        // Lines already read are handed out before the closed end or the deadline is looked at, so
        // an answer sent just before the test closed its end still counts. Text without a newline
        // at that point is not returned.
        if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        if (closed_) return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd poller{in_, POLLIN, 0};
        // Waits at most one second per round, which also keeps the value within poll's int; with
        // 10 seconds left it simply polls again until the deadline has passed.
        const int ready = ::poll(&poller, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            closed_ = true;
            continue;
        }
        if (ready == 0) continue;
        char buffer[4096];
        const ssize_t got = ::read(in_, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) {
            closed_ = true;
            continue;
        }
        pending_.append(buffer, static_cast<std::size_t>(got));
        // No answer is this long; a reader that sends no newline must not fill the memory.
        if (pending_.size() > kLongestAnswerLine && pending_.find('\n') == std::string::npos) {
            pending_.clear();
            return std::string("\x01");  // not JSON: refused
        }
    }
}

LiveReply LiveDialogs::Ask(nlohmann::json request) {
    LiveReply reply;
    reply.id = next_++;
    request["id"] = reply.id;
    writer_.Write(request);
    if (writer_.Broken()) {
        reply.outcome = "closed";
        return reply;
    }
    // The deadline is fixed once for the whole request, so skipped lines do not lengthen the wait.
    const auto until = std::chrono::steady_clock::now() + timeout_;
    for (;;) {
        std::optional<std::string> line = ReadLine(until);
        if (!line) {
            // ReadLine gives nothing in both cases; closed_ tells a closed end from a time that
            // ran out.
            reply.outcome = closed_ ? "closed" : "timeout";
            return reply;
        }
        nlohmann::json answer = nlohmann::json::parse(*line, nullptr, false);
        if (answer.is_discarded() || !answer.is_object()) {
            reply.outcome = "refused";
            reply.refused = "an answer line is one JSON object with the dialog's id";
            return reply;
        }
        const auto id = answer.find("id");
        if (id == answer.end() || !id->is_number_integer()) {
            reply.outcome = "refused";
            reply.refused = "the answer line has no id";
            return reply;
        }
        // If request 1 timed out and its answer comes while request 2 waits, 1 differs from 2 and
        // the line is dropped.
        if (id->get<long long>() != reply.id) continue;  // late, for a dialog that is over
        answer.erase("id");
        // Compared as a whole after the id is gone: {"id": 1, "fallback": true} matches, but with
        // one more member it counts as an answer.
        if (answer == nlohmann::json{{"fallback", true}}) {
            reply.outcome = "fallback";
        } else {
            reply.outcome = "answered";
            reply.answer = std::move(answer);
        }
        return reply;
    }
}

void LiveDialogs::Close(const LiveReply& reply, const nlohmann::json& answer) {
    nlohmann::json line = {{"id", reply.id}, {"outcome", reply.outcome}, {"answer", answer}};
    // The reason is set only for a refused answer, so other closing lines have no "refused"
    // member.
    if (!reply.refused.empty()) line["refused"] = reply.refused;
    writer_.Write(line);
}

}  // namespace hostsim
