// The value boxes' texts: whole numbers from parameter values, halves rounding up, and
// typed numbers read back in each box's scale.
#include "value_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace orbitone {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The expected strings follow adding a half and truncating toward zero: 0.875 gives 87.5 + 0.5 =
// 88, and -0.5 gives -50 + 0.5 = -49.5, cut to -49. The bipolar column maps 0..1 onto -100..100,
// so 0.875 becomes 75%.
TEST(ValueText, FormatsWholeNumbersRoundingHalvesUp) {
    struct Case {
        float value;
        const char* percent;
        const char* whole;
        const char* bipolar;
    };
    const Case cases[] = {
        {0.0f, "0%", "0", "-100%"},
        {0.5f, "50%", "50", "0%"},
        {1.0f, "100%", "100", "100%"},
        {0.004f, "0%", "0", "-99%"},
        {0.006f, "1%", "1", "-99%"},
        {0.005f, "0%", "0", "-99%"},  // the float nearest 0.005 lies just below it
        {0.0025f, "0%", "0", "-100%"},
        {0.875f, "88%", "88", "75%"},
        {-0.5f, "-49%", "-49", "-199%"},  // trunc toward zero of -49.5
        {2.0f, "200%", "200", "300%"},
        {1e30f, "1e+32%", "1e+32", "2e+32%"},
        {-3e38f, "-3e+40%", "-3e+40", "-6e+40%"},
        {kInf, "inf%", "inf", "inf%"},
    };
    for (const Case& c : cases) {
        // Each failure is labelled with the value of its case.
        SCOPED_TRACE(c.value);
        EXPECT_EQ(std::string(formatPercent(c.value)), c.percent);
        EXPECT_EQ(std::string(formatWhole(c.value)), c.whole);
        EXPECT_EQ(std::string(formatBipolarPercent(c.value)), c.bipolar);
    }
    // a NaN prints as such, without any undefined conversion
    EXPECT_NE(std::string(formatPercent(kNaN)).find("nan"), std::string::npos);
}

// Typed numbers map back by dividing by 100 for the percent scale, and by (x + 100) / 200 for the
// bipolar one, clamped to 0..1. For example, "42" gives 0.42 and 142 / 200 = 0.71. Text without a
// leading number, or with a NaN, gives no value.
TEST(ValueText, ReadsTypedNumbersInEachScale) {
    struct Case {
        const char* typed;
        std::optional<float> percent;
        std::optional<float> bipolar;
    };
    const Case cases[] = {
        {"50", 0.5f, 0.75f},
        {"100", 1.0f, 1.0f},
        {"0", 0.0f, 0.5f},
        {"-100", 0.0f, 0.0f},
        {"75", 0.75f, 0.875f},
        {"50%", 0.5f, 0.75f},
        {"  42", 0.42f, 0.71f},
        {"1,5", 0.015f, 0.5075f},
        {"55,4", 0.554f, 0.777f},
        {"250", 1.0f, 1.0f},
        {"-300", 0.0f, 0.0f},
        {"1e9", 1.0f, 1.0f},
        {"inf", 1.0f, 1.0f},
        {"abc", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"%50", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each parser gets its own writable copy, because parsing rewrites the buffer it reads.
        std::string a = c.typed, b = c.typed;
        EXPECT_EQ(parsePercent(a.data()), c.percent);
        EXPECT_EQ(parseBipolarPercent(b.data()), c.bipolar);
    }
    // A null pointer gives no value.
    EXPECT_EQ(parsePercent(nullptr), std::nullopt);
}

// Only the first comma is replaced, in the caller's buffer, so "12,5,7" reads as 12.5 and yields
// 0.125.
TEST(ValueText, TheFirstCommaBecomesAPointInPlace) {
    std::string text = "12,5,7";
    EXPECT_EQ(parsePercent(text.data()), 0.125f);
    EXPECT_EQ(text, "12.5,7");
}

}  // namespace
}  // namespace orbitone
