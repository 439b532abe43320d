// Trigonometry for the artwork that gives the same bits on every machine.
//
// The library's sin, cos and atan2 may differ in the last bit between C libraries and
// versions, which could move an antialiased edge by one level and change the bitmaps.
// These use only additions, multiplications, divisions and square roots, which IEEE
// arithmetic rounds exactly, in a fixed order (the generator is built without
// contraction into fused multiply-adds).
#pragma once

namespace orbitone::artwork {

inline constexpr double kPi = 3.14159265358979323846;

[[nodiscard]] double exactSin(double radians);
[[nodiscard]] double exactCos(double radians);
// The angle of (x, y) counter-clockwise from the positive x axis, in (-pi, pi].
[[nodiscard]] double exactAtan2(double y, double x);

constexpr double degrees(double d) { return d * (kPi / 180.0); }

}  // namespace orbitone::artwork
