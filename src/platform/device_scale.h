// DeviceScale: how many device pixels a logical pixel covers on a high-density screen.
//
// Views, controls and the editor work in logical pixels; windows, bitmaps and device
// contexts in device pixels. A scale is kept as a count of half pixels (2 is 1x, 3 is
// 1.5x), so every mapping is exact integer arithmetic.
//
// The mapping rule, the only one used anywhere (toolkit and artwork alike): every edge
// is mapped on its own, device = round(logical x scale) with halves rounded up
// (floor(logical x scale + 1/2)). Sizes are never scaled by themselves: a rectangle's
// device size is the difference of its mapped edges, so two rectangles that share an edge
// in logical pixels share it in device pixels too, and no seam or overlap can appear
// between them at a non-integer scale. Mapping back, a device pixel belongs to the
// logical pixel whose mapped span holds it.
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "surface.h"

namespace orbitone::platform {

class DeviceScale {
public:
    // 1x.
    constexpr DeviceScale() = default;
    // `halves` half pixels per logical pixel; values below 2 give 1x.
    static constexpr DeviceScale fromHalves(std::int32_t halves) {
        DeviceScale s;
        s.halves_ = std::max(halves, kOneHalves);
        return s;
    }

    constexpr std::int32_t halves() const { return halves_; }
    constexpr double factor() const { return halves_ / 2.0; }
    constexpr bool isOne() const { return halves_ == kOneHalves; }
    constexpr bool isWhole() const { return halves_ % 2 == 0; }

    // The device coordinate of a logical edge.
    constexpr std::int64_t toDevice(std::int64_t logical) const {
        return floorDivide(logical * halves_ + 1, 2);
    }
    // The logical pixel holding device pixel `device`: the largest x with
    // toDevice(x) <= device.
    constexpr std::int64_t toLogical(std::int64_t device) const {
        return ceilDivide(2 * device + 1, halves_) - 1;
    }
    // The smallest logical length whose device length (from an edge at 0) covers
    // `device` pixels.
    constexpr std::int64_t toLogicalCovering(std::int64_t device) const {
        return device <= 0 ? 0 : toLogical(device - 1) + 1;
    }
    // Clamped to 32 bits.
    constexpr std::int32_t toDevice32(std::int64_t logical) const { return clamp32(toDevice(logical)); }
    constexpr std::int32_t toLogical32(std::int64_t device) const { return clamp32(toLogical(device)); }

    // The rectangle with each edge mapped.
    constexpr PixelRect toDevice(const PixelRect& r) const {
        return {toDevice32(r.left), toDevice32(r.top), toDevice32(r.right), toDevice32(r.bottom)};
    }
    // The smallest logical rectangle whose mapping covers the device rectangle.
    constexpr PixelRect toLogicalCovering(const PixelRect& r) const {
        return {toLogical32(r.left), toLogical32(r.top), clamp32(toLogical(std::int64_t(r.right) - 1) + 1),
                clamp32(toLogical(std::int64_t(r.bottom) - 1) + 1)};
    }

    friend constexpr bool operator==(DeviceScale, DeviceScale) = default;

private:
    static constexpr std::int32_t kOneHalves = 2;
    static constexpr std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
        return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
    }
    static constexpr std::int64_t ceilDivide(std::int64_t a, std::int64_t b) { return -floorDivide(-a, b); }
    static constexpr std::int32_t clamp32(std::int64_t v) {
        return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    }

    std::int32_t halves_ = kOneHalves;
};

// The scales the panel's artwork is drawn at, smallest first; every other scale asked for
// is answered with the nearest of these.
inline constexpr std::array<DeviceScale, 4> kSupportedScales = {
    DeviceScale::fromHalves(2), DeviceScale::fromHalves(3), DeviceScale::fromHalves(4),
    DeviceScale::fromHalves(6)};

// The supported scale nearest to `factor` (a tie goes to the smaller one); 1x for a
// factor that is not a finite number above 0.
constexpr DeviceScale nearestSupportedScale(double factor) {
    if (!(factor > 0.0) || factor > 1e6) return factor > 1e6 ? kSupportedScales.back() : DeviceScale{};
    DeviceScale best = kSupportedScales.front();
    double bestDistance = factor > best.factor() ? factor - best.factor() : best.factor() - factor;
    for (const DeviceScale s : kSupportedScales) {
        const double d = factor > s.factor() ? factor - s.factor() : s.factor() - factor;
        if (d < bestDistance) {
            best = s;
            bestDistance = d;
        }
    }
    return best;
}

// A scale written as a plain decimal number ("2", "1.5", "3.0"), nearest supported;
// nullopt for anything else (empty, signs, exponents, trailing text, 0).
std::optional<DeviceScale> parseDeviceScale(std::string_view text);

// "1", "1.5", "2", "3", ...: the factor in its shortest decimal form.
std::string deviceScaleName(DeviceScale scale);

}  // namespace orbitone::platform
