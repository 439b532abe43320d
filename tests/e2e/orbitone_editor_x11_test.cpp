// The effect's own panel through orbitone.so in a real X server, as a person uses it in
// `zylhost edit`: a knob turned with the mouse, a waveform button clicked, a value typed
// into a box, an arrow key; what reaches the host is read from the callbacks zylhost
// prints, and what the window shows is compared with `zylhost snapshot` of the same
// values. The snapshots of every factory program are kept in
// build/test-images/orbitone/ to be looked at.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "orbitone_panel_session.h"

namespace {

using orbitone::testing::PanelInZylhostEdit;
using orbitone::testing::snapshotPanel;
using orbitone::testing::xdotool;

// "automate 1 0.625" -> {1, 0.625}
std::optional<std::pair<int, std::string>> automation(const std::string& line) {
    if (line.rfind("automate ", 0) != 0) return std::nullopt;
    const std::size_t space = line.find(' ', 9);
    return std::make_pair(std::stoi(line.substr(9, space - 9)), line.substr(space + 1));
}

// The lines zylhost printed from `from` on that are gestures or automation.
std::vector<std::string> gesturesAndAutomation(const std::vector<std::string>& lines,
                                               std::size_t from = 0) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind("gesture ", 0) == 0 || lines[i].rfind("automate ", 0) == 0)
            out.push_back(lines[i]);
    return out;
}

class OrbitonePanel : public PanelInZylhostEdit {
protected:
    void SetUp() override { open({"--program", "0"}, 1); }

    // Waits for the line, after which the value it stored has reached the panel (the
    // window shows it after the next idle ticks; comparisons look again for a while).
    void awaitPainted(const std::string& line) {
        ASSERT_TRUE(session->awaitLine(line)) << session->errors();
    }
};

TEST_F(OrbitonePanel, TurningTheLfoAmountKnobReportsOneGestureOfRisingValues) {
    // around the knob's centre (40, 70), clockwise from its lower left to its right
    const double pi = 3.14159265358979;
    std::string moves;
    for (int degrees = 225; degrees >= -30; degrees -= 15) {
        const int h = 40 + int(std::lround(15 * std::cos(degrees * pi / 180)));
        const int v = 70 - int(std::lround(15 * std::sin(degrees * pi / 180)));
        moves += (moves.empty() ? "mousemove " : " sleep 0.04 mousemove ") + at(h, v);
        if (degrees == 225) moves += " mousedown 1";
    }
    const std::size_t before = session->lines.size();
    xdotool(moves + " sleep 0.05 mouseup 1");
    awaitPainted("gesture end 2");

    const std::vector<std::string> said = gesturesAndAutomation(session->lines, before);
    ASSERT_GE(said.size(), 4u);
    EXPECT_EQ(said.front(), "gesture begin 2");
    EXPECT_EQ(said.back(), "gesture end 2");
    float last = -1.0f;
    std::string finalValue;
    for (std::size_t i = 1; i + 1 < said.size(); ++i) {
        const auto stored = automation(said[i]);
        ASSERT_TRUE(stored) << said[i];
        EXPECT_EQ(stored->first, 2);
        const float value = std::stof(stored->second);
        EXPECT_GE(value, last) << said[i];
        last = value;
        finalValue = stored->second;
    }
    EXPECT_GT(last, 0.7f);

    // the window shows the knob's new frame and its value, and nothing else changed
    const auto expected = snapshotPanel("lfo-amount-turned", {"--program", "0", "--set", "Osc.LMod=" + finalValue});
    ASSERT_TRUE(expected);
    expectWindowEquals(*expected, "lfo-amount-turned");
}

TEST_F(OrbitonePanel, ADarkWaveformButtonStoresItsWaveUnderTheWaveformsGesture) {
    const std::size_t before = session->lines.size();
    xdotool("mousemove " + at(30, 116) + " click 1");  // the oscillator's square wave
    awaitPainted("gesture end 14");
    EXPECT_EQ(gesturesAndAutomation(session->lines, before),
              (std::vector<std::string>{"gesture begin 14", "automate 14 0.1", "gesture end 14"}));
    const auto expected = snapshotPanel("square-wave", {"--program", "0", "--set", "Osc.Wave=0.1"});
    ASSERT_TRUE(expected);
    expectWindowEquals(*expected, "square-wave");
}

TEST_F(OrbitonePanel, AValueTypedIntoABoxIsStoredAndShownInCanonicalForm) {
    const std::size_t before = session->lines.size();
    // the frequency box; its whole text is selected when it opens
    xdotool("mousemove " + at(41, 183) + " click 1 sleep 0.3 type 75,0");
    xdotool("key Return");
    awaitPainted("gesture end 4");
    EXPECT_EQ(gesturesAndAutomation(session->lines, before),
              (std::vector<std::string>{"gesture begin 4", "automate 4 0.75", "gesture end 4"}));
    const auto expected = snapshotPanel("frequency-typed", {"--program", "0", "--set", "Osc.Freq=0.75"});
    ASSERT_TRUE(expected);
    expectWindowEquals(*expected, "frequency-typed");  // "75", the knob moved too
}

TEST_F(OrbitonePanel, AnArrowKeyFromTheHostStepsTheKnobUnderFocus) {
    // a click at the top of the LFO speed knob: 0.5, where it already is
    xdotool("mousemove " + at(170, 56) + " click 1");
    awaitPainted("gesture end 6");
    const std::size_t before = session->lines.size();
    xdotool("windowfocus --sync " + windowId + " key Up");
    awaitPainted("gesture end 6");
    // the value before the key: the click's, if it stored one
    float value = 0.5f;
    const std::vector<std::string> earlier(session->lines.begin(), session->lines.begin() + before);
    for (const std::string& line : gesturesAndAutomation(earlier))
        if (const auto stored = automation(line); stored && stored->first == 6)
            value = std::stof(stored->second);
    const std::vector<std::string> said = gesturesAndAutomation(session->lines, before);
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[0], "gesture begin 6");
    const auto stored = automation(said[1]);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->first, 6);
    EXPECT_FLOAT_EQ(std::stof(stored->second), value + 0.1f);
}

// Every factory program as the panel first shows it, kept for people to look at.
TEST(OrbitoneSnapshots, EveryFactoryProgram) {
    for (int program = 0; program < 9; ++program) {
        SCOPED_TRACE(program);
        const auto picture =
            snapshotPanel("program-" + std::to_string(program), {"--program", std::to_string(program)});
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, 352u);
        EXPECT_EQ(picture->height, 262u);
    }
}

}  // namespace
