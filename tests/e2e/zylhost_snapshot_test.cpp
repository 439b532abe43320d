// zylhost snapshot of the editor fixture plug-in: the PNG holds exactly what the fixture
// draws, on the display the test runs under and on a private virtual server that
// zylhost starts (and stops) itself when no DISPLAY is set. The pictures are kept in
// build/test-images/zylhost/.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "x11_test_host.h"
#include "zylhost_session.h"

namespace {

using namespace editor_fixture;
using orbitone::testing::Picture;
using orbitone::testing::readPng;
using orbitone::testing::ZylhostSession;

// What the fixture draws for these two values.
Picture expectedPanel(float drag, float steps) {
    // The image is stored row by row with three bytes (R, G, B) per pixel.
    Picture picture{kWidth, kHeight, std::vector<std::uint8_t>(std::size_t(kWidth) * kHeight * 3)};
    // Box edges are left and top inclusive, right and bottom exclusive. A colour of the form
    // 0xRRGGBB is split into its three bytes.
    const auto fill = [&](const Box& box, std::uint32_t colour) {
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x) {
                std::uint8_t* p = &picture.rgb[(std::size_t(y) * kWidth + x) * 3];
                p[0] = std::uint8_t(colour >> 16);
                p[1] = std::uint8_t(colour >> 8);
                p[2] = std::uint8_t(colour);
            }
    };
    // Layers are laid down in drawing order: the panel, then each strip's track, then the bar over
    // it. Later fills overwrite earlier ones.
    fill({0, 0, kWidth, kHeight}, kPanelColour);
    fill(kDragStrip, kTrackColour);
    // The bar runs from the strip's left edge to barEnd for the value and keeps the strip's full
    // height.
    fill({kDragStrip.left, kDragStrip.top, barEnd(kDragStrip, drag), kDragStrip.bottom}, kDragBarColour);
    fill(kStepStrip, kTrackColour);
    fill({kStepStrip.left, kStepStrip.top, barEnd(kStepStrip, steps), kStepStrip.bottom}, kStepBarColour);
    return picture;
}

void writeExpected(const Picture& picture, const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 lets libpng work out the stride from the width and the RGB format.
    png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr);
}

// The snapshot at `path` shows exactly `expected`; when not, the expected picture is
// written beside it.
void expectPicture(const std::string& path, const Picture& expected) {
    const auto actual = readPng(path);
    ASSERT_TRUE(actual) << path;
    ASSERT_EQ(actual->width, expected.width);
    ASSERT_EQ(actual->height, expected.height);
    // FAIL returns from the function, so only the first differing pixel is reported and the
    // expected picture is written once.
    for (std::uint32_t y = 0; y < expected.height; ++y)
        for (std::uint32_t x = 0; x < expected.width; ++x)
            if (actual->at(x, y) != expected.at(x, y)) {
                // Drops the 4 characters of ".png" and writes NAME-expected.png next to the
                // snapshot for comparison.
                const std::string expectedPath = path.substr(0, path.size() - 4) + "-expected.png";
                writeExpected(expected, expectedPath);
                FAIL() << "pixel (" << x << ", " << y << ") is " << std::hex << actual->at(x, y)
                       << ", not " << expected.at(x, y) << "; see " << path << " and " << expectedPath;
            }
}

std::filesystem::path pictureDirectory() {
    std::filesystem::path directory = TEST_PICTURE_DIR;
    // create_directories also succeeds when the directory already exists.
    std::filesystem::create_directories(directory);
    return directory;
}

struct SnapshotCase {
    const char* name;
    std::vector<std::string> options;
    float drag, steps;
};

// The second case sets Drag by name and index 1 by number. Its expected steps value of 0.125 shows
// that index 1 is the steps parameter.
const SnapshotCase kCases[] = {
    {"defaults", {}, kDefaults[kDrag], kDefaults[kSteps]},
    {"settings", {"--set", "Drag=0.75", "--set", "1=0.125"}, 0.75f, 0.125f},
};

TEST(ZylhostSnapshot, ThePictureIsWhatTheEditorDrew) {
    for (const SnapshotCase& c : kCases) {
        const std::string out = (pictureDirectory() / (std::string("fixture-") + c.name + ".png")).string();
        // The old picture is removed first so a file left from an earlier run cannot pass for this
        // one.
        std::filesystem::remove(out);
        std::vector<std::string> arguments = {"snapshot"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {PANEL_FIXTURE, out});
        ZylhostSession session(arguments);
        ASSERT_TRUE(session.started());
        EXPECT_EQ(session.finish(), 0) << c.name << ": " << session.errors();
        EXPECT_EQ(session.errors(), "") << c.name;
        // On success, stdout must be exactly one line, the confirmation checked below.
        ASSERT_EQ(session.lines.size(), 1u) << c.name;
        EXPECT_EQ(session.lines[0], out + ": 320 x 200 pixels of the editor of \"Editor Fixture\"");
        expectPicture(out, expectedPanel(c.drag, c.steps));
    }
}

TEST(ZylhostSnapshot, WithoutADisplayAPrivateServerIsStartedAndStoppedAgain) {
    const SnapshotCase& c = kCases[1];
    const std::string out = (pictureDirectory() / "fixture-private-server.png").string();
    std::filesystem::remove(out);
    std::vector<std::string> arguments = {"snapshot"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {PANEL_FIXTURE, out});
    // DISPLAY is removed from the child's environment, which makes zylhost start its own server.
    ZylhostSession session(arguments, {{"DISPLAY", std::nullopt}});
    ASSERT_TRUE(session.started());
    EXPECT_EQ(session.finish(), 0) << session.errors();
    const std::string errors = session.errors();
    const std::string before = "zylhost: note: no DISPLAY is set; started a private X server (Xvfb) on :";
    const std::string after = " for the picture\n";
    ASSERT_EQ(errors.rfind(before, 0), 0u) << errors;
    ASSERT_GT(errors.size(), before.size() + after.size()) << errors;
    ASSERT_EQ(errors.substr(errors.size() - after.size()), after) << errors;
    // The display number is the text between the fixed prefix and suffix. The checks before this
    // make sure both are present.
    const std::string display = errors.substr(before.size(), errors.size() - before.size() - after.size());
    ASSERT_FALSE(display.empty());
    ASSERT_EQ(display.find_first_not_of("0123456789"), std::string::npos) << errors;
    expectPicture(out, expectedPanel(c.drag, c.steps));
    // Stopped again: the server's lock file and socket are gone.
    EXPECT_FALSE(std::filesystem::exists("/tmp/.X" + display + "-lock"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X" + display));
}

}  // namespace
