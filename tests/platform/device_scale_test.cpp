// The device scale: the one rule that maps logical edges to device pixels, its inverse,
// the supported scales and how a scale is read from text.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "device_scale.h"

namespace {

using namespace orbitone::platform;

constexpr DeviceScale k1x = DeviceScale::fromHalves(2);
constexpr DeviceScale k15x = DeviceScale::fromHalves(3);
constexpr DeviceScale k2x = DeviceScale::fromHalves(4);
constexpr DeviceScale k3x = DeviceScale::fromHalves(6);

// Each edge is rounded on its own, halves up: -1.5 -> -1, 1.5 -> 2, 4.5 -> 5.
TEST(DeviceScale, EdgesMapToTheirRoundedProductHalvesUp) {
    struct Case {
        DeviceScale scale;
        std::vector<std::int64_t> logical;
        std::vector<std::int64_t> device;
    };
    const Case cases[] = {
        {k1x, {-3, -1, 0, 1, 7, 352}, {-3, -1, 0, 1, 7, 352}},
        {k15x, {-3, -2, -1, 0, 1, 2, 3, 4, 5, 19, 61, 352, 262}, {-4, -3, -1, 0, 2, 3, 5, 6, 8, 29, 92, 528, 393}},
        {k2x, {-3, 0, 1, 5, 352, 262}, {-6, 0, 2, 10, 704, 524}},
        {k3x, {-1, 0, 1, 352, 262}, {-3, 0, 3, 1056, 786}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale.factor());
        for (std::size_t i = 0; i < c.logical.size(); ++i) {
            EXPECT_EQ(c.scale.toDevice(c.logical[i]), c.device[i]) << c.logical[i];
            EXPECT_EQ(c.scale.toDevice(c.logical[i]), std::int64_t(std::floor(c.logical[i] * c.scale.factor() + 0.5)));
        }
    }
}

// Rectangles that share an edge share it in device pixels: their spans tile the line
// without a gap or an overlap, whatever the sizes and positions.
TEST(DeviceScale, AdjacentSpansTileTheDeviceLine) {
    for (const DeviceScale scale : kSupportedScales) {
        SCOPED_TRACE(scale.factor());
        std::int64_t covered = scale.toDevice(-20);
        for (std::int64_t edge = -20, width = 1; edge < 400; edge += width, width = width % 5 + 1) {
            EXPECT_EQ(scale.toDevice(edge), covered) << "gap or overlap at " << edge;
            covered = scale.toDevice(edge + width);
            EXPECT_GE(covered - scale.toDevice(edge), width) << "a logical pixel less than a device pixel";
        }
    }
}

// Every device pixel maps back to the logical pixel whose span holds it.
TEST(DeviceScale, DevicePixelsMapBackToTheLogicalPixelHoldingThem) {
    for (const DeviceScale scale : kSupportedScales) {
        SCOPED_TRACE(scale.factor());
        for (std::int64_t d = -50; d < 800; ++d) {
            const std::int64_t x = scale.toLogical(d);
            EXPECT_LE(scale.toDevice(x), d);
            EXPECT_LT(d, scale.toDevice(x + 1));
        }
    }
    EXPECT_EQ(k2x.toLogical(200), 100);
    EXPECT_EQ(k2x.toLogical(201), 100);
    EXPECT_EQ(k15x.toLogical(1), 0);  // logical 0 covers device 0 and 1
    EXPECT_EQ(k15x.toLogical(2), 1);
    // The logical rectangle that covers a device one.
    const PixelRect covering = k15x.toLogicalCovering(PixelRect{1, 2, 5, 6});
    EXPECT_EQ(covering.left, 0);
    EXPECT_EQ(covering.top, 1);
    EXPECT_EQ(covering.right, 3);
    EXPECT_EQ(covering.bottom, 4);
    EXPECT_EQ(k2x.toLogicalCovering(21), 11);
    EXPECT_EQ(k2x.toLogicalCovering(0), 0);
}

TEST(DeviceScale, ScalesAreReadAsPlainNumbersAndAnsweredWithTheNearestSupported) {
    struct Case {
        const char* text;
        std::int32_t halves;  // 0: refused
    };
    const Case cases[] = {
        {"1", 2},   {"1.5", 3}, {"2", 4},    {"3", 6},    {"2.0", 4},  {"1.25", 2}, {"1.3", 3},
        {"1.75", 3}, {"2.4", 4}, {"2.6", 6}, {"4", 6},    {"0.5", 2},  {"9999", 6}, {".5", 2},
        {"", 0},    {"0", 0},   {"-2", 0},   {"2x", 0},   {" 2", 0},   {"1e1", 0},  {"1.5.1", 0},
        {"abc", 0}, {".", 0},   {"0.0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto scale = parseDeviceScale(c.text);
        if (c.halves == 0) {
            EXPECT_FALSE(scale.has_value());
        } else {
            ASSERT_TRUE(scale.has_value());
            EXPECT_EQ(scale->halves(), c.halves);
        }
    }
    EXPECT_EQ(nearestSupportedScale(std::nan("")), k1x);
    EXPECT_EQ(nearestSupportedScale(-1.0), k1x);
    EXPECT_EQ(nearestSupportedScale(2.5), k2x);  // a tie goes to the smaller
    EXPECT_EQ(deviceScaleName(k15x), "1.5");
    EXPECT_EQ(deviceScaleName(k3x), "3");
    EXPECT_EQ(DeviceScale::fromHalves(0), k1x);
}

}  // namespace
