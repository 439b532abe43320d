#include "value_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace orbitone {
namespace {

constexpr std::size_t kTextCapacity = 32;
constexpr float kPercentStep = 0.01f;         // 0.009999999776482582
constexpr float kBipolarPercentStep = 0.005f;  // 0.004999999888241291

// trunc(x * factor + 0.5) - shift, printed with `suffix`. A number too large for a box (a
// host may store any float) is shown in short scientific form, as are infinities and NaN.
const char* formatScaled(char* out, float x, double factor, double shift, const char* suffix) {
    const double n = std::trunc(double{x} * factor + 0.5) - shift;
    if (std::fabs(n) < 1e9)
        std::snprintf(out, kTextCapacity, "%lld%s", static_cast<long long>(n), suffix);
    else
        std::snprintf(out, kTextCapacity, "%.3g%s", n, suffix);
    return out;
}

std::optional<float> readNumber(char* text) {
    if (text == nullptr) return std::nullopt;
    if (char* comma = std::strchr(text, ',')) *comma = '.';
    float f = 0.0f;
    if (std::sscanf(text, "%f", &f) != 1 || std::isnan(f)) return std::nullopt;
    return f;
}

}  // namespace

// Each formatter keeps its own buffer, one per thread, so that no two threads ever write
// the same text. The initial-exec model keeps these few bytes in the static TLS block
// even in a library loaded at run time, where the dynamic model's lazily made blocks
// trip up the leak checker's walk of thread storage.
const char* formatPercent(float x) {
    [[gnu::tls_model("initial-exec")]] thread_local char text[kTextCapacity];
    return formatScaled(text, x, 100.0, 0.0, "%");
}

const char* formatWhole(float x) {
    [[gnu::tls_model("initial-exec")]] thread_local char text[kTextCapacity];
    return formatScaled(text, x, 100.0, 0.0, "");
}

const char* formatBipolarPercent(float x) {
    [[gnu::tls_model("initial-exec")]] thread_local char text[kTextCapacity];
    return formatScaled(text, x, 200.0, 100.0, "%");
}

std::optional<float> parsePercent(char* text) {
    const std::optional<float> f = readNumber(text);
    if (!f) return std::nullopt;
    const float clamped = *f < 0.0f ? 0.0f : (*f > 100.0f ? 100.0f : *f);
    return static_cast<float>(double{clamped} * double{kPercentStep});
}

std::optional<float> parseBipolarPercent(char* text) {
    const std::optional<float> f = readNumber(text);
    if (!f) return std::nullopt;
    const float clamped = *f < -100.0f ? -100.0f : (*f > 100.0f ? 100.0f : *f);
    return static_cast<float>((double{clamped} + 100.0) * double{kBipolarPercentStep});
}

}  // namespace orbitone
