// --interactive on a real X display (Xvfb): a visible Chromium window whose
// page area is the palette's size, a screenshot of it, the page reloaded
// when a file of its folder changes, and the session ending when a person
// closes the window (the window manager's WM_DELETE_WINDOW message).

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SimulatorRun.h"

// After GoogleTest: Xlib's macros (None, Bool) would rename its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace hostsim::testing {
namespace {

using ::testing::HasSubstr;

// An X server of the test's own, on a display number it picks itself.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            int devNull = open("/dev/null", O_RDWR);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        char number[16] = {};
        ssize_t got = read(ready[0], number, sizeof number - 1);
        close(ready[0]);
        if (got > 0) name_ = ":" + std::string(number, number + got - (number[got - 1] == '\n' ? 1 : 0));
        if (!name_.empty()) display_ = XOpenDisplay(name_.c_str());
    }
    ~VirtualDisplay() {
        if (display_ != nullptr) XCloseDisplay(display_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Name() const { return name_; }
    Display* X() const { return display_; }

    // The visible top-level window whose title holds the text; 0 when none.
    Window FindWindow(const std::string& title) const {
        Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return 0;
        for (unsigned i = 0; i < count && found == 0; ++i) {
            XWindowAttributes attributes;
            XTextProperty name{};
            // Chromium names its windows in UTF-8, which XFetchName refuses.
            if (XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable &&
                XGetWMName(display_, children[i], &name) && name.value != nullptr) {
                const std::string text(reinterpret_cast<const char*>(name.value), name.nitems);
                if (text.find(title) != std::string::npos) found = children[i];
            }
            if (name.value != nullptr) XFree(name.value);
        }
        if (children != nullptr) XFree(children);
        return found;
    }

    // The width and height of the region of the window showing this colour.
    std::pair<int, int> AreaOf(Window window, unsigned long rgb) const {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes)) return {0, 0};
        XImage* image = XGetImage(display_, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (image == nullptr) return {0, 0};
        int left = attributes.width, top = attributes.height, right = -1, bottom = -1;
        for (int y = 0; y < attributes.height; ++y) {
            for (int x = 0; x < attributes.width; ++x) {
                if ((XGetPixel(image, x, y) & 0xffffff) != rgb) continue;
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
        XDestroyImage(image);
        return right < 0 ? std::pair{0, 0} : std::pair{right - left + 1, bottom - top + 1};
    }

    // What a window manager sends when a person clicks the window's close box.
    void AskToClose(Window window) const {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
    }

private:
    pid_t pid_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};

template <typename Predicate>
bool Eventually(Predicate predicate) {
    for (int wait = 0; wait < 300; ++wait) {
        if (predicate()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// A page of one colour that keeps the browser busy (a console message every
// few milliseconds), as a page polling its server does.
std::string Coloured(const char* colour) {
    return std::string("<!doctype html><body style=\"margin:0;background:") + colour +
           "\"><script>setInterval(() => console.log('tick'), 20);"
           "addEventListener('load', () => console.log('hostsim:done ' + JSON.stringify("
           "{ok: true, width: innerWidth, height: innerHeight})))</script></body>";
}

TEST(InteractiveSession, AVisibleWindowOfThePaletteSizeReloadsAndEndsWhenClosed) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
    VirtualDisplay display;
    ASSERT_NE(display.X(), nullptr) << "Xvfb did not start";
    Workspace workspace;
    workspace.environment = {{"DISPLAY", display.Name()}};
    const std::filesystem::path page = workspace.Page(Coloured("#ff00ff"));
    const std::filesystem::path shot = workspace.Folder() / "palette.png";
    int pid = workspace.Start("archicad", {"--page-dir", page.string(), "--interactive", "--palette", "420x320",
                                           "--screenshot", shot.string()});

    Window window = 0;
    ASSERT_TRUE(Eventually([&] { return (window = display.FindWindow("localhost:8080")) != 0; }))
        << "no Chromium window appeared: " << [&] {
               std::ifstream output(workspace.Folder() / "output.txt");
               return std::string(std::istreambuf_iterator<char>(output), std::istreambuf_iterator<char>());
           }();
    ASSERT_TRUE(Eventually([&] { return display.AreaOf(window, 0xff00ff) == std::pair{420, 320}; }))
        << "the page area is " << display.AreaOf(window, 0xff00ff).first << "x"
        << display.AreaOf(window, 0xff00ff).second;
    ASSERT_TRUE(Eventually([&] { return PngSize(shot) == std::pair<unsigned, unsigned>{420, 320}; }));
    EXPECT_GT(DistinctColours(shot), 0u);

    // A developer saves the page: it reloads in the same window.
    std::ofstream(page / "index.html") << Coloured("#00ff00");
    EXPECT_TRUE(Eventually([&] { return display.AreaOf(window, 0x00ff00) == std::pair{420, 320}; }))
        << "the page did not reload";

    display.AskToClose(window);
    int status = 0;
    ASSERT_TRUE(Eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; })) << "the session went on";
    SimulatorRun run = workspace.Collect(status);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.transcript["result"]["reason"], "the Chromium window was closed");
    EXPECT_EQ(run.Log("pageReload").size(), 1u);
    EXPECT_EQ(run.done["width"], 420);
    EXPECT_EQ(run.done["height"], 320);
    EXPECT_THAT(workspace.LeftProfiles(), ::testing::IsEmpty());
}

// A window destroyed from outside (xkill, which cuts the browser's display
// connection) ends the session as closing it does.
TEST(InteractiveSession, AWindowDestroyedFromOutsideEndsTheSession) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
    for (const char* mode : {"vectorworks", "archicad"}) {
        SCOPED_TRACE(mode);
        VirtualDisplay display;
        ASSERT_NE(display.X(), nullptr) << "Xvfb did not start";
        Workspace workspace;
        workspace.environment = {{"DISPLAY", display.Name()}};
        const std::filesystem::path shot = workspace.Folder() / "palette.png";
        int pid = workspace.Start(mode, {"--page-dir", workspace.Page(Coloured("#ff00ff")).string(), "--interactive",
                                         "--palette", "420x320", "--screenshot", shot.string()});
        Window window = 0;
        ASSERT_TRUE(Eventually([&] { return (window = display.FindWindow("localhost:8080")) != 0; }));
        // Taken once the bridge is there, while the page keeps the browser busy.
        ASSERT_TRUE(Eventually([&] { return PngSize(shot) == std::pair<unsigned, unsigned>{420, 320}; }));
        XKillClient(display.X(), window);
        XFlush(display.X());
        int status = 0;
        ASSERT_TRUE(Eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; })) << "the session went on";
        SimulatorRun run = workspace.Collect(status);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.transcript["result"]["reason"], "the Chromium window was closed") << run.output;
        EXPECT_THAT(workspace.LeftProfiles(), ::testing::IsEmpty());
    }
}

}  // namespace
}  // namespace hostsim::testing
