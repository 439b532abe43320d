// The option menu's pop-up as a real menu of the X server: the test host
// (x11_catalogue_host) shows one of every control in a frame; XTEST input made with xdotool
// opens the option menu with a click, walks it with the pointer (into its sub-menu) and with
// the keyboard, and dismisses it with Escape, with a click outside and by destroying the
// frame's window while it is open. The host reports what its listener heard; after each
// menu another client can grab the pointer and the keyboard again (the menu let go of
// both). Screenshots of the catalogue and of an open menu are kept in the build's
// test-images folder for a person to look at.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "x11_test_host.h"

namespace {

using namespace orbitone::testing;

// Where the option menu is in the panel, and how its owner-drawn pop-up is laid out: items
// of 18 pixels inside a frame of 2.
constexpr int kMenuLeft = 20, kMenuTop = 20, kMenuBottom = 40;
constexpr int kMenuBorder = 2, kItemHeight = 18;
constexpr int kMoreItem = 3;

// Another client of the server, as a person's other programs are.
class OtherClient {
public:
    OtherClient() : display_(XOpenDisplay(nullptr)) {}
    ~OtherClient() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    // Whether it can grab the pointer and the keyboard now (it lets go at once).
    bool canGrab() {
        const Window root = DefaultRootWindow(display_);
        const bool pointer = XGrabPointer(display_, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, 0, 0,
                                          CurrentTime) == GrabSuccess;
        if (pointer) XUngrabPointer(display_, CurrentTime);
        const bool keyboard = XGrabKeyboard(display_, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
        if (keyboard) XUngrabKeyboard(display_, CurrentTime);
        XSync(display_, False);
        return pointer && keyboard;
    }
    void destroy(const std::string& id) {
        XDestroyWindow(display_, Window(std::stoul(id, nullptr, 16)));
        XSync(display_, False);
    }
    Display* display() const { return display_; }

private:
    Display* display_;
};

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// The windows on the root without a name and larger than a pixel: our menus.
std::vector<Geometry> menuWindows() {
    std::vector<Geometry> found;
    std::istringstream lines(commandOutput("xwininfo -root -children"));
    for (std::string line; std::getline(lines, line);) {
        if (line.find("(has no name)") == std::string::npos) continue;
        Geometry g;
        const auto at = line.find("  ", line.find("(has no name)"));
        if (at == std::string::npos || std::sscanf(line.c_str() + at, " %dx%d+%d+%d", &g.width, &g.height, &g.x, &g.y) != 4)
            continue;
        if (g.width > 1 && g.height > 1) found.push_back(g);
    }
    return found;
}

class X11Menu : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.running());
        const auto top = host.awaitLine("top ");
        ASSERT_TRUE(top);
        topId = top->substr(4);
        const auto window = host.awaitLine("window ");
        ASSERT_TRUE(window);
        windowId = window->substr(7);
        ASSERT_TRUE(host.awaitLine("ready"));
        const std::string report = commandOutput("xwininfo -id " + windowId);
        origin = {xwininfoField(report, "Absolute upper-left X:"), xwininfoField(report, "Absolute upper-left Y:")};
        std::filesystem::create_directories(kShots);
        ASSERT_NE(other.display(), nullptr);
    }
    void TearDown() override {
        if (!hostGone) {
            EXPECT_EQ(host.quit(), 0);
        }
    }

    std::string onScreen(int h, int v) const {
        return std::to_string(origin.first + h) + " " + std::to_string(origin.second + v);
    }
    // The pop-up opens at the control's bottom-left; the middle of its item `i`.
    std::string itemOnScreen(int i) const {
        return onScreen(kMenuLeft + 30, kMenuBottom + kMenuBorder + kItemHeight * i + kItemHeight / 2);
    }
    void openTheMenu() {
        xdotool("mousemove " + onScreen(kMenuLeft + 10, kMenuTop + 10) + " click 1");
        ASSERT_EQ(host.awaitLine("menu "), "menu shown");
        // Grabbed while it is open.
        EXPECT_FALSE(other.canGrab());
    }
    void expectClosedWith(std::optional<std::string> value) {
        const auto next = host.awaitLine(value ? "value " : "menu ");
        if (value) {
            EXPECT_EQ(next, "value " + *value);
            EXPECT_EQ(host.awaitLine("menu "), "menu closed");
        } else {
            EXPECT_EQ(next, "menu closed");
        }
        if (!value) {
            for (const std::string& line : host.lines) EXPECT_NE(line.rfind("value ", 0), 0u) << line;
        }
        EXPECT_TRUE(other.canGrab());
        EXPECT_TRUE(menuWindows().empty());
    }

    HostProcess host{X11_CATALOGUE_HOST};
    OtherClient other;
    std::string topId, windowId;
    std::pair<int, int> origin;
    bool hostGone = false;
    const std::filesystem::path kShots{X11_TEST_IMAGES};
};

TEST_F(X11Menu, ThePointerOpensTheSubMenuAndAClickThereDeliversItsEntry) {
    ASSERT_EQ(std::system(("import -window " + topId + " " + (kShots / "x11-catalogue.png").string()).c_str()), 0);
    openTheMenu();
    xdotool("mousemove " + itemOnScreen(kMoreItem));
    // The sub-menu opens beside the menu, level with its item.
    std::vector<Geometry> panels;
    for (int i = 0; i < 50 && panels.size() < 2; ++i) {
        usleep(100000);
        panels = menuWindows();
    }
    ASSERT_EQ(panels.size(), 2u);
    const Geometry& top = panels[0].y == origin.second + kMenuBottom ? panels[0] : panels[1];
    const Geometry& sub = &top == &panels[0] ? panels[1] : panels[0];
    EXPECT_EQ(top.x, origin.first + kMenuLeft);
    EXPECT_GT(sub.x, top.x);
    EXPECT_EQ(sub.y, top.y + kItemHeight * kMoreItem);
    ASSERT_EQ(std::system(("import -window root " + (kShots / "x11-catalogue-menu.png").string()).c_str()), 0);
    // Across into the sub-menu along the item's row, then down to its second entry.
    const int row = sub.y + kMenuBorder + kItemHeight / 2;
    xdotool("mousemove " + std::to_string(sub.x + 20) + " " + std::to_string(row) + " sleep 0.1 mousemove " +
            std::to_string(sub.x + 20) + " " + std::to_string(row + kItemHeight) + " sleep 0.1 click 1");
    expectClosedWith("41 1.0000");
}

TEST_F(X11Menu, TheKeyboardWalksTheMenuAndItsSubMenu) {
    openTheMenu();
    xdotool("key --delay 60 Down Down Return");
    expectClosedWith("40 1.0000");
    openTheMenu();
    // Up wraps to the last item (the sub-menu), Right opens it on its first entry.
    xdotool("key --delay 60 Up Right Down Down Return");
    expectClosedWith("41 2.0000");
}

TEST_F(X11Menu, EscapeOrAClickOutsideClosesItWithNoChoice) {
    openTheMenu();
    xdotool("key Escape");
    expectClosedWith(std::nullopt);
    openTheMenu();
    xdotool("mousemove " + itemOnScreen(1) + " sleep 0.1 mousemove " + onScreen(400, 200) + " sleep 0.1 click 1");
    expectClosedWith(std::nullopt);
}

TEST_F(X11Menu, AMenuWhoseFrameWindowIsDestroyedLetsGoOfPointerAndKeyboard) {
    openTheMenu();
    other.destroy(topId);
    EXPECT_EQ(host.awaitLine("menu "), "menu closed");
    EXPECT_EQ(host.awaitLine("gone"), "gone");
    EXPECT_TRUE(other.canGrab());
    EXPECT_TRUE(menuWindows().empty());
    hostGone = true;  // it ended by itself
}

}  // namespace
