// Float to integer conversions of the controls' geometry: rounding toward zero as the
// drawing rules ask, without undefined behaviour for values that do not fit.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace orbitone {

// Rounds toward zero; saturates at the ends of the 32-bit range, and a NaN gives 0.
inline std::int32_t truncToInt32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    if (v <= double(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(v);
}

// Into the 32-bit range, saturating at its ends.
inline std::int32_t saturate32(std::int64_t v) {
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(v);
}

}  // namespace orbitone
