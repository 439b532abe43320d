// Drawing at device scales other than 1x: fills, outlines, lines, pixels, text, images
// and back buffers land on the device pixels of their logical rectangles, with every edge
// mapped on its own, so adjacent rectangles meet without a seam at 1.5x too.
#include <gtest/gtest.h>

#include "back_buffer.h"
#include "drawing_fixture.h"
#include "image.h"

namespace {

using namespace orbitone;
using namespace orbitone::testing;
namespace pf = orbitone::platform;

constexpr pf::DeviceScale k15x = pf::DeviceScale::fromHalves(3);
constexpr pf::DeviceScale k2x = pf::DeviceScale::fromHalves(4);

constexpr std::int32_t kRgb24Id = 100;     // 5 x 3, no picture drawn for 2x
constexpr std::int32_t kPalette8Id = 102;  // 7 x 4, with a picture of its own for 2x

constexpr Color kRedColor{255, 0, 0, 255};
constexpr Color kBlueColor{0, 0, 255, 255};
constexpr Color kBlackColor{0, 0, 0, 255};

struct ScaledFrame : TestFrame {
    explicit ScaledFrame(pf::DeviceScale scale) : scale(scale) {}
    pf::DeviceScale frameDeviceScale() const override { return scale; }
    pf::DeviceScale scale;
};

// The colour of a pattern resource pixel (the script's pattern, see the platform tests).
pf::PlatformColor patternAt(int x, int y) {
    return pf::makePlatformColor(std::uint8_t(x * 40), std::uint8_t(y * 60), std::uint8_t(100 + 7 * x + 11 * y));
}

TEST(ScaledDrawing, FillsAndOutlinesCoverTheDevicePixelsOfTheirLogicalPixels) {
    ScaledFrame frame(k2x);
    WindowScene s(12, 10, &frame);
    s.context->setBrushColor(kRedColor);
    s.context->setStrokeColor(kBlackColor);
    s.context->fillRectInterior({1, 1, 5, 4});  // logical pixels 2..4 x 2..3
    s.context->strokeRect({1, 1, 5, 4});        // columns 1..5, rows 1..4: two device pixels wide
    EXPECT_TRUE(s.looks({
        "............",
        "............",
        "..##########",
        "..##########",
        "..##rrrrrr##",
        "..##rrrrrr##",
        "..##rrrrrr##",
        "..##rrrrrr##",
        "..##########",
        "..##########",
    }));
}

// At 1.5x logical pixels alternate between two and one device pixels; rectangles that
// share an edge share it in device pixels, whatever the context's offset.
TEST(ScaledDrawing, AdjacentRectanglesMeetWithoutASeamAtOneAndAHalf) {
    struct Case {
        Point offset;
        const char* row;
    };
    const Case cases[] = {
        {{0, 0}, "rrbrrbrrbrrb"},
        {{1, 0}, "bbrbbrbbrbbr"},  // logical -1 lands on 0, 0 on 1 (device 2)
        {{-1, 0}, "bbrbbrbbrbb."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ScaledFrame frame(k15x);
        WindowScene s(12, 2, &frame);
        s.context->offset = c.offset;
        for (std::int32_t x = -1; x < 8; ++x) {
            s.context->setBrushColor((x + 2) % 2 == 0 ? kRedColor : kBlueColor);
            s.context->fillRectInterior({x - 1, -1, x + 1, 2});  // exactly logical pixel x
        }
        EXPECT_TRUE(s.looks({c.row, c.row}));
    }
}

// A back buffer shown at an odd logical position covers exactly the device pixels the
// window has there, and what it draws lands where it would in the window.
TEST(ScaledDrawing, ABackBufferAtAnOddPlaceFitsTheWindowsDeviceGrid) {
    ScaledFrame frame(k15x);
    WindowScene s(12, 3, &frame);
    CBackBuffer buffer(&frame, 3, 2, kBlueColor, {1, 0});  // logical 1..3: device 2..5
    ASSERT_NE(buffer.getPlatformBitmap(), nullptr);
    EXPECT_EQ(buffer.getPlatformBitmap()->width(), 4);
    EXPECT_EQ(buffer.getPlatformBitmap()->height(), 3);
    buffer.setBrushColor(kRedColor);
    buffer.fillRectInterior({0, -1, 2, 2});  // its column 1, the window's 2: device 3 and 4
    buffer.copyRectTo(*s.context, {1, 0, 4, 2}, {0, 0});
    s.context->setBrushColor(kBlackColor);
    s.context->fillRectInterior({3, -1, 6, 2});  // logical 4, 5: device 6..8
    EXPECT_TRUE(s.looks({
        "..brrb###...",
        "..brrb###...",
        "..brrb###...",
    }));
}

TEST(ScaledDrawing, LinesAreAsWideAsALogicalPixelAndLeaveOutTheirEnd) {
    ScaledFrame frame(k2x);
    WindowScene s(12, 8, &frame);
    s.context->setStrokeColor(kBlackColor);
    s.context->movePenTo({1, 0});
    s.context->drawLineTo({5, 0});  // logical 1..4
    s.context->movePenTo({5, 3});
    s.context->drawLineTo({5, 1});  // logical rows 3, 2 (leftwards end excluded)
    s.context->setLinePattern(kLinePatternDotted);
    s.context->movePenTo({0, 3});
    s.context->drawLineTo({4, 3});  // logical 0 and 2
    s.context->setPixelAt({1, 2}, kRedColor);
    EXPECT_TRUE(s.looks({
        "..########..",
        "..########..",
        "............",
        "............",
        "..rr......##",
        "..rr......##",
        "##..##....##",
        "##..##....##",
    }));
}

// Text is set at the scaled size: about twice as tall, with antialiased edges of its own
// (not 2 x 2 blocks of the 1x glyphs), and measured in logical pixels.
TEST(ScaledDrawing, TextIsSetAtTheScaledSizeAndMeasuredInLogicalPixels) {
    auto inkRows = [](const WindowScene& s) {
        std::int32_t top = -1, bottom = -1;
        const pf::Surface surface = s.window.surface();
        for (std::int32_t y = 0; y < surface.height; ++y)
            for (std::int32_t x = 0; x < surface.width; ++x)
                if (s.at(x, y) != kWhite) {
                    if (top < 0) top = y;
                    bottom = y + 1;
                }
        return bottom - top;
    };
    ScaledFrame one(pf::DeviceScale{}), two(k2x);
    WindowScene small(60, 20, &one), large(120, 40, &two);
    for (WindowScene* s : {&small, &large}) {
        s->context->selectFont(0, 12);
        s->context->setTextColor(kBlackColor);
        s->context->drawText("Hg", {0, 0, 60, 20});
    }
    const std::int32_t smallInk = inkRows(small), largeInk = inkRows(large);
    ASSERT_GT(smallInk, 0);
    EXPECT_GE(largeInk, 2 * smallInk - 2);
    EXPECT_LE(largeInk, 2 * smallInk + 2);
    // Some logical pixel of the large text is not one colour throughout.
    bool finerThanBlocks = false;
    for (std::int32_t y = 0; y + 1 < 40 && !finerThanBlocks; y += 2)
        for (std::int32_t x = 0; x + 1 < 120 && !finerThanBlocks; x += 2)
            finerThanBlocks = large.at(x, y) != large.at(x + 1, y) || large.at(x, y) != large.at(x, y + 1) ||
                              large.at(x, y) != large.at(x + 1, y + 1);
    EXPECT_TRUE(finerThanBlocks);
    EXPECT_LE(std::abs(large.context->measureText("Hg") - small.context->measureText("Hg")), 2);
}

// An image picks the picture drawn for the context's scale; without one it shows its 1x
// pixels enlarged, each as a block of device pixels.
TEST(ScaledDrawing, ImagesUseThePictureOfTheirScaleOrTheirPixelsEnlarged) {
    ScaledFrame frame(k2x);
    CImage enlarged(kRgb24Id), drawnForScale(kPalette8Id);
    EXPECT_FALSE(enlarged.hasScaledResource(k2x));
    EXPECT_TRUE(drawnForScale.hasScaledResource(k2x));
    EXPECT_EQ(enlarged.getPixelWidth(), 5);  // sizes stay logical
    ASSERT_NE(enlarged.bitmapForScale(k2x), nullptr);
    EXPECT_EQ(enlarged.bitmapForScale(k2x)->width(), 10);

    WindowScene s(12, 6, &frame);
    enlarged.drawImage(*s.context, {0, 0, 2, 2}, {1, 1});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(s.at(x, y), patternAt(1 + x / 2, 1 + y / 2)) << x << "," << y;
    // The 2x picture of 102 is the 5 x 3 pattern: its pixels come unchanged.
    drawnForScale.drawImage(*s.context, {3, 0, 5, 1}, {0, 0});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(s.at(6 + x, y), patternAt(x, y)) << x << "," << y;
    // Keyed drawing at the scale: the key colour of the picture is left out.
    drawnForScale.setKeyColor(Color{0, 0, 100, 255});  // pattern (0, 0)
    s.context->setBrushColor(kBlackColor);
    s.context->fillRectInterior({2, 1, 6, 3});
    drawnForScale.drawImageKeyed(*s.context, {3, 2, 5, 3}, {0, 0});
    EXPECT_EQ(s.at(6, 4), kBlack);
    EXPECT_EQ(s.at(7, 4), patternAt(1, 0));
}

}  // namespace
