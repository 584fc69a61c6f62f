// SPDX-License-Identifier: MIT
// The screen as the X server describes it, on a private Xvfb: the monitor,
// the panels' work area and the desktop's ratio, each as Qt would measure it.
#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <xcb/xcb.h>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/x11_screen.h"

namespace {

// An X server of its own for the test, at the given size.
class CPrivateX {
public:
    CPrivateX(int width, int height)
    {
        // A server that is going as this one comes (another program's, on
        // the display number it frees) can take this one's socket with it:
        // such a start is stopped and made again.
        for (int attempt = 0; attempt < 3 && !display; ++attempt)
            if (!Start(width, height)) Stop();
    }
    ~CPrivateX() { Stop(); }
    // The display, once its server answers; none when Xvfb cannot be run.
    std::optional<std::string> display;

    // Sets a property of the root window, as a desktop does.
    void Set(const std::string& name, xcb_atom_t type, int format, const void* data,
             std::uint32_t count) const
    {
        xcb_connection_t* c = xcb_connect(display->c_str(), nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            ADD_FAILURE() << "the private X server " << *display << " does not answer";
            return;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.c_str()), nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, atom->atom, type, std::uint8_t(format),
                            count, data);
        std::free(atom);
        // A round trip: the change is made before the next client looks.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_disconnect(c);
    }

private:
    bool Start(int width, int height)
    {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
            std::freopen("/dev/null", "w", stderr);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp", "-screen", "0",
                   screen.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char number[32] = {};
        const ssize_t n = pid > 0 ? read(fds[0], number, sizeof number - 1) : 0;
        close(fds[0]);
        if (n <= 0) return false;
        const std::string name = ":" + std::string(number, std::size_t(n - (number[n - 1] == '\n')));
        for (int tries = 0; tries < 50; ++tries) {
            xcb_connection_t* c = xcb_connect(name.c_str(), nullptr);
            const bool up = !xcb_connection_has_error(c);
            xcb_disconnect(c);
            if (up) {
                display = name;
                return true;
            }
            usleep(20000);
        }
        return false;
    }

    void Stop()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }

    pid_t pid = -1;
};

struct ScreenCase {
    const char* name;
    int width, height;
    const char* resources;                                // the resource database, or null
    std::optional<std::array<std::uint32_t, 4>> workArea; // x, y, width, height
    int expectedWidth, expectedHeight;
};

const ScreenCase kCases[] = {
    {"a plain screen", 1920, 1080, nullptr, std::nullopt, 1920, 1080},
    {"panels take the top and a side", 1920, 1080, nullptr, std::array<std::uint32_t, 4>{60, 30, 1860, 1050},
     1860, 1050},
    {"a desktop at 200 %", 2560, 1440, "Xcursor.size:\t24\nXft.dpi:\t192\n", std::nullopt, 1280, 720},
    {"150 % rounds to 2, odd sizes half up", 2560, 1440, "Xft.dpi:\t144\n",
     std::array<std::uint32_t, 4>{0, 31, 2559, 1381}, 1280, 691},
    {"300 %", 2560, 1440, "Xft.dpi: 288\n", std::nullopt, 853, 480},
    {"a resource database without the ratio", 1280, 800, "Xft.antialias:\t1\n", std::nullopt, 1280, 800},
};

TEST(X11Screen, MeasuresTheAvailableAreaAsQtDoes)
{
    for (const ScreenCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const CPrivateX x(c.width, c.height);
        if (!x.display) GTEST_SKIP() << "Xvfb is not installed";
        if (c.resources)
            x.Set("RESOURCE_MANAGER", XCB_ATOM_STRING, 8, c.resources,
                  std::uint32_t(std::strlen(c.resources)));
        if (c.workArea) x.Set("_NET_WORKAREA", XCB_ATOM_CARDINAL, 32, c.workArea->data(), 4);
        const std::optional<CScreenArea> area = X11AvailableArea(x.display->c_str());
        ASSERT_TRUE(area);
        EXPECT_EQ(area->width, c.expectedWidth);
        EXPECT_EQ(area->height, c.expectedHeight);
    }
}

TEST(X11Screen, NoServerIsNoAnswer)
{
    EXPECT_FALSE(X11AvailableArea(":2147483"));
}

} // namespace
