// The bitmaps drawn at the other device scales, as the build compiled them in: for each
// scale the twelve of the 1x set, at the device size of their logical size and with
// their depth; the generator's bytes; the plug-in's copy; knob strips that carry the
// panel under every knob at the scale's own device positions; and pictures drawn at the
// scale (finer than the 1x ones enlarged).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <span>

#include "artwork.h"
#include "bitmap_resources.h"
#include "module.h"
#include "module_resources.h"
#include "panel_layout.h"
#include "resources.h"

namespace {

using namespace orbitone;
using namespace orbitone::artwork;
using namespace orbitone::panel;
using platform::DeviceScale;

constexpr DeviceScale kScaled[] = {DeviceScale::fromHalves(3), DeviceScale::fromHalves(4), DeviceScale::fromHalves(6)};

struct Expected {
    std::int32_t id;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t bitsPerPixel;
};

constexpr Expected kBitmaps[] = {
    {kPanelBackgroundId, 352, 262, 24},  {kVerticalHandleId, 12, 22, 24},
    {kHorizontalHandleId, 22, 12, 24},   {kInformationScreenId, 352, 262, 24},
    {kInvertStereoButtonId, 65, 32, 24}, {kLockButtonId, 65, 32, 24},
    {kSquareWaveButtonId, 22, 32, 24},   {kSineWaveButtonId, 22, 32, 24},
    {kRampWaveButtonId, 22, 32, 24},     {kTriangleWaveButtonId, 22, 32, 24},
    {kUnipolarKnobId, 42, 2730, 8},      {kBipolarKnobId, 42, 2730, 24},
};

std::span<const std::uint8_t> resourceBytes(std::int32_t id, DeviceScale scale) {
    return platform::findResource(platform::moduleHandle(), platform::bitmapResourceType(scale), id);
}

std::unique_ptr<platform::Bitmap> load(std::int32_t id, DeviceScale scale) {
    return platform::loadBitmapResource(platform::moduleHandle(), id, scale);
}

std::uint32_t pixel(const platform::Bitmap& b, std::int32_t x, std::int32_t y) { return b.surface().row32(y)[x]; }

TEST(ScaledArtwork, EveryScaleHasTheTwelveAtTheDeviceSizeOfTheirLogicalSize) {
    for (const DeviceScale scale : kScaled) {
        SCOPED_TRACE(scale.factor());
        for (const Expected& e : kBitmaps) {
            SCOPED_TRACE(e.id);
            const auto bytes = resourceBytes(e.id, scale);
            ASSERT_GT(bytes.size(), 54u);
            EXPECT_EQ(std::uint16_t(bytes[28] | bytes[29] << 8), e.bitsPerPixel);
            const auto bitmap = load(e.id, scale);
            ASSERT_TRUE(bitmap);
            EXPECT_EQ(bitmap->width(), scale.toDevice(e.width));
            EXPECT_EQ(bitmap->height(), scale.toDevice(e.height));
        }
    }
    // The knob strips keep whole frames: 65 of the device size of a knob.
    EXPECT_EQ(load(kUnipolarKnobId, DeviceScale::fromHalves(3))->height(), 65 * 63);
}

TEST(ScaledArtwork, GeneratingAgainGivesTheBytesTheBuildCompiledIn) {
    for (const DeviceScale scale : kScaled) {
        SCOPED_TRACE(scale.factor());
        std::string error;
        const auto bitmaps = generateArtwork(error, scale);
        ASSERT_TRUE(bitmaps) << error;
        ASSERT_EQ(bitmaps->size(), std::size(kBitmaps));
        for (const ArtworkBitmap& a : *bitmaps) {
            SCOPED_TRACE(a.id);
            EXPECT_EQ(a.scale, scale);
            EXPECT_EQ(a.fileName, scaledFileName(a.fileName.substr(0, a.fileName.find('@')) + ".bmp", scale));
            const auto built = resourceBytes(a.id, scale);
            EXPECT_TRUE(std::equal(a.bmp.begin(), a.bmp.end(), built.begin(), built.end()))
                << "the build's own run of the generator gave other bytes";
        }
    }
    EXPECT_EQ(scaledFileName("lock_button.bmp", DeviceScale::fromHalves(3)), "lock_button@1.5x.bmp");
    EXPECT_EQ(scaledFileName("lock_button.bmp", DeviceScale{}), "lock_button.bmp");
}

TEST(ScaledArtwork, ThePluginLibraryCarriesEveryScale) {
    std::vector<zylhost::ModuleResource> resources;
    std::string error;
    ASSERT_TRUE(zylhost::readModuleResources(ORBITONE_PLUGIN, resources, error)) << error;
    for (const DeviceScale scale : kScaled)
        for (const Expected& e : kBitmaps) {
            SCOPED_TRACE(platform::bitmapResourceType(scale) + " " + std::to_string(e.id));
            const zylhost::ModuleResource* r =
                zylhost::findModuleResource(resources, platform::bitmapResourceType(scale), std::uint32_t(e.id));
            ASSERT_NE(r, nullptr);
            const auto built = resourceBytes(e.id, scale);
            EXPECT_TRUE(std::equal(r->bytes.begin(), r->bytes.end(), built.begin(), built.end(),
                                   [](char a, std::uint8_t b) { return std::uint8_t(a) == b; }));
        }
}

// At every scale each frame continues the panel at every knob of its kind: its pixels
// outside the knob's round shape are the scaled background's at the knob's device place
// (at 1.5x the knobs sit at device pixels of half-pixel logical positions).
TEST(ScaledArtwork, KnobFramesCarryThePanelUnderEveryKnobAtEveryScale) {
    for (const DeviceScale scale : kScaled) {
        SCOPED_TRACE(scale.factor());
        const auto background = load(kPanelBackgroundId, scale);
        ASSERT_TRUE(background);
        const std::int32_t size = scale.toDevice32(kKnobSize);
        const double reach = 20.5 * scale.factor();
        auto check = [&](const platform::Bitmap& strip, std::span<const PixelRect> knobs) {
            for (std::int32_t k = 0; k < kKnobFrameCount; k += 8)
                for (const PixelRect& logical : knobs) {
                    const PixelRect at = scale.toDevice(logical);
                    ASSERT_EQ(at.width(), size);
                    for (std::int32_t y = 0; y < size; ++y)
                        for (std::int32_t x = 0; x < size; ++x) {
                            const double dx = x + 0.5 - size / 2.0, dy = y + 0.5 - size / 2.0;
                            if (std::sqrt(dx * dx + dy * dy) <= reach) continue;
                            ASSERT_EQ(pixel(strip, x, k * size + y), pixel(*background, at.left + x, at.top + y))
                                << "frame " << k << " at the knob " << logical.left << ", " << logical.top
                                << ", pixel " << x << ", " << y;
                        }
                }
        };
        const auto unipolar = load(kUnipolarKnobId, scale), bipolar = load(kBipolarKnobId, scale);
        ASSERT_TRUE(unipolar && bipolar);
        check(*unipolar, kUnipolarKnobs);
        check(*bipolar, kBipolarKnobs);
    }
}

// The share of logical pixels whose device pixels are not all one colour: 0 for the 1x
// picture enlarged, most of them for lines, rings and text drawn at the scale.
double finerThanBlocks(const platform::Bitmap& b, DeviceScale scale, std::int32_t width, std::int32_t height) {
    std::int32_t finer = 0;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t first = pixel(b, scale.toDevice32(x), scale.toDevice32(y));
            bool same = true;
            for (std::int32_t dy = scale.toDevice32(y); dy < scale.toDevice32(y + 1) && same; ++dy)
                for (std::int32_t dx = scale.toDevice32(x); dx < scale.toDevice32(x + 1) && same; ++dx)
                    same = pixel(b, dx, dy) == first;
            if (!same) ++finer;
        }
    return double(finer) / (double(width) * height);
}

TEST(ScaledArtwork, PicturesAreDrawnAtTheirScaleNotEnlarged) {
    for (const DeviceScale scale : {DeviceScale::fromHalves(4), DeviceScale::fromHalves(6)}) {
        SCOPED_TRACE(scale.factor());
        struct Case {
            std::int32_t id, width, height;
            double atLeast;
        };
        for (const Case& c : {Case{kPanelBackgroundId, 352, 262, 0.5}, Case{kInformationScreenId, 352, 262, 0.1},
                              Case{kLockButtonId, 65, 32, 0.3}, Case{kSineWaveButtonId, 22, 32, 0.3},
                              Case{kBipolarKnobId, 42, 42 * 8, 0.5}}) {
            SCOPED_TRACE(c.id);
            const auto bitmap = load(c.id, scale);
            ASSERT_TRUE(bitmap);
            EXPECT_GT(finerThanBlocks(*bitmap, scale, c.width, c.height), c.atLeast);
        }
    }
}

}  // namespace
