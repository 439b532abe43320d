// CSpecialDigit: a whole number drawn with digit glyphs from a strip of the glyphs 0 to 9
// one below the other, each digit at a place of its own. It shows the value limited to
// its range, with leading zeros, most significant digit first; it ignores the mouse.
//
// [ui thread]
#pragma once

#include <cstdint>

#include "control.h"

namespace orbitone {

// The most digits a digit display shows.
inline constexpr std::int32_t kMaxDigits = 7;

class CSpecialDigit : public CControl {
public:
    // `digitCount` (at most kMaxDigits; negatives count as none) places from `xPositions`
    // and `yPositions` (null: 0), in the coordinates the size rectangle is in. The range is
    // 0 to the largest number of that many digits.
    CSpecialDigit(const Rect& size, CValueListener* listener, std::int32_t tag, std::int32_t initialValue,
                  std::int32_t digitCount, const std::int32_t* xPositions, const std::int32_t* yPositions,
                  std::int32_t digitWidth, std::int32_t digitHeight, CImage* background);

    // ---- overrides ----------------------------------------------------------------------
    ~CSpecialDigit() override;
    void paint(CPaintContext* context) override;
    bool isOfKind(const char* name) override;

    // ---- virtual operations added, in slot order --------------------------------------
    // The value over the range's top, within [0, 1]; 0 when that is not a number.
    virtual float getNormalizedValue();
    // -----------------------------------------------------------------------------------

    std::int32_t getDigitCount() const { return digitCount; }
    // The digits shown for the value now, most significant first (each 0 to 9).
    void shownDigits(std::int32_t (&digits)[kMaxDigits]) const;

protected:
    std::int32_t digitCount = 0;
    std::int32_t digitX[kMaxDigits] = {};
    std::int32_t digitY[kMaxDigits] = {};
    std::int32_t digitWidth = 0;
    std::int32_t digitHeight = 0;
};

}  // namespace orbitone
