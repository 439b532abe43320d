// The controls in a real X window: the test host (x11_panel_host) opens a top-level window
// that takes keys, with a frame inside holding a text edit, a knob and a slider. XTEST
// input made with xdotool clicks the text edit and types into its edit window, drags the
// knob and the slider, and types keys over the frame; the host reports what its listener
// and its own window heard, and a screenshot of the frame's window equals the frame's
// back buffer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "x11_test_host.h"

namespace {

using namespace orbitone::testing;

// Where the host puts its controls (panel coordinates).
constexpr std::pair<int, int> kTextEditMiddle{100, 50};
constexpr std::pair<int, int> kKnobMiddle{230, 60};
constexpr std::pair<int, int> kEmptySpot{100, 200};

class X11Controls : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.running());
        const auto window = host.awaitLine("window ");
        ASSERT_TRUE(window);
        windowId = window->substr(7);
        ASSERT_TRUE(host.awaitLine("ready"));
        const std::string report = commandOutput("xwininfo -id " + windowId);
        origin = {xwininfoField(report, "Absolute upper-left X:"), xwininfoField(report, "Absolute upper-left Y:")};
        ASSERT_EQ(xwininfoField(report, "Width:"), 352) << report;
        dir = std::filesystem::path(::testing::TempDir()) /
              (std::string("x11-controls-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }

    void TearDown() override { EXPECT_EQ(host.quit(), 0); }

    std::string onScreen(int h, int v) const {
        return std::to_string(origin.first + h) + " " + std::to_string(origin.second + v);
    }
    std::string onScreen(std::pair<int, int> p) const { return onScreen(p.first, p.second); }

    void openTheTextEdit() {
        xdotool("mousemove " + onScreen(kTextEditMiddle) + " click 1");
        ASSERT_EQ(host.awaitLine("editing "), "editing 1");
    }

    HostProcess host{X11_PANEL_HOST};
    std::string windowId;
    std::pair<int, int> origin;
    std::filesystem::path dir;
};

TEST_F(X11Controls, TypingIntoTheTextEditAndReturnDeliverTheTextWithShiftApplied) {
    openTheTextEdit();
    // The whole text is selected: typing replaces it.
    xdotool("type --delay 30 'Ab 1!'");
    xdotool("key BackSpace Return");
    EXPECT_EQ(host.awaitLine("text "), "text 3 Ab 1");
    EXPECT_EQ(host.awaitLine("editing "), "editing 0");
    expectScreenShowsBackBuffer(host, windowId, dir, "typed");
    // The keyboard is back where it was: a key over the frame goes to the host's window.
    xdotool("key b");
    EXPECT_EQ(host.awaitLine("hostkey "), "hostkey b");
    int hostKeys = 0;  // none of the typing before
    for (const std::string& line : host.lines) hostKeys += line.rfind("hostkey", 0) == 0;
    EXPECT_EQ(hostKeys, 1);
}

TEST_F(X11Controls, EscapeOrAClickElsewhereEndsEditingTakingTheText) {
    openTheTextEdit();
    xdotool("type --delay 30 'xyz'");
    xdotool("key Escape");
    EXPECT_EQ(host.awaitLine("text "), "text 3 xyz");
    EXPECT_EQ(host.awaitLine("editing "), "editing 0");

    openTheTextEdit();
    xdotool("type --delay 30 'q'");
    xdotool("mousemove " + onScreen(kEmptySpot) + " click 1");
    EXPECT_EQ(host.awaitLine("text "), "text 3 q");
    EXPECT_EQ(host.awaitLine("editing "), "editing 0");

    // Opened and closed with the text as it was: nobody is told.
    openTheTextEdit();
    xdotool("key Return");
    EXPECT_EQ(host.awaitLine("editing "), "editing 0");
    host.send("dump " + (dir / "last.png").string());
    ASSERT_TRUE(host.awaitLine("dumped "));
    int texts = 0;
    for (const std::string& line : host.lines) texts += line.rfind("text ", 0) == 0;
    EXPECT_EQ(texts, 2);
}

TEST_F(X11Controls, AKeyTypedOverTheFrameWithNoEditOpenReachesTheHostsWindow) {
    xdotool("mousemove " + onScreen(kEmptySpot) + " key a");
    EXPECT_EQ(host.awaitLine("hostkey "), "hostkey a");
    xdotool("mousemove " + onScreen(kKnobMiddle) + " key Up");
    EXPECT_EQ(host.awaitLine("hostkey "), "hostkey Up");
}

TEST_F(X11Controls, ADragOnTheKnobMovesItsValueAndRepaintsIt) {
    // Circular: from the top of the knob (the middle of its range) round to the right,
    // level with its middle, which is 225 of its 270 degrees.
    std::string moves = "mousemove " + onScreen(230, 40) + " mousedown 1";
    for (const auto& [h, v] : {std::pair{238, 41}, {245, 45}, {250, 50}, {253, 55}, {255, 60}})
        moves += " sleep 0.05 mousemove " + onScreen(h, v);
    xdotool(moves + " sleep 0.05 mouseup 1");
    ASSERT_TRUE(host.awaitLine("end 1"));
    std::string last;
    for (const std::string& line : host.lines)
        if (line.rfind("value 1 ", 0) == 0) last = line;
    EXPECT_EQ(last, "value 1 0.8333");
    expectScreenShowsBackBuffer(host, windowId, dir, "knob");
}

TEST_F(X11Controls, ADragOnTheSliderMovesItsValueAndRepaintsIt) {
    // The handle (20 wide, 180 of travel from x 40) follows the pointer from its left end
    // to x 139, the middle of the travel.
    std::string moves = "mousemove " + onScreen(50, 130) + " mousedown 1";
    for (int h = 60; h <= 139; h += 20) moves += " sleep 0.05 mousemove " + onScreen(h, 131);
    xdotool(moves + " sleep 0.05 mousemove " + onScreen(139, 130) + " sleep 0.05 mouseup 1");
    ASSERT_TRUE(host.awaitLine("end 2"));
    std::string last;
    for (const std::string& line : host.lines)
        if (line.rfind("value 2 ", 0) == 0) last = line;
    EXPECT_EQ(last, "value 2 0.5000");
    expectScreenShowsBackBuffer(host, windowId, dir, "slider");
    const auto shot = readPng((dir / "slider-screen.png").string());
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->at(40 + 90 + 10, 130), 0xFAD214u);  // the handle in the middle
    EXPECT_NE(shot->at(40 + 10, 130), 0xFAD214u);       // and no longer at the start
}

}  // namespace
