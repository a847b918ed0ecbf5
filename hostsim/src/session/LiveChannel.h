#pragma once
// The session's lines to a test while it runs, one JSON object per line, so
// that a test in any language can follow it over a pipe or socket:
//
// --records FD|PATH: every transcript record, as it is logged, in the
//   transcript's order and with its members ({"kind": "bridgeCall", "ms": ..,
//   ...}). The simulator waits while the reader does not read.
//
// --dialog-answers FD | INFD:OUTFD: each host dialog, when it opens, as a
//   request line
//     {"id": 1, "dialog": "save", "title": .., "folder": .., "fileName": ..}
//   and the simulator waits (--dialog-timeout) for the answer line with the
//   same id: a dialogs-file answer plus the id
//     {"id": 1, "confirm": "C:/Out/a.jpeg"}   {"id": 1, "cancel": true}
//   or {"id": 1, "fallback": true} to leave it to the dialogs file and the
//   automatic policy. Every request gets exactly one closing line
//     {"id": 1, "outcome": "answered"|"fallback"|"timeout"|"refused"|"closed",
//      "answer": {what the dialog handed the plug-in}, "refused": "why"}
//   Lines with another id (late answers to a dialog that timed out) are
//   skipped; a line that is not such an answer is refused and the dialog
//   takes the fallback.

#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace hostsim {

// The descriptor or file named by an option: all digits is a descriptor the
// caller passed in; anything else a file (a FIFO too) created or truncated.
// Answers the descriptor, or why it cannot be used.
struct OpenedLine {
    int fd = -1;
    std::string error;
};
OpenedLine OpenLineTarget(const std::string& fdOrPath);

// Writes whole lines; after the first failed write (the reader went away)
// it warns once and writes nothing more, so a dead test never stops the
// session.
class LineWriter {
public:
    explicit LineWriter(int fd) : fd_(fd) {}
    void Write(const nlohmann::json& line);
    bool Broken() const { return broken_; }

private:
    int fd_;
    bool broken_ = false;
};

class RecordStream {
public:
    explicit RecordStream(int fd) : writer_(fd) {}
    void Write(const nlohmann::json& record) { writer_.Write(record); }

private:
    LineWriter writer_;
};

// What came back for one dialog request.
struct LiveReply {
    long id = 0;
    std::string outcome;                   // "answered", "fallback", "timeout", "refused", "closed"
    std::optional<nlohmann::json> answer;  // the answer object without its id, when "answered"
    std::string refused;                   // why, when "refused"
};

class LiveDialogs {
public:
    // `in` and `out` may be the same descriptor (a socket).
    LiveDialogs(int in, int out, std::chrono::milliseconds timeout) : in_(in), writer_(out), timeout_(timeout) {}

    // Writes the request (the dialog record's fields without its answer) and
    // waits for the answer line.
    LiveReply Ask(nlohmann::json request);
    // The closing line of a request: what became of it.
    void Close(const LiveReply& reply, const nlohmann::json& answer);

private:
    std::optional<std::string> ReadLine(std::chrono::steady_clock::time_point until);

    int in_;
    LineWriter writer_;
    std::chrono::milliseconds timeout_;
    long next_ = 1;
    std::string pending_;  // bytes read after the last whole line
    bool closed_ = false;  // the test closed its end
};

inline constexpr double kDefaultDialogTimeoutSeconds = 10;

}  // namespace hostsim
