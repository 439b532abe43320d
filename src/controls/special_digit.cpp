/*
 * Shows an integer value as a row of digit glyphs taken from a vertical strip in the background
 * image. The constructor caps the digit count, sets the range from 0 to the largest number of that
 * many digits, and copies each digit's position. shownDigits limits the value to the range and
 * splits it into decimal digits from the most significant. paint then draws each digit by
 * offsetting into the strip by the digit's glyph height.
 */
#include "special_digit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image.h"
#include "paint_context.h"
#include "truncation.h"

namespace orbitone {
namespace {

// The strip holds this many glyphs, one per decimal digit.
constexpr std::int64_t kGlyphCount = 10;

}  // namespace

CSpecialDigit::CSpecialDigit(const Rect& size, CValueListener* valueListener, std::int32_t controlTag,
                             std::int32_t initialValue, std::int32_t count, const std::int32_t* xPositions,
                             const std::int32_t* yPositions, std::int32_t width, std::int32_t height,
                             CImage* background)
    : CControl(size, valueListener, controlTag, background), digitCount(std::clamp(count, 0, kMaxDigits)),
      digitWidth(width), digitHeight(height) {
    // Three digits give 1000, so maxValue is 999; a count of 0 gives maxValue 0.
    std::int64_t largest = 1;
    for (std::int32_t i = 0; i < digitCount; ++i) largest *= kGlyphCount;
    value = float(initialValue);
    minValue = 0.0f;
    maxValue = float(largest - 1);
    for (std::int32_t i = 0; i < digitCount; ++i) {
        // A null position array places every digit at 0 on that axis.
        digitX[i] = xPositions != nullptr ? xPositions[i] : 0;
        digitY[i] = yPositions != nullptr ? yPositions[i] : 0;
    }
}

CSpecialDigit::~CSpecialDigit() = default;

bool CSpecialDigit::isOfKind(const char* name) {
    return name != nullptr && (std::strcmp(name, "CSpecialDigit") == 0 || CControl::isOfKind(name));
}

float CSpecialDigit::getNormalizedValue() {
    // A zero maxValue with a zero value gives NaN, shown as 0; 500 out of 999 gives about 0.5.
    const float normalized = value / maxValue;
    if (std::isnan(normalized)) return 0.0f;
    return std::clamp(normalized, 0.0f, 1.0f);
}

void CSpecialDigit::shownDigits(std::int32_t (&digits)[kMaxDigits]) const {
    // 1. The number, limited to the range.
    const std::int64_t top = truncToInt32(maxValue);
    const std::int64_t bottom = truncToInt32(minValue);
    std::int64_t number = truncToInt32(value);
    // NaN fails every comparison, so it is tested first.
    if (std::isnan(value))  // no number: the range's bottom
        number = bottom;
    else if (number >= top)
        number = top;
    else if (number < bottom)
        number = bottom;
    // 2. Its digits from the most significant one; a range whose top has fewer digits
    //    than the display shows zeros in front.
    std::int64_t divisor = (top + 1) / kGlyphCount;
    // Every entry is zeroed, including those past digitCount.
    for (std::int32_t i = 0; i < kMaxDigits; ++i) digits[i] = 0;
    for (std::int32_t i = 0; i < digitCount; ++i) {
        // Once the divisor reaches 0, the remaining places show 0.
        const std::int64_t digit = divisor > 0 ? number / divisor : 0;
        number -= digit * divisor;
        divisor /= kGlyphCount;
        // The clamp keeps the glyph index within the strip: with top 1500 the divisor is 150, and
        // 1500 / 150 = 10 is shown as 9.
        digits[i] = std::int32_t(std::clamp<std::int64_t>(digit, 0, kGlyphCount - 1));
    }
}

void CSpecialDigit::paint(CPaintContext* context) {
    // Nothing is drawn without both a context and a strip, but the redraw mark is still cleared.
    if (context != nullptr && backgroundImage != nullptr) {
        std::int32_t digits[kMaxDigits];
        shownDigits(digits);
        // 3. Each digit's glyph from the strip.
        for (std::int32_t i = 0; i < digitCount; ++i) {
            const Rect place{digitX[i], digitY[i], saturate32(std::int64_t(digitX[i]) + digitWidth),
                             saturate32(std::int64_t(digitY[i]) + digitHeight)};
            // The source is offset down the strip by the digit's glyphs: digit 7 with a height of
            // 20 is read from y 140.
            drawBackground(*context, *backgroundImage, place, {0, saturate32(std::int64_t(digitHeight) * digits[i])});
        }
    }
    setNeedsRedraw(false);
}

}  // namespace orbitone
