// BMP decoding and bitmap resources.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bitmap_resources.h"
#include "resources.h"

namespace {

using namespace orbitone::platform;

// Resource ids of the test bitmaps (see CMakeLists.txt).
constexpr std::int32_t kRgb24Id = 100;
// The second 24-bit bitmap; the first test expects it to load as 4 × 3 pixels wide and 2 high,
// holding the same pattern as id 100.
constexpr std::int32_t kRgb24TopDownId = 101;
constexpr std::int32_t kPalette8Id = 102;
// No bitmap resource uses this id, so loading it must give nullptr rather than an empty bitmap.
constexpr std::int32_t kMissingId = 4242;

// The colour the test bitmaps hold at (x, y), as written by the script that made them.
PlatformColor patternAt(int x, int y) {
    // Each channel is cut to a byte, so it would wrap past 255. At the sizes checked the largest
    // values are 4 * 40 = 160 and 2 * 60 = 120, so nothing wraps. Example: (2, 1) gives (80, 60,
    // 100 + 14 + 11 = 125).
    return makePlatformColor(std::uint8_t(x * 40), std::uint8_t(y * 60),
                             std::uint8_t(100 + 7 * x + 11 * y));
}

// Reads the 32-bit XRGB word at column x of row y. This is only meaningful for Xrgb32 surfaces,
// which the first test asserts.
PlatformColor colorAt(const Bitmap& b, int x, int y) { return fromXrgb(b.surface().row32(y)[x]); }

TEST(BitmapResources, TwentyFourBitBitmapsLoadWithTheirSizeAndPixels) {
    for (auto [id, width, height] :
         {std::tuple{kRgb24Id, 5, 3}, std::tuple{kRgb24TopDownId, 4, 2}}) {
        SCOPED_TRACE(id);
        // SCOPED_TRACE(id) above tags every failure in this pass with the id being checked.
        auto bitmap = loadBitmapResource(moduleHandle(), id);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->width(), width);
        EXPECT_EQ(bitmap->height(), height);
        EXPECT_EQ(bitmap->format(), PixelFormat::Xrgb32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(colorAt(*bitmap, x, y), patternAt(x, y)) << x << "," << y;
    }
}

TEST(BitmapResources, PaletteBitmapsLoadThroughTheirPalette) {
    // A null module handle reaches the test's own bitmaps here, just as moduleHandle() does.
    auto bitmap = loadBitmapResource(nullptr, kPalette8Id);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width(), 7);
    EXPECT_EQ(bitmap->height(), 4);
    // The six entries in palette-index order. The pixel at (x, y) holds index (x + 2y) % 6. For
    // example, (5, 2) gives 9 % 6 = 3, which is green (0, 128, 0).
    const PlatformColor palette[] = {kPlatformWhite,
                                     kPlatformBlack,
                                     makePlatformColor(255, 0, 0),
                                     makePlatformColor(0, 128, 0),
                                     makePlatformColor(0, 0, 255),
                                     makePlatformColor(12, 34, 56)};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(colorAt(*bitmap, x, y), palette[(x + 2 * y) % 6]);
}

TEST(BitmapResources, AMissingIdGivesNothing) {
    EXPECT_EQ(loadBitmapResource(moduleHandle(), kMissingId), nullptr);
    int elsewhere = 0;
    // A pointer that is not a module handle gives nothing, even for an id that does exist.
    EXPECT_EQ(loadBitmapResource(&elsewhere, kRgb24Id), nullptr);
}

// ---------------------------------------------------------------------------------

std::vector<std::uint8_t> bytesOf(std::int32_t id) {
    // Copies the raw resource bytes so that tests can alter them freely. Later tests index into
    // the copy from offset 14 onward, so they rely on the 14-byte BMP file header being present.
    auto span = findResource(nullptr, kResourceTypeBitmap, id);
    return {span.begin(), span.end()};
}

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    // Writes v little-endian into the four bytes at `at`. For example, 0x12345678 becomes 78 56 34
    // 12. `at + 4` must not exceed the size, because operator[] does no bounds check.
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}

TEST(BmpDecoding, AcceptsAPackedBitmapWithoutFileHeader) {
    std::vector<std::uint8_t> file = bytesOf(kPalette8Id);
    // Dropping the 14-byte file header leaves the info header first, as in a packed DIB with no
    // file header.
    const std::vector<std::uint8_t> packed(file.begin() + 14, file.end());
    auto fromFile = decodeBmp(file), fromPacked = decodeBmp(packed);
    ASSERT_NE(fromPacked, nullptr);
    ASSERT_NE(fromFile, nullptr);
    // 112 bytes: 4 bytes for each of the 7 × 4 pixels.
    EXPECT_EQ(std::memcmp(fromFile->surface().pixels, fromPacked->surface().pixels, 4 * 7 * 4), 0);
}

TEST(BmpDecoding, RejectsWhatItCannotReadSafely) {
    // The unchanged bytes must decode, so each case below fails only because of its own change.
    const std::vector<std::uint8_t> good = bytesOf(kRgb24Id);
    ASSERT_NE(decodeBmp(good), nullptr);
    // Offsets follow the BMP layout: 10 is the pixel-data offset, 14 the info-header size, 18 the
    // width, 22 the height, 26 the planes, 28 the bits per pixel, 30 the compression and 46 the
    // colours used. 0xFFFFFFFB is a width of -5 and 0x80000000 is the most negative int32 height.
    struct Case {
        const char* what;
        void (*spoil)(std::vector<std::uint8_t>&);
    } cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"cut inside the header", [](auto& b) { b.resize(30); }},
        {"cut inside the pixels", [](auto& b) { b.resize(b.size() - 4); }},
        {"small info header", [](auto& b) { put32(b, 14, 12); }},
        {"huge info header", [](auto& b) { put32(b, 14, 0xFFFFFFF0u); }},
        {"two planes", [](auto& b) { put16(b, 26, 2); }},
        {"16 bits a pixel", [](auto& b) { put16(b, 28, 16); }},
        {"compressed", [](auto& b) { put32(b, 30, 1); }},
        {"zero width", [](auto& b) { put32(b, 18, 0); }},
        {"negative width", [](auto& b) { put32(b, 18, 0xFFFFFFFBu); }},
        {"zero height", [](auto& b) { put32(b, 22, 0); }},
        {"most negative height", [](auto& b) { put32(b, 22, 0x80000000u); }},
        {"huge width", [](auto& b) { put32(b, 18, 0x7FFFFFFFu); }},
        {"pixels beyond the end", [](auto& b) { put32(b, 10, 0xFFFFFF00u); }},
        {"palette of 257",
         [](auto& b) {
             // Switching to 8 bits a pixel makes the palette count at 46 apply. 257 is one more
             // entry than an 8-bit index can reach.
             put16(b, 28, 8);
             put32(b, 46, 257);
         }},
        {"full palette missing",
         [](auto& b) {
             // Under the BMP rules, 0 colours used at 8 bits means a full 256-entry palette. The
             // 24-bit file has no room for one before its pixels.
             put16(b, 28, 8);
             put32(b, 46, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy each time keeps the cases independent of one another.
        std::vector<std::uint8_t> bytes = good;
        c.spoil(bytes);
        EXPECT_EQ(decodeBmp(bytes), nullptr);
    }
}

TEST(BmpDecoding, AcceptsALastRowWithoutPaddingAndBlackForIndicesBeyondThePalette) {
    std::vector<std::uint8_t> b = bytesOf(kRgb24Id);  // rows of 15 bytes padded to 16
    // This removes one padding byte from the last stored row, so the rows' pixel bytes are all
    // still present.
    b.pop_back();
    auto bitmap = decodeBmp(b);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(colorAt(*bitmap, 4, 0), patternAt(4, 0));

    std::vector<std::uint8_t> p = bytesOf(kPalette8Id);
    // Colours used becomes 2. The pixel indices are unchanged, so most of them now point past the
    // palette.
    put32(p, 46, 2);  // only white and black are in the palette now
    auto paletted = decodeBmp(p);
    ASSERT_NE(paletted, nullptr);
    EXPECT_EQ(colorAt(*paletted, 0, 0), kPlatformWhite);
    // Index (2 + 0) % 6 = 2 has no palette entry and decodes as black rather than failing the
    // whole bitmap.
    EXPECT_EQ(colorAt(*paletted, 2, 0), kPlatformBlack);  // index 2, beyond the palette
}

}  // namespace

namespace {

// A scaled set is a resource type of its own beside the 1x one, with the same ids.
TEST(BitmapResources, ScaledSetsAreTypesOfTheirOwnWithTheSameIds) {
    // The default scale names the plain bitmap type. Any other scale appends "@" and its factor,
    // so halves 3 gives "1.5x".
    EXPECT_EQ(bitmapResourceType({}), "BITMAP");
    EXPECT_EQ(bitmapResourceType(DeviceScale::fromHalves(3)), "BITMAP@1.5x");
    EXPECT_EQ(bitmapResourceType(DeviceScale::fromHalves(4)), "BITMAP@2x");
    EXPECT_EQ(bitmapResourceType(DeviceScale::fromHalves(6)), "BITMAP@3x");

    // The test module has id 100 at 2x only (a 7 x 4 picture), and nothing at 3x.
    auto at2x = loadBitmapResource(moduleHandle(), kRgb24Id, DeviceScale::fromHalves(4));
    ASSERT_NE(at2x, nullptr);
    EXPECT_EQ(at2x->width(), 7);
    EXPECT_EQ(at2x->height(), 4);
    // There is no fallback to another scale: id 100 exists at 1x and 2x but not at 3x, so 3x gives
    // nullptr.
    EXPECT_EQ(loadBitmapResource(moduleHandle(), kRgb24Id, DeviceScale::fromHalves(6)), nullptr);
    // Id 101 has only a 1x bitmap, so asking for it at 2x gives nothing.
    EXPECT_EQ(loadBitmapResource(moduleHandle(), kRgb24TopDownId, DeviceScale::fromHalves(4)), nullptr);
    // DeviceScale{} selects the 1x set, which has the 5-wide picture and not the 2x one.
    auto at1x = loadBitmapResource(moduleHandle(), kRgb24Id, DeviceScale{});
    ASSERT_NE(at1x, nullptr);
    EXPECT_EQ(at1x->width(), 5);
}

}  // namespace
