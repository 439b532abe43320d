// The generator's own pieces: its trigonometry, the palette reduction of the 8-bit knob
// strip and the BMP files it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <span>

#include "bitmap_resources.h"
#include "bmp_file.h"
#include "exact_math.h"
#include "palette.h"

namespace {

using namespace orbitone::artwork;

// The exact functions are checked against the standard library at 4001 angles spaced 0.0123 apart,
// about four turns each way, and atan2 at every point of an 81 by 81 grid.
TEST(ExactMath, AgreesWithTheLibraryToFarBelowAPixel) {
    for (int i = -2000; i <= 2000; ++i) {
        const double a = i * 0.0123;
        ASSERT_NEAR(exactSin(a), std::sin(a), 1e-13) << a;
        ASSERT_NEAR(exactCos(a), std::cos(a), 1e-13) << a;
    }
    for (int i = -40; i <= 40; ++i)
        for (int j = -40; j <= 40; ++j) {
            const double y = i * 0.37, x = j * 0.41;
            // The origin is skipped, since it gives atan2 no direction to compare.
            if (x == 0.0 && y == 0.0) continue;
            ASSERT_NEAR(exactAtan2(y, x), std::atan2(y, x), 1e-13) << y << ", " << x;
        }
    // The axes exactly where the knob's angles are measured from.
    EXPECT_EQ(exactAtan2(0.0, 1.0), 0.0);
    // The positive x axis must give exactly 0; the other three axes only need to match their
    // multiples of kPi to within a few units in the last place.
    EXPECT_DOUBLE_EQ(exactAtan2(1.0, 0.0), kPi / 2.0);
    EXPECT_DOUBLE_EQ(exactAtan2(0.0, -1.0), kPi);
    EXPECT_DOUBLE_EQ(exactAtan2(-1.0, 0.0), -kPi / 2.0);
}

// Red is 4x, green 4y and blue 2(x + y), so pixel (2, 3) is 0x080C0A. Red and green fix the pixel
// alone, so a 64 by 64 image holds 4096 different colours, each channel at most 252.
RgbImage gradient(std::int32_t width, std::int32_t height) {
    RgbImage image{width, height, {}};
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            image.pixels.push_back(std::uint32_t(x * 4) << 16 | std::uint32_t(y * 4) << 8 |
                                   std::uint32_t((x + y) * 2));
    return image;
}

// Looks up the pixel's palette index and returns the colour stored under it.
std::uint32_t colorOf(const IndexedImage& image, std::size_t i) {
    return image.palette[image.indices[i]];
}

// Six pixels in four distinct colours, with duplicates, must give a palette of exactly four
// entries that maps every pixel back to its own colour.
TEST(Palette, APictureOfFewColoursKeepsThemAll) {
    RgbImage image{3, 2, {0x102030, 0xFFFFFF, 0x102030, 0x000000, 0xABCDEF, 0xFFFFFF}};
    const IndexedImage indexed = quantize(image, {});
    EXPECT_EQ(indexed.palette.size(), 4u);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) EXPECT_EQ(colorOf(indexed, i), image.pixels[i]);
}

TEST(Palette, ManyColoursShareAPaletteAndTheExactOnesKeepTheirValue) {
    RgbImage image = gradient(64, 64);  // 4096 colours
    // Pixel 5 is at (5, 0), 777 at (9, 12) and 4095 at (63, 63), spread over the picture.
    const std::vector<std::uint32_t> exact = {image.pixels[5], image.pixels[777], image.pixels[4095],
                                              0x123456 /* not in the picture */};
    const IndexedImage indexed = quantize(image, exact);
    ASSERT_LE(indexed.palette.size(), kMaxPaletteColors);
    // More than 200 entries shows that the palette is filled out rather than collapsed onto a few
    // colours.
    EXPECT_GT(indexed.palette.size(), 200u);
    int worst = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const std::uint32_t want = image.pixels[i], got = colorOf(indexed, i);
        if (std::find(exact.begin(), exact.end(), want) != exact.end()) {
            ASSERT_EQ(got, want) << "pixel " << i;
        }
        // Shifts of 0, 8 and 16 select blue, green and red; worst keeps the largest single-channel
        // error over all pixels.
        for (int shift = 0; shift <= 16; shift += 8)
            worst = std::max(worst, std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF)));
    }
    EXPECT_LE(worst, 16) << "the median cut should spread the palette over the picture";
    EXPECT_EQ(std::count(indexed.palette.begin(), indexed.palette.end(), 0x123456u), 0)
        << "an exact colour the picture does not use takes no entry";
}

TEST(BmpFile, TwentyFourAndEightBitFilesDecodeToTheirPixels) {
    // Odd widths, so every row needs padding.
    const RgbImage image = gradient(5, 3);
    auto decoded = orbitone::platform::decodeBmp(encodeBmp24(image));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->width(), 5);
    ASSERT_EQ(decoded->height(), 3);
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 5; ++x) EXPECT_EQ(decoded->surface().row32(y)[x], image.at(x, y));

    const std::vector<std::uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
    // Fourteen indices fill the 7 by 2 picture row by row, pixel (x, y) at y * 7 + x; seven
    // one-byte pixels leave each row short of a four-byte boundary.
    const std::vector<std::uint8_t> indices = {0, 1, 2, 3, 4, 4, 3, 2, 1, 0, 1, 1, 2, 2};
    const std::vector<std::uint8_t> file = encodeBmp8(7, 2, indices, palette);
    // These offsets fall inside the 40-byte info header, which follows the 14-byte file header.
    EXPECT_EQ(file[28], 8);                       // bits a pixel
    EXPECT_EQ(file[46], palette.size());          // colours used
    decoded = orbitone::platform::decodeBmp(file);
    ASSERT_TRUE(decoded);
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 7; ++x)
            EXPECT_EQ(decoded->surface().row32(y)[x], palette[indices[std::size_t(y * 7 + x)]]);
}

}  // namespace
