/*
 * Turns a written scale factor into a supported DeviceScale, and a scale back into its shortest
 * decimal name. Parsing accepts only digits with an optional point, then snaps the value to the
 * nearest supported scale.
 */
#include "device_scale.h"

namespace orbitone::platform {

std::optional<DeviceScale> parseDeviceScale(std::string_view text) {
    // Digits, then optionally a point and more digits; at least one digit in all.
    constexpr std::size_t kMaxDigits = 12;
    double whole = 0.0, fraction = 0.0, place = 1.0;
    std::size_t digits = 0, i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
        whole = whole * 10.0 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
            place /= 10.0;
            fraction += (text[i] - '0') * place;
        }
    }
    // Only the whole text may be consumed. "2." and ".5" pass, with one digit each, while "1e2"
    // stops at 'e' and fails; "1.5" gives 1 + 0.5 = 1.5, three halves.
    if (i != text.size() || digits == 0 || digits > kMaxDigits) return std::nullopt;
    const double factor = whole + fraction;
    // "0" and "0.000" end here; a tiny value like ".5" passes and becomes 1x.
    if (!(factor > 0.0)) return std::nullopt;
    return nearestSupportedScale(factor);
}

std::string deviceScaleName(DeviceScale scale) {
    // Three halves give "1" plus ".5", so "1.5"; four halves give "2".
    std::string name = std::to_string(scale.halves() / 2);
    if (scale.halves() % 2 != 0) name += ".5";
    return name;
}

}  // namespace orbitone::platform
