// The value boxes' texts: parameter values in [0, 1] shown as whole numbers, and typed
// numbers read back.
//
// Each formatter answers a text of its own that its next call on the same thread
// overwrites: pass it on at once. The parsers read a number from the start of the text
// ("50%" reads 50, leading blanks are skipped, a decimal comma is taken as a point; the
// first comma of the text is changed to a point in place).
#pragma once

#include <optional>

namespace orbitone {

// trunc(x * 100 + 0.5) with "%": 0.5 is "50%".
const char* formatPercent(float x);
// trunc(x * 100 + 0.5): 0.5 is "50".
const char* formatWhole(float x);
// trunc(x * 200 + 0.5) - 100 with "%": 0 is "-100%", 0.5 is "0%", 1 is "100%".
const char* formatBipolarPercent(float x);

// A percentage, clamped to 0..100, as a value in [0, 1]: "50" gives 0.5, "250" 1.0.
// Nothing for a text without a number at its start (or "nan").
std::optional<float> parsePercent(char* text);
// A bipolar percentage, clamped to -100..100, as a value in [0, 1]: "-100" gives 0,
// "0" gives 0.5, "75" gives 0.875.
std::optional<float> parseBipolarPercent(char* text);

}  // namespace orbitone
