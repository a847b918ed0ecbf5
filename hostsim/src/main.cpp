// tavro-hostsim: the real built plug-ins in the simulated Vectorworks and
// Archicad, with their palette page in a real headless Chromium.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include <unistd.h>

#include "session/HostMemory.h"
#include "session/LiveChannel.h"
#include "session/OutputFiles.h"
#include "session/Session.h"
#include "session/StopSignals.h"
#include "hosts/SimulatedDrawing.h"
#include "session/TemporaryFolder.h"

namespace {

constexpr const char* kUsage = R"(Usage: tavro-hostsim vectorworks|archicad [options]

Loads the built plug-in through its real entry points in the host's order,
opens its palette through the menu command and shows the palette's page in
Debian's headless Chromium (DevTools over a pipe, no network port). Every
bridge call is handed to the plug-in on one thread, one at a time. The page
ends the session by writing the console message
  hostsim:done {"ok": true, ...}
and the simulator exits 0 exactly when "ok" is true.

The development marker C:/tavro-dev-environment is created on the simulated
drive, so the palette loads the development address http://localhost:8080.
The simulator serves the page folder there: over HTTP on 127.0.0.1:8080, or,
when that port is taken, by answering the page's requests itself through the
DevTools protocol's request interception.

Options:
  --plugin PATH        the plug-in library (default: the one beside this program,
                       as the build and the package lay them out)
  --root DIR           the simulated drive C: (default: a new temporary folder,
                       removed after the session)
  --keep-root          keep the temporary drive and print where it is
  --page-dir DIR|FILE  serve this folder instead of the demo page (demo/ beside
                       this program); a file is served from its folder and
                       opened at the address
  --no-serve           serve nothing: a development server already runs on 8080
  --intercept          always answer through request interception
  --serve-dotfiles     also serve dot-files and dot-folders (.env, .git/), which
                       are refused (403) without it; the server answers only the
                       names localhost and 127.0.0.1 with its port, and a
                       malformed path (a bad %-escape, a NUL) gets 400
  --no-marker          do not create the development marker (the palette then
                       loads the production address, which needs a network)
  --dialogs FILE       dialog answers, per kind in the order the dialogs appear:
                         {"folder": [{"confirm": "C:/Out"}, {"empty": true}],
                          "save": [{"confirm": "C:/Out/a.jpeg"}, {"cancel": true}],
                          "open": [{"confirm": ["C:/R/a.jpeg", "C:/R/b.jpeg"]}]}
                       each answer is one of
                         {"confirm": PLACE}  picks it (open: one or a list)
                         {"cancel": true}    closes the dialog unanswered
                         {"empty": true}     confirms with nothing selected
                         {"fail": true}      the dialog itself fails
                       every confirmed place is under C:/ or C:\ (a bad file
                       exits 64); a folder answer creates its folder, while a
                       saved file's folder must exist when its dialog opens, as
                       in a real save dialog (otherwise the plug-in sees a
                       cancel and the session ends with 64, saying why); when
                       a list runs out: save confirms its preselected file,
                       folder picks C:/Renderings, open cancels
  --records FD|PATH    also write every transcript record as it is logged, one
                       JSON object per line, in the transcript's order: to
                       descriptor FD (passed open by the caller) or to the file
                       PATH (a FIFO too); the simulator waits while the
                       reader does not read, and stops writing if it goes away
  --dialog-answers FD|INFD:OUTFD
                       answer the host's dialogs live as they open: the
                       simulator writes a request line on FD (or OUTFD)
                         {"id": 1, "dialog": "save", "title": "...",
                          "folder": "C:\...", "fileName": "a.jpeg"}
                       and waits for the answer line with that id on FD (or
                       INFD): a --dialogs answer plus the id,
                         {"id": 1, "confirm": "C:/Out/a.jpeg"}, {"id": 1,
                          "cancel": true}, {"id": 1, "empty": true},
                          {"id": 1, "fail": true}
                       or {"id": 1, "fallback": true} for the --dialogs file's
                       answer (or the automatic one). An answer is checked as
                       the --dialogs file's are; a bad one is refused and the
                       fallback taken. Each request gets one closing line:
                         {"id": 1, "outcome": "answered", "answer": {...}}
                       (outcome answered, fallback, timeout, refused with
                       "refused": "why", or closed), and the dialog's record
                       says it ("live"). A live answer takes no --dialogs entry.
  --dialog-timeout SECONDS
                       how long a live dialog waits for its answer before the
                       fallback (default 10)
  --transcript FILE    write a JSON record of the session (its schema:
                       transcript.schema.json beside the simulator's sources)
  --screenshot FILE    write a PNG of the palette page at the palette's size
                       when the session ends, however it ends (done, timeout,
                       page error, signal)
  --record-bridge FILE write every bridge call with the whole scripts the
                       plug-in ran for it, the host's records (dialogs,
                       reports, files) and the page's answer, in order, as
                       JSON (what @tavro/host-bridge/mock replays)
                       (these FILEs are native paths of this machine; one
                       beginning with C: could mean the simulated drive and
                       is refused: exit 64)
  --palette WxH        the palette's size instead of the one the plug-in asks
                       (each from 1 to 20000 pixels)
  --offline            the page reaches no host but localhost (as on a machine
                       without a network); without it, also the production
                       host. Chromium itself reaches no host either way.
  --allow-host HOST    let the page reach this host too (repeatable)
  --remote-debugging-port PORT
                       also open a DevTools endpoint on 127.0.0.1:PORT (0: any
                       free port) for a test framework such as Playwright
                       (connectOverCDP); only its address with the token, printed
                       once, lets in:
                         tavro-hostsim: devtools ws://127.0.0.1:PORT/devtools/browser/TOKEN
                         tavro-hostsim: page http://localhost:8080/ in target TARGETID
                       and leaves loading that page to the client, so that its
                       routes and init scripts are in place first; the bridge,
                       the dialogs and the transcript work as usual. The
                       browser's one tab is the palette's, that target: a page
                       in a tab of its own would have no bridge
  --console            print the page's console lines as they come:
                         tavro-hostsim: console.log: TEXT
  --timeout SECONDS    give up without "hostsim:done" after this long (default 60)
  --interactive        a visible Chromium window (needs a display); the session
                       goes on until the window is closed; the screenshot is
                       taken once the page has its bridge, and again at the end
                       while the window is open
  --chromium PATH      the browser (default: $TAVRO_CHROMIUM, then chromium on PATH)
  --view WxH           size of the simulated drawing the view export pictures
                       (default 640x400)
  --view-noise         picture random pixels instead (for size measurements)
  --view-changing      every export is another picture of the same size, as
                       when the user moves the camera between previews (the
                       transcript says "viewChanging" and numbers each
                       viewExport's "picture"); Archicad's conversion then
                       encodes only the rows from the first that differs
                       from the picture it converted last, and marks such a
                       conversion "resumedAtRow")
  --picture-cache      Archicad's picture conversion answers the unchanged
                       view's TIFF with the PNG it made of it before instead
                       of converting it again (for benchmarks; the transcript
                       says "pictureCache" and marks each conversion
                       "fromCache"). Without it every picture is converted.
                       Vectorworks converts no pictures.
  --help               this text

The simulated drive C: is the root folder: the hosts name every place on it
in its Windows form (C:\Users\designer\...), so the page sees what it
would see on Windows (renderDirectory "C:/Users/..."). The plug-ins' own file
calls on C:\ paths reach the root too; the simulator's own files (options
above) are never mapped. Opening the default browser and the
shell's open action are recorded in the transcript, never launched. Page
requests that fail or answer 4xx/5xx are printed as warnings and recorded.

Exit codes:
  0    the page ended the session with "ok": true (or, with --interactive,
       the window was closed)
  1    the page ended the session with "ok": false (its reason is printed)
  2    the session failed: a page error, --timeout, the browser or the
       plug-in failed
  64   bad arguments or input files (such as the --dialogs file)
  73   the transcript, screenshot or bridge recording cannot be written
  128+N  ended by signal N (139: the plug-in crashed); SIGINT, SIGTERM and
       SIGHUP first write the screenshot and the transcript (a second
       one ends the simulator at once)
)";

// The demo page and the default plug-ins lie at these places relative to the
// executable's own folder, in the build tree and in the unpacked package.
std::filesystem::path BesideExecutable(const std::string& relative) {
    // An empty relative path gives an empty result instead of the program's own folder.
    if (relative.empty()) return {};
    std::error_code error;
    // The link names the real binary, so starting the program through a symbolic link elsewhere
    // still finds its neighbours. With the program in /opt/sim/bin, "../demo" becomes
    // /opt/sim/bin/../demo and then /opt/sim/demo. If the link cannot be read, self is empty and
    // the result stays relative to the working directory.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (self.parent_path() / relative).lexically_normal();
}

// Only prints and hands back the exit code; it does not end the program. Callers in main have to
// return its result, or parsing would go on after the message.
int UsageError(const std::string& text) {
    std::cerr << "tavro-hostsim: " << text << "\n(see tavro-hostsim --help)\n";
    return hostsim::kExitUsage;
}

// Only the plug-ins' own file calls reach the simulated drive: a file of the
// simulator named "C:..." would be a native relative name that looks like a
// place on the drive, and land where nobody looks.
bool LooksLikeDriveC(const std::string& text) {
    // The size test guards the two index reads. "C:/out.json" and "c:out.json" match, while
    // "/tmp/C:/out.json" does not, because only the start of the text counts.
    return text.size() >= 2 && (text[0] == 'C' || text[0] == 'c') && text[1] == ':';
}


}  // namespace

// Works in stages: read the arguments, fill in defaults that depend on them, check the input and
// output files, prepare the simulated drive, run the session. The temporary drive is made only
// after the checks, so a bad argument or an unwritable output leaves no temporary drive behind.
int main(int argc, char** argv) {
    hostsim::ArrangeHostMemory(argv);
    hostsim::SessionOptions options;
    options.pageFolder = BesideExecutable(TAVRO_HOSTSIM_DEMO_DIR);
    // Gathered apart from the options and copied in after the loop, so the view flags can come in
    // any order.
    hostsim::DrawingSetting view;
    bool rootGiven = false;
    bool keepRoot = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Reads the value after an option and steps i past it, so the loop does not take the value
        // for an option of its own. At the end of the list it returns false and leaves i alone;
        // the && in the branch then fails and the chain falls through to the last else, which
        // reports the option as incomplete. It must stay on the right of the name comparison, or
        // it would consume arguments for options that do not match.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        std::string text;
        if (argument == "--help" || argument == "-h") {
            // Ends at once, so later arguments are not looked at; an error in an earlier one has
            // already been reported by then.
            std::cout << kUsage;
            return 0;
        } else if (argument == "vectorworks" || argument == "archicad") {
            // The host name may stand anywhere among the options, and the last one given wins.
            options.mode = argument;
        } else if (argument == "--plugin" && value(text)) {
            options.pluginPath = text;
        } else if (argument == "--root" && value(text)) {
            options.root = text;
            rootGiven = true;
        } else if (argument == "--keep-root") {
            keepRoot = true;
        } else if (argument == "--palette" && value(text)) {
            // Borrows the view's size parser for its format and its limits; the other fields of
            // the returned setting are ignored, and the drawing's own size is not touched.
            std::optional<hostsim::DrawingSetting> size = hostsim::ParseViewSize(text);
            if (!size) return UsageError("--palette takes WIDTHxHEIGHT, each from 1 to 20000, for example 450x600");
            options.paletteSize = std::make_pair(size->width, size->height);
        } else if (argument == "--allow-host" && value(text)) {
            // A comma or a space means several names in one value. Each further host needs the
            // option again, which adds to the list instead of replacing it.
            if (text.empty() || text.find_first_of(", ") != std::string::npos) {
                return UsageError("--allow-host takes one host name");
            }
            options.allowedHosts.push_back(text);
        } else if (argument == "--page-dir" && value(text)) {
            options.pageFolder = text;
        } else if (argument == "--no-serve") {
            // Shares one field with --intercept, so of the two the later one on the command line
            // decides.
            options.serving = hostsim::Serving::kNone;
        } else if (argument == "--intercept") {
            options.serving = hostsim::Serving::kIntercept;
        } else if (argument == "--no-marker") {
            options.createMarker = false;
        } else if (argument == "--dialogs" && value(text)) {
            options.dialogsFile = text;
        } else if (argument == "--records" && value(text)) {
            // The drive check comes before the target is opened, so a text such as
            // C:/records.jsonl is refused before any native file of that name can be touched.
            if (LooksLikeDriveC(text)) return UsageError("--records takes a descriptor or a native path, not " + text);
            hostsim::OpenedLine opened = hostsim::OpenLineTarget(text);
            // A negative descriptor marks a failure, with the reason in error. The target is
            // opened during parsing, so a bad one ends the run with the usage code before a
            // session starts.
            if (opened.fd < 0) return UsageError("--records: " + opened.error);
            options.recordsFd = opened.fd;
        } else if (argument == "--dialog-answers" && value(text)) {
            // Without a colon find gives npos, substr then takes the whole text, and both
            // directions share one descriptor: "5" reads and writes on 5. "3:4" reads on 3 and
            // writes on 4. "3:4:5" leaves "4:5" as the output part, which the digit test refuses.
            const std::size_t colon = text.find(':');
            const std::string in = text.substr(0, colon);
            const std::string out = colon == std::string::npos ? in : text.substr(colon + 1);
            // Only digits pass. That keeps out paths, which --records accepts but this option does
            // not, and also signs and blanks that stoi would take.
            auto descriptor = [](const std::string& part) {
                return !part.empty() && part.find_first_not_of("0123456789") == std::string::npos;
            };
            if (!descriptor(in) || !descriptor(out)) {
                return UsageError("--dialog-answers takes a descriptor (a socket) or INFD:OUTFD (two pipes)");
            }
            // Only the error matters here; the descriptor numbers that are kept come from the text
            // itself, after both parts have passed.
            for (const std::string& part : {in, out}) {
                hostsim::OpenedLine opened = hostsim::OpenLineTarget(part);
                if (opened.fd < 0) return UsageError("--dialog-answers: " + opened.error);
            }
            options.dialogInFd = std::stoi(in);
            options.dialogOutFd = std::stoi(out);
        } else if (argument == "--dialog-timeout" && value(text)) {
            char* end = nullptr;
            options.dialogTimeoutSeconds = std::strtod(text.c_str(), &end);
            // With no number at the start strtod leaves end at the beginning; with leftovers it
            // stops before the terminator, as at the "s" of "10s". Both are refused. The range is
            // written as a negated "inside" test because NaN fails every comparison and would slip
            // through a test for "outside".
            if (end == text.c_str() || *end != '\0' ||
                !(options.dialogTimeoutSeconds >= 0.1 && options.dialogTimeoutSeconds <= 3600)) {
                return UsageError("--dialog-timeout takes a number of seconds from 0.1 to 3600");
            }
        } else if (argument == "--transcript" && value(text)) {
            options.transcriptFile = text;
        } else if (argument == "--record-bridge" && value(text)) {
            options.bridgeRecordingFile = text;
        } else if (argument == "--screenshot" && value(text)) {
            options.screenshotFile = text;
        } else if (argument == "--timeout" && value(text)) {
            char* end = nullptr;
            // The number may have any form strtod reads: "90" and "1.5e2" are accepted as 90 and
            // 150 seconds, while "90s" and "0.5" are refused.
            options.timeoutSeconds = std::strtod(text.c_str(), &end);
            // NaN fails both comparisons; the range keeps the deadline arithmetic in bounds.
            if (end == text.c_str() || *end != '\0' || !(options.timeoutSeconds >= 1 && options.timeoutSeconds <= 86400)) {
                return UsageError("--timeout takes a number of seconds from 1 to 86400");
            }
        } else if (argument == "--offline") {
            options.offline = true;
        } else if (argument == "--serve-dotfiles") {
            options.serveDotfiles = true;
        } else if (argument == "--remote-debugging-port" && value(text)) {
            char* end = nullptr;
            const long port = std::strtol(text.c_str(), &end, 10);
            // Base 10 makes "0x50" stop at the x and be refused. A number too large for long comes
            // back as the largest long, which the upper limit catches. 0 is allowed on purpose, as
            // it asks for any free port.
            if (end == text.c_str() || *end != '\0' || port < 0 || port > 65535) {
                return UsageError("--remote-debugging-port takes a port number from 0 to 65535");
            }
            options.debuggingPort = static_cast<int>(port);
        } else if (argument == "--console") {
            options.console = true;
        } else if (argument == "--interactive") {
            options.interactive = true;
        } else if (argument == "--chromium" && value(text)) {
            options.chromium = text;
        } else if (argument == "--view" && value(text)) {
            std::optional<hostsim::DrawingSetting> size = hostsim::ParseViewSize(text);
            if (!size) return UsageError("--view takes WIDTHxHEIGHT, for example 640x400");
            // Copies the two sizes only. Assigning the whole parsed setting would reset noise,
            // changing and pictureCache when their flags stand before --view.
            view.width = size->width;
            view.height = size->height;
        } else if (argument == "--view-noise") {
            view.noise = true;
        } else if (argument == "--view-changing") {
            view.changing = true;
        } else if (argument == "--picture-cache") {
            view.pictureCache = true;
        } else {
            // Reached by unknown names and also by known options whose value is missing, since
            // value() returned false for them; hence the wording "unknown or incomplete".
            return UsageError("unknown or incomplete argument " + argument);
        }
    }
    if (options.mode.empty()) return UsageError("name the host: vectorworks or archicad");
    options.view = view;
    // The default library depends on the host, which may be named after any option, so it can only
    // be chosen once the loop is done. A path given with --plugin is left as it is.
    if (options.pluginPath.empty()) {
        options.pluginPath =
            BesideExecutable(options.mode == "archicad" ? TAVRO_HOSTSIM_ARCHICAD_PLUGIN : TAVRO_HOSTSIM_VECTORWORKS_PLUGIN)
                .string();
    }
    // Asks for read permission and not just existence, so a library the user may not read stops
    // here too, with the usage code, and not later in the session.
    if (access(options.pluginPath.c_str(), R_OK) != 0) {
        return UsageError("the plug-in " + options.pluginPath + " does not exist (build it first, or give --plugin)");
    }
    // A file is split into the folder to serve and the page to open: /work/ui/test.html gives the
    // folder /work/ui and the start file test.html. The name has to be taken first, because the
    // next line overwrites the path. Making the path absolute before asking for its parent matters
    // for a bare "test.html", whose parent path would otherwise be empty.
    if (std::filesystem::is_regular_file(options.pageFolder)) {
        options.startFile = options.pageFolder.filename().string();
        options.pageFolder = std::filesystem::absolute(options.pageFolder).parent_path();
    } else if (!std::filesystem::is_directory(options.pageFolder)) {
        return UsageError("the page folder " + options.pageFolder.string() + " does not exist");
    }
    if (options.dialogsFile) {
        // Read after the loop, so with several --dialogs options only the last file is opened. An
        // error in the file becomes the usage exit code; any other exception is not caught here.
        try {
            options.dialogs = hostsim::DialogPolicy::FromFile(*options.dialogsFile);
        } catch (const hostsim::DialogFileError& error) {
            return UsageError(error.what());
        }
    }
    // The pair's deduction turns the literals, which differ in length, into plain const char
    // pointers. All three pairs then have the same type, which the braced list in the loop
    // requires. A file option that was not given is an empty optional and is passed over.
    for (const auto& [flag, file] : {std::pair{"--transcript", options.transcriptFile},
                                     std::pair{"--screenshot", options.screenshotFile},
                                     std::pair{"--record-bridge", options.bridgeRecordingFile}}) {
        if (file && LooksLikeDriveC(file->string())) {
            return UsageError(std::string(flag) + " " + file->string() +
                              " is ambiguous: the simulator's own files take a native path, not one on the "
                              "simulated drive C: (for a file there, give its place under --root)");
        }
    }
    // A separate loop, so all three names have passed the drive check before any of the files is
    // tried for writing. Trying them now keeps a long session from ending with nowhere to put its
    // results. A failure here has its own exit code, as the arguments themselves are well formed.
    for (const auto& [flag, file] : {std::pair{"--transcript", options.transcriptFile},
                                     std::pair{"--screenshot", options.screenshotFile},
                                     std::pair{"--record-bridge", options.bridgeRecordingFile}}) {
        if (!file) continue;
        if (auto error = hostsim::CheckWritable(*file)) {
            std::cerr << "tavro-hostsim: " << flag << " " << file->string() << " cannot be written: " << *error << "\n";
            return hostsim::kExitCannotWrite;
        }
    }
    // Either an X11 or a Wayland display will do. With neither variable set the run goes on
    // headless after a warning, so asking for a window on a machine without a display is not an
    // error.
    if (options.interactive && std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        std::cerr << "tavro-hostsim: no display for --interactive; running headless instead\n";
        options.interactive = false;
    }
    // Declared outside the block so that it lives until main returns, past the end of the session.
    // It stays empty with --root, so a folder the user named is not held for removal.
    std::optional<hostsim::TemporaryFolder> temporaryRoot;
    if (!rootGiven) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavro-hostsim-root-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, which is why it needs a writable string;
        // afterwards pattern holds the name of the folder it created. A fixed name would make two
        // simulators running at once share a drive.
        if (mkdtemp(pattern.data()) == nullptr) return UsageError("cannot create a temporary root folder");
        options.root = pattern;
        // Handed to the holder right after its creation, so later returns from main also pass
        // through the holder's destructor.
        temporaryRoot.emplace().Hold(options.root);
        if (keepRoot) temporaryRoot->Keep();
    }
    std::error_code error;
    // Creates a --root folder that does not exist yet, with its parents; a fresh temporary one is
    // already there. The error code form is used so that a failure does not throw.
    std::filesystem::create_directories(options.root, error);
    // From here on the drive's place no longer depends on the working directory, and the line
    // printed below shows it in full.
    options.root = std::filesystem::absolute(options.root);
    // endl flushes, so a reader on a pipe sees where the drive is while the session is still
    // running.
    std::cout << "tavro-hostsim: " << options.mode << ", simulated drive C: is " << options.root.string() << std::endl;
    int code = hostsim::RunSession(options);
    if (code == 0) std::cout << "tavro-hostsim: " << options.mode << " session passed" << std::endl;
    // Printed only for a temporary drive: a folder given with --root is already known to the user,
    // and --keep-root changes nothing about it.
    if (!rootGiven && keepRoot) {
        std::cout << "tavro-hostsim: the simulated drive is kept in " << options.root.string() << std::endl;
    }
    // Both conditions count: SIGINT is 2, so this is taken only when the session returned 130. If
    // a signal arrived but the session ended with another code, that code is returned as usual.
    if (const int signal = hostsim::StopSignal(); signal != 0 && code == 128 + signal) {
        // Released by hand, because a process ended by a signal does not run the destructors of
        // main's locals and the temporary drive would stay on disk. A drive marked with Keep()
        // passes through the same step.
        temporaryRoot.reset();
        hostsim::EndByStopSignal();
    }
    return code;
}
