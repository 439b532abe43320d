// A frame in a real X window: the test host (x11_frame_host) opens a top-level window with
// a frame inside (a background image, a colour view, a drag view); XTEST input made with
// xdotool clicks the colour view and drags the drag view; the views report what they saw;
// a screenshot of the frame's window equals the frame's back buffer pixel for pixel.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "x11_test_host.h"

namespace {

using namespace orbitone::testing;

class X11Frame : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.running());
        const auto window = host.awaitLine("window ");
        ASSERT_TRUE(window);
        windowId = window->substr(7);
        ASSERT_TRUE(host.awaitLine("painted "));  // the first paint
        const std::string report = commandOutput("xwininfo -id " + windowId);
        origin = {xwininfoField(report, "Absolute upper-left X:"), xwininfoField(report, "Absolute upper-left Y:")};
        ASSERT_EQ(xwininfoField(report, "Width:"), 352) << report;
        ASSERT_EQ(xwininfoField(report, "Height:"), 262) << report;
        dir = std::filesystem::path(::testing::TempDir()) /
              (std::string("x11-frame-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }

    void TearDown() override { EXPECT_EQ(host.quit(), 0); }

    // The screen position of a point of the panel.
    std::string onScreen(int h, int v) const {
        return std::to_string(origin.first + h) + " " + std::to_string(origin.second + v);
    }

    void expectScreenShowsBackBuffer(const std::string& name) {
        orbitone::testing::expectScreenShowsBackBuffer(host, windowId, dir, name);
    }

    HostProcess host{X11_FRAME_HOST};
    std::string windowId;
    std::pair<int, int> origin;
    std::filesystem::path dir;
};

TEST_F(X11Frame, TheWindowShowsTheBackBufferFromTheFirstPaint) { expectScreenShowsBackBuffer("first"); }

TEST_F(X11Frame, AClickReachesTheColourViewWhichRepaints) {
    xdotool("mousemove " + onScreen(80, 70) + " click 1");
    EXPECT_EQ(host.awaitLine("click "), "click 1 80 70");
    EXPECT_EQ(host.awaitLine("painted "), "painted 1eb43c");
    expectScreenShowsBackBuffer("clicked");
    const auto shot = readPng((dir / "clicked-screen.png").string());
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->at(80, 70), 0x1EB43Cu);
    EXPECT_EQ(shot->at(40, 40), 0x1EB43Cu);
    EXPECT_EQ(shot->at(119, 99), 0x1EB43Cu);
}

TEST_F(X11Frame, ADragIsFollowedByPollingToWhereItEnds) {
    // From the drag square's middle (172, 52) in ten steps of (10, 8).
    std::vector<std::pair<int, int>> path;
    std::string moves = "mousemove " + onScreen(172, 52) + " mousedown 1";
    for (int step = 1; step <= 10; ++step) {
        path.push_back({172 + 10 * step, 52 + 8 * step});
        moves += " sleep 0.05 mousemove " + onScreen(path.back().first, path.back().second);
    }
    xdotool(moves + " sleep 0.05 mouseup 1");
    const auto drop = host.awaitLine("drop ");
    ASSERT_TRUE(drop);
    EXPECT_EQ(*drop, "drop 272 132");

    // Every polled position lies on the path, in its order.
    std::size_t next = 0, seen = 0;
    for (const std::string& line : host.lines) {
        if (line.rfind("drag ", 0) != 0) continue;
        std::istringstream in(line.substr(5));
        std::pair<int, int> p;
        in >> p.first >> p.second;
        while (next < path.size() && path[next] != p) ++next;
        ASSERT_LT(next, path.size()) << line << " is not on the path, or out of order";
        ++seen;
    }
    EXPECT_EQ(next, path.size() - 1);  // the last one was seen
    EXPECT_GE(seen, path.size() / 2);

    expectScreenShowsBackBuffer("dragged");
    const auto shot = readPng((dir / "dragged-screen.png").string());
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->at(260, 120), 0xFAD214u);  // the square moved by (100, 80)
    EXPECT_EQ(shot->at(283, 143), 0xFAD214u);
    EXPECT_EQ(shot->at(172, 52), 0x3C3C3Cu);  // and left its place
}

}  // namespace
