// The simulator's live lines to a test, without a browser: the record stream
// as the transcript logs it, and a dialog answered over a socket by a test
// on the other end, with the dialogs file as the fallback.

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "../core/TempFolder.h"
#include "hosts/HostMode.h"
#include "session/LiveChannel.h"

namespace hostsim {
namespace {

struct SocketPair {
    int simulator = -1, test = -1;
    SocketPair() {
        int ends[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        simulator = ends[0];
        test = ends[1];
    }
    ~SocketPair() {
        if (simulator >= 0) close(simulator);
        if (test >= 0) close(test);
    }
};

// All lines readable on `fd` until its other end closes.
std::vector<nlohmann::json> ReadLines(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    std::vector<nlohmann::json> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

std::string ReadOneLine(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

TEST(RecordStream, CarriesEveryRecordWholeAndInTheTranscriptsOrder) {
    SocketPair pair;
    RecordStream stream(pair.simulator);
    Transcript transcript;
    transcript.Log("loadAddress", {{"address", "http://localhost:8080/"}});
    transcript.StreamTo(&stream);  // what came before goes at once
    const std::size_t script = transcript.LogHeld("script");
    transcript.Log("console", {{"level", "log"}, {"text", "while the script ran"}});
    transcript.Amend(script, "length", 12);
    transcript.Release(script);
    transcript.Log("bridgeCall", {{"name", "getPreviewImage"}});
    shutdown(pair.simulator, SHUT_WR);

    const std::vector<nlohmann::json> lines = ReadLines(pair.test);
    ASSERT_EQ(lines.size(), 4u);
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], transcript.Data()["log"][i]) << i;
    EXPECT_EQ(lines[1]["length"], 12);  // the held record went out completed
}

TEST(RecordStream, AReaderThatGoesAwayStopsTheStreamNotTheSession) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);  // the test died
    OpenedLine opened = OpenLineTarget(std::to_string(ends[1]));  // also ignores SIGPIPE
    ASSERT_EQ(opened.fd, ends[1]) << opened.error;
    RecordStream stream(opened.fd);
    Transcript transcript;
    transcript.StreamTo(&stream);
    for (int i = 0; i < 3; ++i) transcript.Log("console", {{"text", std::to_string(i)}});
    EXPECT_EQ(transcript.Data()["log"].size(), 3u);
    close(ends[1]);
}

TEST(RecordStream, ItsTargetIsCheckedBeforeTheSession) {
    const struct {
        std::string target;
        std::string error;
    } rows[] = {
        {"1", "descriptor 1 is standard input, output or error"},
        {"987", "descriptor 987 is not open"},
        {"99999999999", "descriptor 99999999999 is out of range"},
        {"/nonexistent-folder/records.jsonl", "/nonexistent-folder/records.jsonl: No such file or directory"},
    };
    for (const auto& row : rows) {
        OpenedLine opened = OpenLineTarget(row.target);
        EXPECT_EQ(opened.fd, -1) << row.target;
        EXPECT_EQ(opened.error, row.error);
    }
}

// Sends what the simulator reads; stops when it has read nothing for a
// while (it gave up on an endless line).
void SendWhileRead(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t sent = send(fd, text.data() + done, text.size() - done, MSG_DONTWAIT);
        if (sent > 0) {
            done += static_cast<std::size_t>(sent);
            continue;
        }
        pollfd writable{fd, POLLOUT, 0};
        if (poll(&writable, 1, 300) <= 0) return;
    }
}

// One save dialog asked live; the test's side sends `lines` after reading
// the request (or closes its end when `hangUp`).
struct LiveRun {
    nlohmann::json request, closing, record;
    DialogChoice choice;
    DialogChoice nextFromFile;
};

LiveRun AskSave(const std::vector<std::string>& lines, bool hangUp = false,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) {
    SocketPair pair;
    // A save dialog confirms only into a folder that exists.
    tavro::testing::TempFolder root;
    std::filesystem::create_directories(root.path() / "Out");
    const simhost::SimulatedDrive drive(root.path());
    DialogPolicy policy = DialogPolicy::FromJson({{"save", {{{"confirm", "C:/Out/from-file.jpeg"}}}}});
    Transcript transcript;
    LiveDialogs live(pair.simulator, pair.simulator, timeout);
    HostSetting setting;
    setting.dialogs = &policy;
    setting.transcript = &transcript;
    setting.liveDialogs = &live;
    LiveRun run;
    std::thread test([&] {
        run.request = nlohmann::json::parse(ReadOneLine(pair.test));
        for (const std::string& line : lines) SendWhileRead(pair.test, line);
        if (hangUp) {
            shutdown(pair.test, SHUT_WR);
        }
        const std::string closing = ReadOneLine(pair.test);
        run.closing = closing.empty() ? nlohmann::json() : nlohmann::json::parse(closing);
    });
    run.choice = AnswerDialog(setting, drive, DialogKind::kSave, std::string("Save Rendering"), std::string("C:\\Out"),
                              std::string("a.jpeg"), "C:\\Out\\a.jpeg");
    test.join();
    run.record = transcript.Data()["log"][0];
    run.nextFromFile = policy.Next(DialogKind::kSave, "C:\\Out\\b.jpeg");
    return run;
}

TEST(LiveDialogs, TheRequestNamesTheDialogAsItsRecordDoes) {
    LiveRun run = AskSave({"{\"id\": 1, \"cancel\": true}\n"});
    EXPECT_EQ(run.request, (nlohmann::json{{"id", 1}, {"dialog", "save"}, {"title", "Save Rendering"},
                                           {"folder", "C:\\Out"}, {"fileName", "a.jpeg"}}));
}

TEST(LiveDialogs, AnAnswerIsTakenCheckedOrLeftToTheDialogsFile) {
    const nlohmann::json fromFile = {{"confirm", "C:\\Out\\from-file.jpeg"}};
    // The file's own entry, before the host's form, and the automatic answer after it.
    const nlohmann::json fileEntry = {{"confirm", "C:/Out/from-file.jpeg"}};
    const nlohmann::json automatic = {{"confirm", "C:\\Out\\b.jpeg"}, {"automatic", true}};
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::string outcome;
        nlohmann::json answer;    // what the dialog handed the plug-in
        std::string refused;
        nlohmann::json fileNext;  // what the dialogs file answers next
    } rows[] = {
        // Taken, and the dialogs file keeps its answer for a later dialog.
        {"confirm", {"{\"id\": 1, \"confirm\": \"C:/Out/live.jpeg\"}\n"}, "answered",
         {{"confirm", "C:\\Out\\live.jpeg"}}, "", fileEntry},
        {"cancel", {"{\"id\": 1, \"cancel\": true}\n"}, "answered", {{"cancel", true}}, "", fileEntry},
        // A real save dialog cannot confirm into a missing folder: a cancel that says why.
        {"into a missing folder", {"{\"id\": 1, \"confirm\": \"C:/Gone/a.jpeg\"}\n"}, "answered",
         {{"cancel", true},
          {"refused", "the live answer to save dialog 1 saves \"C:/Gone/a.jpeg\" into the folder \"C:/Gone\", which does "
                      "not exist on the simulated drive: a save dialog cannot confirm a file there (create the folder "
                      "first, for example with a folder answer, which creates its folder)"}},
         "", fileEntry},
        {"fail in two writes", {"{\"id\": 1, \"fa", "il\": true}\r\n"}, "answered", {{"fail", true}}, "", fileEntry},
        // A late answer to an earlier dialog is skipped.
        {"late line first", {"{\"id\": 7, \"cancel\": true}\n{\"id\": 1, \"empty\": true}\n"}, "answered",
         {{"empty", true}}, "", fileEntry},
        // Left to the file, which gives its answer.
        {"fallback", {"{\"id\": 1, \"fallback\": true}\n"}, "fallback", fromFile, "", automatic},
        // Refused as the dialogs file's answers are; the fallback answers.
        {"not on the drive", {"{\"id\": 1, \"confirm\": \"Out/a.jpeg\"}\n"}, "refused", fromFile,
         "live answer to save dialog 1: confirm names places under C:/ or C:\\ (the simulated drive), not \"Out/a.jpeg\"",
         automatic},
        {"two paths for a save", {"{\"id\": 1, \"confirm\": [\"C:/a.jpeg\", \"C:/b.jpeg\"]}\n"}, "refused", fromFile,
         "live answer to save dialog 1: confirm takes one path text", automatic},
        {"unknown answer", {"{\"id\": 1, \"accept\": true}\n"}, "refused", fromFile,
         "live answer to save dialog 1: unknown answer {\"accept\":true}", automatic},
        {"not JSON", {"confirm C:/a.jpeg\n"}, "refused", fromFile,
         "an answer line is one JSON object with the dialog's id", automatic},
        {"no id", {"{\"cancel\": true}\n"}, "refused", fromFile, "the answer line has no id", automatic},
        {"endless line", {std::string(1 << 21, ' ')}, "refused", fromFile,
         "an answer line is one JSON object with the dialog's id", automatic},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LiveRun run = AskSave(row.lines);
        EXPECT_EQ(run.closing["id"], 1);
        EXPECT_EQ(run.closing["outcome"], row.outcome);
        EXPECT_EQ(run.closing["answer"], row.answer);
        EXPECT_EQ(run.closing.value("refused", std::string()), row.refused);
        EXPECT_EQ(run.record["answer"], row.answer);
        EXPECT_EQ(run.record["live"], row.outcome);
        EXPECT_EQ(run.record.value("refused", std::string()), row.refused);
        EXPECT_EQ(run.nextFromFile.ToJson(), row.fileNext);
    }
}

TEST(LiveDialogs, SilenceOrAClosedEndTakesTheFallback) {
    const nlohmann::json fromFile = {{"confirm", "C:\\Out\\from-file.jpeg"}};
    LiveRun silent = AskSave({}, false, std::chrono::milliseconds(200));
    EXPECT_EQ(silent.record["live"], "timeout");
    EXPECT_EQ(silent.record["answer"], fromFile);
    EXPECT_EQ(silent.closing["outcome"], "timeout");

    LiveRun gone = AskSave({}, true);
    EXPECT_EQ(gone.record["live"], "closed");
    EXPECT_EQ(gone.record["answer"], fromFile);
}

}  // namespace
}  // namespace hostsim
