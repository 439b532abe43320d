// The twelve bitmaps as the build compiled them in: ids, sizes and depths; the same
// bytes on every run and in the plug-in library; and the properties the panel relies on
// (knob frames that carry the panel under every knob, lit rings, dark and lit buttons,
// no pure white where images are drawn keyed, navy windows, a clear version band).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "artwork.h"
#include "bitmap_resources.h"
#include "module.h"
#include "module_resources.h"
#include "panel_layout.h"
#include "panel_style.h"
#include "resources.h"

namespace {

using namespace orbitone;
using namespace orbitone::artwork;
using namespace orbitone::panel;

// Each row gives a resource id, its size in pixels and the bits per pixel stored in its file
// header.
struct Expected {
    std::int32_t id;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t bitsPerPixel;
};

// The order matters: the generator test compares its output with this table index by index. Knob
// strips stack their frames vertically, and the tests read frame k from row k times kKnobSize.
constexpr Expected kBitmaps[] = {
    {kPanelBackgroundId, 352, 262, 24},  {kVerticalHandleId, 12, 22, 24},
    {kHorizontalHandleId, 22, 12, 24},   {kInformationScreenId, 352, 262, 24},
    {kInvertStereoButtonId, 65, 32, 24}, {kLockButtonId, 65, 32, 24},
    {kSquareWaveButtonId, 22, 32, 24},   {kSineWaveButtonId, 22, 32, 24},
    {kRampWaveButtonId, 22, 32, 24},     {kTriangleWaveButtonId, 22, 32, 24},
    {kUnipolarKnobId, 42, 2730, 8},      {kBipolarKnobId, 42, 2730, 24},
};

// The raw bytes of a bitmap resource compiled into the running module. The size check below treats
// anything shorter than a header as missing.
std::span<const std::uint8_t> resourceBytes(std::int32_t id) {
    return platform::findResource(platform::moduleHandle(), platform::kResourceTypeBitmap, id);
}

// Reads four bytes little-endian, the way BMP headers store their fields. Example: bytes 01 02 00
// 00 give 513.
std::uint32_t read32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

std::unique_ptr<platform::Bitmap> load(std::int32_t id) {
    return platform::loadBitmapResource(platform::moduleHandle(), id);
}

// Reads row y of the decoded surface as 32-bit words, with red in bits 16 to 23, green in 8 to 15
// and blue in 0 to 7, as the helpers below extract.
std::uint32_t pixel(const platform::Bitmap& b, std::int32_t x, std::int32_t y) {
    return b.surface().row32(y)[x];
}

int red(std::uint32_t p) { return int(p >> 16 & 0xFF); }
int green(std::uint32_t p) { return int(p >> 8 & 0xFF); }
int blue(std::uint32_t p) { return int(p & 0xFF); }
// Integer luma with the 0.299, 0.587 and 0.114 weights scaled by 1000: pure white gives 255 and
// pure red gives 76.
int luma(std::uint32_t p) { return (red(p) * 299 + green(p) * 587 + blue(p) * 114) / 1000; }

// Packs a colour into the same layout as pixel, so a decoded pixel can be compared with it
// directly; the top byte stays zero.
std::uint32_t toPixel(Rgb c) {
    return std::uint32_t(toByte(c.r)) << 16 | std::uint32_t(toByte(c.g)) << 8 | toByte(c.b);
}

TEST(ArtworkBitmaps, EachDecodesWithItsSizeAndDepth) {
    for (const Expected& e : kBitmaps) {
        SCOPED_TRACE(e.id);
        const auto bytes = resourceBytes(e.id);
        // 54 bytes covers the BMP file header and info header, so the fixed offsets read below
        // stay in range.
        ASSERT_GE(bytes.size(), 54u) << "no such resource";
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
        // In a BMP info header, offset 28 holds the bits per pixel, 30 the compression (0 for
        // none) and 46 the number of palette colours used.
        EXPECT_EQ(bytes[28] | bytes[29] << 8, e.bitsPerPixel);
        EXPECT_EQ(read32(bytes, 30), 0u) << "uncompressed";
        if (e.bitsPerPixel == 8) {
            // A palette of its own, not a handful of fixed colours.
            const std::uint32_t colors = read32(bytes, 46);
            EXPECT_GE(colors, 128u);
            EXPECT_LE(colors, 256u);
        }
        const auto bitmap = platform::decodeBmp(bytes);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->width(), e.width);
        EXPECT_EQ(bitmap->height(), e.height);
    }
}

// Runs the generator twice in one process. Each entry must match the other run and the bytes
// compiled in, in kBitmaps order.
TEST(ArtworkBitmaps, GeneratingAgainGivesTheBytesTheBuildCompiledIn) {
    std::string error;
    const auto first = generateArtwork(error);
    ASSERT_TRUE(first) << error;
    const auto second = generateArtwork(error);
    ASSERT_TRUE(second) << error;
    ASSERT_EQ(first->size(), std::size(kBitmaps));
    ASSERT_EQ(second->size(), first->size());
    for (std::size_t i = 0; i < first->size(); ++i) {
        const ArtworkBitmap& a = (*first)[i];
        SCOPED_TRACE(a.id);
        EXPECT_EQ(a.id, kBitmaps[i].id);
        EXPECT_TRUE(a.bmp == (*second)[i].bmp) << "a second run in the same process differs";
        const auto built = resourceBytes(a.id);
        // The two-range std::equal also fails when the lengths differ.
        EXPECT_TRUE(std::equal(a.bmp.begin(), a.bmp.end(), built.begin(), built.end()))
            << "the build's own run of the generator gave other bytes";
    }
}

TEST(ArtworkBitmaps, ThePluginLibraryCarriesEveryOne) {
    std::vector<zylhost::ModuleResource> resources;
    std::string error;
    // Reads the resources stored in the plug-in library named by ORBITONE_PLUGIN, so the bytes
    // checked are the ones that library actually carries.
    ASSERT_TRUE(zylhost::readModuleResources(ORBITONE_PLUGIN, resources, error)) << error;
    for (const Expected& e : kBitmaps) {
        SCOPED_TRACE(e.id);
        const zylhost::ModuleResource* r =
            zylhost::findModuleResource(resources, "BITMAP", std::uint32_t(e.id));
        ASSERT_NE(r, nullptr);
        const auto built = resourceBytes(e.id);
        EXPECT_TRUE(std::equal(r->bytes.begin(), r->bytes.end(), built.begin(), built.end(),
                               [](char a, std::uint8_t b) { return std::uint8_t(a) == b; }));
    }
}

// Every frame of a strip, drawn at any knob of its kind, continues the panel: all its
// pixels outside the knob's round shape are the background's pixels there.
TEST(KnobStrips, EveryFrameCarriesThePanelUnderEveryKnobOfItsKind) {
    const auto background = load(kPanelBackgroundId);
    ASSERT_TRUE(background);
    // Pixels whose centre lies farther than this from the knob's centre must match the panel;
    // pixels closer in belong to the knob and may differ.
    constexpr double kKnobReach = 20.5;
    auto check = [&](const platform::Bitmap& strip, std::span<const PixelRect> knobs) {
        for (std::int32_t k = 0; k < kKnobFrameCount; ++k)
            for (const PixelRect& at : knobs)
                for (std::int32_t y = 0; y < kKnobSize; ++y)
                    for (std::int32_t x = 0; x < kKnobSize; ++x) {
                        // The distance is measured from pixel centres, hence the 0.5; for an even
                        // kKnobSize the centre falls between the two middle pixels.
                        const double dx = x + 0.5 - kKnobSize / 2.0, dy = y + 0.5 - kKnobSize / 2.0;
                        if (std::sqrt(dx * dx + dy * dy) <= kKnobReach) continue;
                        // ASSERT ends this call of check at the first mismatch, so one bad frame
                        // reports a single pixel.
                        ASSERT_EQ(pixel(strip, x, k * kKnobSize + y),
                                  pixel(*background, at.left + x, at.top + y))
                            << "frame " << k << " at the knob " << at.left << ", " << at.top
                            << ", pixel " << x << ", " << y;
                    }
    };
    const auto unipolar = load(kUnipolarKnobId), bipolar = load(kBipolarKnobId);
    ASSERT_TRUE(unipolar && bipolar);
    check(*unipolar, kUnipolarKnobs);
    check(*bipolar, kBipolarKnobs);
}

// The lit part of a frame: its amber pixels, counted, with their mean column.
struct Light {
    int pixels = 0;
    double meanX = 0.0;
};
Light lightOf(const platform::Bitmap& strip, std::int32_t frame) {
    Light l;
    for (std::int32_t y = 0; y < kKnobSize; ++y)
        for (std::int32_t x = 0; x < kKnobSize; ++x) {
            const std::uint32_t p = pixel(strip, x, frame * kKnobSize + y);
            // Amber means strong red, fair green and little blue; the frame 1 check below uses the
            // same thresholds.
            if (red(p) >= 200 && green(p) >= 120 && blue(p) <= 110) {
                ++l.pixels;
                l.meanX += x + 0.5;
            }
        }
    // The test guards the division for an unlit frame, leaving meanX at 0.
    if (l.pixels) l.meanX /= l.pixels;
    return l;
}

TEST(KnobStrips, TheUnipolarRingLightsFromTheMinimumUpToTheValue) {
    const auto strip = load(kUnipolarKnobId);
    ASSERT_TRUE(strip);
    EXPECT_EQ(lightOf(*strip, 0).pixels, 0) << "the minimum is unlit";
    // Each frame must light strictly more pixels than the one before, so the ring only grows as
    // the value rises.
    for (std::int32_t k = 1; k < kKnobFrameCount; ++k)
        EXPECT_GT(lightOf(*strip, k).pixels, lightOf(*strip, k - 1).pixels) << "frame " << k;
    // Frame 1 lights only the start of the ring, at its lower left.
    for (std::int32_t y = 0; y < kKnobSize; ++y)
        for (std::int32_t x = 0; x < kKnobSize; ++x) {
            // Frame 1 starts at row kKnobSize.
            const std::uint32_t p = pixel(*strip, x, kKnobSize + y);
            if (red(p) >= 200 && green(p) >= 120 && blue(p) <= 110) {
                EXPECT_LT(x, kKnobSize / 2);
                EXPECT_GT(y, kKnobSize / 2);
            }
        }
}

TEST(KnobStrips, TheBipolarRingLightsFromTheTopCentreTowardsTheValue) {
    const auto strip = load(kBipolarKnobId);
    ASSERT_TRUE(strip);
    constexpr std::int32_t kMiddle = kKnobFrameCount / 2;
    EXPECT_EQ(lightOf(*strip, kMiddle).pixels, 0) << "the middle frame is unlit";
    for (std::int32_t d = 1; d <= kMiddle; ++d) {
        SCOPED_TRACE(d);
        // Both sides are measured at the same distance d from the middle. The mirror check below
        // allows 2 pixels plus a twentieth of the right side, so 100 lit pixels may differ by 7.
        const Light left = lightOf(*strip, kMiddle - d), right = lightOf(*strip, kMiddle + d);
        EXPECT_GT(left.pixels, lightOf(*strip, kMiddle - d + 1).pixels);
        EXPECT_GT(right.pixels, lightOf(*strip, kMiddle + d - 1).pixels);
        EXPECT_LT(left.meanX, kKnobSize / 2.0) << "values below the middle light the left";
        EXPECT_GT(right.meanX, kKnobSize / 2.0) << "values above the middle light the right";
        // Mirror images up to antialiasing.
        EXPECT_NEAR(left.pixels, right.pixels, 2 + right.pixels / 20);
    }
}

TEST(ArtworkBitmaps, ImagesDrawnKeyedHaveNoPureWhite) {
    // These four images are drawn keyed, and none of their pixels may be pure white (0xFFFFFF in
    // pixel's layout).
    for (std::int32_t id : {kUnipolarKnobId, kBipolarKnobId, kVerticalHandleId, kHorizontalHandleId}) {
        SCOPED_TRACE(id);
        const auto bitmap = load(id);
        ASSERT_TRUE(bitmap);
        for (std::int32_t y = 0; y < bitmap->height(); ++y)
            for (std::int32_t x = 0; x < bitmap->width(); ++x)
                ASSERT_NE(pixel(*bitmap, x, y), 0xFFFFFFu) << x << ", " << y;
    }
}

TEST(ArtworkBitmaps, ButtonsAreDarkWhenOffAndLitYellowWhenOn) {
    for (std::int32_t id : {kInvertStereoButtonId, kLockButtonId, kSquareWaveButtonId,
                            kSineWaveButtonId, kRampWaveButtonId, kTriangleWaveButtonId}) {
        SCOPED_TRACE(id);
        const auto b = load(id);
        ASSERT_TRUE(b);
        // The off face is the top kButtonStateHeight rows and the on face the rows below it; the
        // two are read in step, pixel by pixel.
        long offLuma = 0, onRed = 0, onGreen = 0, onBlue = 0;
        int offMarks = 0, onMarks = 0;  // the symbol or caption on each face
        for (std::int32_t y = 0; y < kButtonStateHeight; ++y)
            for (std::int32_t x = 0; x < b->width(); ++x) {
                const std::uint32_t off = pixel(*b, x, y), on = pixel(*b, x, y + kButtonStateHeight);
                offLuma += luma(off);
                onRed += red(on);
                onGreen += green(on);
                onBlue += blue(on);
                // Marks are bright pixels on the dark off face and dark pixels on the lit on face;
                // more than 12 of each means a symbol or caption is drawn.
                offMarks += luma(off) > 150;
                onMarks += luma(on) < 110;
            }
        // The averages are taken over one face: width times kButtonStateHeight pixels.
        const long n = long(b->width()) * kButtonStateHeight;
        EXPECT_LT(offLuma / n, 110);
        EXPECT_GT(onRed / n, 190);
        EXPECT_GT(onGreen / n, 140);
        EXPECT_LT(onBlue / n, 110);
        EXPECT_GT(offMarks, 12);
        EXPECT_GT(onMarks, 12);
    }
}

TEST(PanelBackground, ValueWindowsAreNavyAndControlsSitInTheirRecesses) {
    const auto background = load(kPanelBackgroundId);
    ASSERT_TRUE(background);
    const std::uint32_t navy = toPixel(kNavy), slot = toPixel(kSlot);
    // Every pixel inside each value window must equal the navy colour exactly, not merely come
    // close.
    for (const PixelRect& box : kValueBoxes)
        for (std::int32_t y = box.top; y < box.bottom; ++y)
            for (std::int32_t x = box.left; x < box.right; ++x)
                ASSERT_EQ(pixel(*background, x, y), navy) << x << ", " << y;
    // Buttons and slider handles round their corners over the recess colour; the panel
    // has that colour at each corner of their places.
    std::vector<PixelRect> places = {kInvertStereoButton, kLockButton, kRangeSlider, kOutputSlider,
                                     kMixSlider};
    // Each pass adds one wave button from each of the two rows, eight in all.
    for (std::int32_t i = 0; i < 4; ++i) {
        places.push_back(waveButton(kOscillatorWaveLeft, i));
        places.push_back(waveButton(kLfoWaveLeft, i));
    }
    // right and bottom are exclusive, as the value-box loop treats them, so the last pixel of a
    // place is at right - 1 and bottom - 1.
    for (const PixelRect& r : places)
        for (const auto& [x, y] : {std::pair{r.left, r.top}, std::pair{r.right - 1, r.top},
                                  std::pair{r.left, r.bottom - 1}, std::pair{r.right - 1, r.bottom - 1}})
            EXPECT_EQ(pixel(*background, x, y), slot) << x << ", " << y;
}

TEST(InformationScreen, TheVersionBandIsDarkAndClearForWhiteText) {
    const auto screen = load(kInformationScreenId);
    ASSERT_TRUE(screen);
    // Inside the screen's one-pixel border.
    for (std::int32_t y = kVersionBand.top; y < kVersionBand.bottom; ++y)
        for (std::int32_t x = 1; x < kPanelWidth - 1; ++x) ASSERT_LT(luma(pixel(*screen, x, y)), 70) << x << ", " << y;
}

}  // namespace
