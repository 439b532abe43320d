// The effect's panel at a device scale of 2 through orbitone.so in a real X server, in
// `zylhost edit --scale 2`: a window twice the panel's size, a knob turned with the mouse
// at twice the panel's distances and a value typed into a box, the window compared with
// `zylhost snapshot --scale 2` of the same values. The 2x snapshots of every factory
// program are kept in build/.../test-images/orbitone/ beside the 1x ones, and each is
// checked to be drawn at the scale, not the 1x picture enlarged.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "orbitone_panel_session.h"

namespace {

using orbitone::testing::PanelInZylhostEdit;
using orbitone::testing::Picture;
using orbitone::testing::snapshotPanel;
using orbitone::testing::xdotool;
using orbitone::testing::ZylhostSession;

// The last value stored into parameter `index` in the lines, as printed.
std::string lastStored(const std::vector<std::string>& lines, int index) {
    const std::string prefix = "automate " + std::to_string(index) + " ";
    std::string value;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) value = line.substr(prefix.size());
    return value;
}

class OrbitonePanelAtTwice : public PanelInZylhostEdit {
protected:
    void SetUp() override {
        open({"--scale", "2", "--program", "0"}, 2, {{"ORBITONE_UI_SCALE", std::nullopt}});
    }
};

TEST_F(OrbitonePanelAtTwice, AKnobDragAndATypedValueReachTheHostAndTheWindowShowsThem) {
    // Around the LFO amount knob's centre (40, 70) in panel pixels, clockwise from its
    // lower left to its right, as at 1x.
    const double pi = 3.14159265358979;
    std::string moves;
    for (int degrees = 225; degrees >= -30; degrees -= 15) {
        moves += (moves.empty() ? "mousemove " : " sleep 0.04 mousemove ") +
                 at(40 + 15 * std::cos(degrees * pi / 180), 70 - 15 * std::sin(degrees * pi / 180));
        if (degrees == 225) moves += " mousedown 1";
    }
    xdotool(moves + " sleep 0.05 mouseup 1");
    ASSERT_TRUE(session->awaitLine("gesture end 2")) << session->errors();
    const std::string knobValue = lastStored(session->lines, 2);
    ASSERT_FALSE(knobValue.empty());
    EXPECT_GT(std::stof(knobValue), 0.7f);

    // The frequency box: its whole text is selected when it opens.
    const std::size_t before = session->lines.size();
    xdotool("mousemove " + at(41, 183) + " click 1 sleep 0.3 type 75,0");
    xdotool("key Return");
    ASSERT_TRUE(session->awaitLine("gesture end 4")) << session->errors();
    EXPECT_EQ(lastStored({session->lines.begin() + std::ptrdiff_t(before), session->lines.end()}, 4), "0.75");

    const auto expected = snapshotPanel("scale-2-turned-and-typed", {"--scale", "2", "--program", "0", "--set",
                                                                     "Osc.LMod=" + knobValue, "--set", "Osc.Freq=0.75"});
    ASSERT_TRUE(expected);
    ASSERT_EQ(expected->width, 704u);
    expectWindowEquals(*expected, "scale-2-turned-and-typed");
}

// The share of panel pixels whose 2 x 2 device pixels are not all one colour: none in
// the 1x picture enlarged.
double finerThanBlocks(const Picture& p) {
    std::size_t finer = 0;
    for (std::uint32_t y = 0; y + 1 < p.height; y += 2)
        for (std::uint32_t x = 0; x + 1 < p.width; x += 2) {
            const std::uint32_t c = p.at(x, y);
            finer += p.at(x + 1, y) != c || p.at(x, y + 1) != c || p.at(x + 1, y + 1) != c;
        }
    return double(finer) / (double(p.width / 2) * (p.height / 2));
}

TEST(OrbitoneSnapshotsAtTwice, EveryFactoryProgramIsDrawnAtTheScale) {
    for (int program = 0; program < 9; ++program) {
        SCOPED_TRACE(program);
        const auto picture = snapshotPanel("program-" + std::to_string(program) + "@2x",
                                      {"--scale", "2", "--program", std::to_string(program)});
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, 704u);
        EXPECT_EQ(picture->height, 524u);
        EXPECT_GT(finerThanBlocks(*picture), 0.5);
    }
}

TEST(OrbitoneSnapshotsAtTwice, AScaleThatIsNoNumberIsAUsageError) {
    for (const char* scale : {"0", "-1", "two", "9", ""}) {
        SCOPED_TRACE(scale);
        ZylhostSession run({"snapshot", "--scale", scale, ORBITONE_PLUGIN, "/tmp/never-written.png"});
        EXPECT_EQ(run.finish(), 2);
        EXPECT_NE(run.errors().find("--scale"), std::string::npos) << run.errors();
        EXPECT_FALSE(std::filesystem::exists("/tmp/never-written.png"));
    }
}

}  // namespace
