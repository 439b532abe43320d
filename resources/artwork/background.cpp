// The panel background (1001): brushed grey metal, engraved group frames with their
// captions, the recesses of the buttons and sliders, the sliders' tick marks and the
// range scale, navy windows behind the value boxes and the product's name.
#include <optional>

#include "artwork.h"
#include "panel_layout.h"
#include "panel_style.h"
#include "shapes.h"

namespace orbitone::artwork {

using namespace panel;
namespace {

// ---------------------------------------------------------------------------------
// Brushed metal

std::uint32_t hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    std::uint32_t h = std::uint32_t(x) * 0x8DA6B343u ^ std::uint32_t(y) * 0xD8163841u ^
                      seed * 0xCB1AB31Fu;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

double unit(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    return double(hash(x, y, seed)) / 4294967296.0;
}

// Smooth noise along one row: random values at whole t, eased in between.
double rowNoise(double t, std::int32_t row, std::uint32_t seed) {
    const double i = std::floor(t);
    const double f = t - i;
    const double a = unit(std::int32_t(i), row, seed), b = unit(std::int32_t(i) + 1, row, seed);
    return a + (b - a) * (f * f * (3.0 - 2.0 * f));
}

constexpr double kMetalLevel = 178.0;

// Brightness of the metal at device pixel (x, y): every row its own long streaks, finer
// streaks over them and a grain, as a brush leaves them. The streaks run along the
// logical position, so they keep their length at every scale; rows and grain are the
// device pixels' own, as fine as the screen shows them.
double metal(std::int32_t x, std::int32_t y, DeviceScale scale) {
    const double along = (x + 0.5) / scale.factor() - 0.5;  // x itself at 1x
    const std::int32_t band = scale.toLogical32(y) / 3;
    const double row = (unit(0, y, 1) - 0.5) * 3.0 + (unit(0, band, 6) - 0.5) * 2.0;
    const double streak = (rowNoise(along / 41.0 + unit(1, y, 2) * 97.0, y, 3) - 0.5) * 8.0;
    const double fine = (rowNoise(along / 7.0 + unit(2, y, 4) * 31.0, y, 5) - 0.5) * 4.0;
    const double grain = (unit(x, y, 7) - 0.5) * 3.0;
    return kMetalLevel + row + streak + fine + grain;
}

Rgb metalColor(double level) { return {level - 4.0, level - 2.0, level + 2.0}; }

// Where the knobs are, the panel under each of them is the panel under the first: one
// film strip serves all knobs of its kind, and each of its frames carries the panel it
// covers. Around each knob the metal blends from that copy back into its own over
// kBlendMargin pixels, so no seam shows. All of it in device pixels: the knobs' device
// rectangles are of one size at every scale.
constexpr std::int32_t kBlendMargin = 7;
constexpr PixelRect kCanonicalKnob = kUnipolarKnobs[0];

double knobAwareMetal(std::int32_t x, std::int32_t y, DeviceScale scale) {
    const double own = metal(x, y, scale);
    const PixelRect canonical = scale.toDevice(kCanonicalKnob);
    const std::int32_t margin = scale.toDevice32(kBlendMargin);
    auto blendTowards = [&](const PixelRect& logical) -> std::optional<double> {
        const PixelRect k = scale.toDevice(logical);
        const std::int32_t dx = std::max({k.left - x, x - (k.right - 1), 0});
        const std::int32_t dy = std::max({k.top - y, y - (k.bottom - 1), 0});
        const std::int32_t d = std::max(dx, dy);
        if (d >= margin) return std::nullopt;
        const double copy = metal(x - k.left + canonical.left, y - k.top + canonical.top, scale);
        if (d == 0) return copy;
        const double w = 1.0 - double(d) / margin;
        return own * (1.0 - w) + copy * w;
    };
    for (const PixelRect& k : kUnipolarKnobs)
        if (auto v = blendTowards(k)) return *v;
    for (const PixelRect& k : kBipolarKnobs)
        if (auto v = blendTowards(k)) return *v;
    return own;
}

void drawMetal(Canvas& c) {
    for (std::int32_t y = 0; y < c.deviceHeight(); ++y)
        for (std::int32_t x = 0; x < c.deviceWidth(); ++x)
            c.at(x, y) = metalColor(knobAwareMetal(x, y, c.scale()));
}

// The plate's edge: a dark line outside, a light one inside, darker metal near the rim.
void drawPlateEdge(Canvas& c) {
    const double w = c.width(), h = c.height();
    c.tint(c.bounds(),
           [&](double x, double y) {
               const double d = std::min({x, y, w - x, h - y});
               return d < 5.0 ? 0.10 * (5.0 - d) / 5.0 : 0.0;
           },
           grey(40));
    fillShape(c, outlineOf(RoundRect{1.5, 1.5, w - 0.5, h - 0.5, 4.0}, 1.0), kEngraveLight, 0.8);
    fillShape(c, outlineOf(RoundRect{0.5, 0.5, w - 0.5, h - 0.5, 4.0}, 1.0), grey(64));
}

// ---------------------------------------------------------------------------------
// Engraving

// Text cut into the metal: a light edge below, the dark letters above it.
void engraveText(Canvas& c, std::string_view text, const TextStyle& style, PixelRect box,
                 Align align, Rgb color = kCaption) {
    c.drawText(text, style, {box.left, box.top + 1, box.right, box.bottom + 1}, align,
               kEngraveLight, 0.75);
    c.drawText(text, style, box, align, color);
}

// A groove one pixel wide along the rounded rectangle through the centres of its edge
// pixels, with its light lower edge one pixel right and down, left open behind `gap`.
void engraveFrame(Canvas& c, PixelRect r, double radius, PixelRect gap = {}) {
    auto open = [gap](double x, double y) {
        return x >= gap.left && x < gap.right && y >= gap.top && y < gap.bottom;
    };
    const RoundRect dark{r.left + 0.5, r.top + 0.5, r.right - 0.5, r.bottom - 0.5, radius};
    const RoundRect light{r.left + 1.5, r.top + 1.5, r.right + 0.5, r.bottom + 0.5, radius};
    auto groove = [&](const RoundRect& shape, Rgb color, double opacity) {
        const auto line = outlineOf(shape, 1.0);
        c.fillColor(line.area(),
                    [&](double x, double y) { return open(x, y) ? 1.0 : line(x, y); }, color,
                    opacity);
    };
    groove(light, kEngraveLight, 0.9);
    groove(dark, kEngraveDark, 1.0);
}

// A framed group: the frame with the caption set into its top edge, near the left.
void drawGroup(Canvas& c, PixelRect frame, std::string_view caption) {
    constexpr std::int32_t kCaptionInset = 9, kCaptionPad = 3, kCaptionHalfHeight = 7;
    PixelRect gap{};
    PixelRect text{};
    if (!caption.empty()) {
        const std::int32_t width = textWidth(caption, kGroupCaption);
        text = {frame.left + kCaptionInset, frame.top - kCaptionHalfHeight,
                frame.left + kCaptionInset + width + 2, frame.top + kCaptionHalfHeight};
        gap = {text.left - kCaptionPad, frame.top - 2, text.right + kCaptionPad, frame.top + 3};
    }
    engraveFrame(c, frame, 5.0, gap);
    if (!caption.empty()) engraveText(c, caption, kGroupCaption, text, Align::Left);
}

// The caption under a knob, centred on it.
void captionUnder(Canvas& c, PixelRect knob, std::string_view caption) {
    engraveText(c, caption, kControlCaption,
                {knob.left - 12, knob.bottom + 1, knob.right + 12, knob.bottom + 13}, Align::Center);
}

// ---------------------------------------------------------------------------------
// Recesses, ticks and windows

// The dark recess a button or slider sits in: one pixel larger than the control all
// round, so the control's own corners (drawn over kSlot) meet it without a seam.
void drawSlot(Canvas& c, PixelRect control) {
    const PixelRect r = grown(control, 1);
    const RoundRect slot = roundRectOf(r, 3.0);
    const RoundRect below{slot.left, slot.top + 1.0, slot.right, slot.bottom + 1.0, 3.0};
    const RoundRect above{slot.left, slot.top - 1.0, slot.right, slot.bottom - 1.0, 3.0};
    fillShape(c, above, kEngraveDark, 0.45);
    fillShape(c, below, kEngraveLight, 0.9);
    fillShape(c, slot, kSlot);
}

// A tick: a dark line with a light one beside it, from (x0, y0) to (x1, y1) in pixels;
// the light line lies one pixel right (vertical ticks) or down (horizontal ones).
void engraveTick(Canvas& c, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    const bool vertical = x0 == x1;
    for (std::int32_t y = y0; y <= y1; ++y)
        for (std::int32_t x = x0; x <= x1; ++x) {
            c.blend(x + (vertical ? 1 : 0), y + (vertical ? 0 : 1), kEngraveLight, 0.9);
            c.blend(x, y, kEngraveDark, 1.0);
        }
}

void drawVerticalSlider(Canvas& c, PixelRect s, std::string_view caption) {
    drawSlot(c, s);
    const double cx = (s.left + s.right) / 2.0;
    fillShape(c, Segment{cx, s.top + 5.0, cx, s.bottom - 5.0, 2.0}, kSlotGroove);
    // A tick at the handle's centre line for every tenth of the travel, longer at the
    // ends and the middle; on both sides of the recess.
    const std::int32_t travel = s.height() - kHandleLength;
    for (std::int32_t i = 0; i <= 10; ++i) {
        const std::int32_t y = s.top + travel * i / 10 + kHandleLength / 2 - 1;
        const std::int32_t length = i % 5 == 0 ? 6 : 3;
        engraveTick(c, s.left - 3 - length, y, s.left - 4, y);
        engraveTick(c, s.right + 3, y, s.right + 2 + length, y);
    }
    engraveText(c, caption, kControlCaption, {s.left - 20, s.bottom + 3, s.right + 20, s.bottom + 15},
                Align::Center);
}

void drawRangeSlider(Canvas& c) {
    const PixelRect s = kRangeSlider;
    drawSlot(c, s);
    const double cy = (s.top + s.bottom) / 2.0;
    fillShape(c, Segment{s.left + 5.0, cy, s.right - 5.0, cy, 2.0}, kSlotGroove);
    engraveText(c, "Range", kControlCaption, {s.left, s.top - 16, s.right, s.top - 4}, Align::Center);
    // One mark under each of the four handle positions, with the range it selects.
    static constexpr const char* kMarks[kRangePositions] = {"10", "60", "250", "1000"};
    const std::int32_t travel = s.width() - kHandleLength;
    for (std::int32_t i = 0; i < kRangePositions; ++i) {
        const std::int32_t x = s.left + travel * i / (kRangePositions - 1) + kHandleLength / 2 - 1;
        engraveTick(c, x, s.bottom + 3, x, s.bottom + 5);
        engraveText(c, kMarks[i], kScaleLabel, {x - 15, s.bottom + 7, x + 17, s.bottom + 17},
                    Align::Center);
    }
}

// The window behind a value box: navy, sunk into the metal by a one-pixel bevel.
void drawValueWindow(Canvas& c, PixelRect box) {
    const PixelRect r = grown(box, 1);
    for (std::int32_t x = r.left; x < r.right; ++x) {
        c.blend(x, r.top, kEngraveDark, 0.9);
        c.blend(x, r.bottom - 1, kEngraveLight, 0.9);
    }
    for (std::int32_t y = r.top + 1; y < r.bottom - 1; ++y) {
        c.blend(r.left, y, kEngraveDark, 0.7);
        c.blend(r.right - 1, y, kEngraveLight, 0.7);
    }
    c.fillPixels(box, kNavy);
}

// ---------------------------------------------------------------------------------
// The name

// A small planet with its orbit, then the name, centred in the title area together.
void drawTitle(Canvas& c) {
    const PixelRect area = kTitleArea;
    constexpr std::int32_t kMarkWidth = 20, kMarkGap = 5;
    const std::int32_t nameWidth = textWidth("ORBITONE", kTitle);
    const std::int32_t left = area.left + (std::int32_t(area.width()) - kMarkWidth - kMarkGap - nameWidth) / 2;
    const double cx = left + kMarkWidth / 2.0, cy = (area.top + area.bottom) / 2.0;
    const EllipseOutline orbit{cx, cy, 9.6, 3.6, degrees(18), 1.4};
    // The orbit passes behind the planet at the top and in front of it below.
    auto front = [&](double x, double y) {
        const double dx = x - cx, dy = cy - y;
        return dx * exactSin(degrees(18)) - dy * exactCos(degrees(18)) > 0.0;
    };
    fillShape(c, orbit, kNavy, 0.9);
    paintShape(c, Disc{cx, cy, 5.2}, [&](double x, double y) {
        return mix(Rgb{40, 78, 160}, kNavy, std::clamp((x - cx + y - cy) / 10.0 + 0.5, 0.0, 1.0));
    });
    c.fillColor(orbit.area(), [&](double x, double y) { return front(x, y) ? orbit(x, y) : 1.0; },
                kNavy, 0.9);
    const PixelRect name{left + kMarkWidth + kMarkGap, area.top, area.right, area.bottom};
    c.drawText("ORBITONE", kTitle, {name.left, name.top + 1, name.right, name.bottom + 1},
               Align::Left, kEngraveLight, 0.8);
    c.drawText("ORBITONE", kTitle, name, Align::Left, kNavy);
}

}  // namespace

RgbImage drawPanelBackground(DeviceScale scale) {
    Canvas c(kPanelWidth, kPanelHeight, {}, scale);
    drawMetal(c);
    drawPlateEdge(c);

    drawGroup(c, {8, 14, 132, 255}, "Oscillator");
    drawGroup(c, {139, 14, 260, 132}, "LFO");
    drawGroup(c, {139, 168, 260, 255}, "Envelope");
    drawGroup(c, {264, 45, 346, 228}, "");

    captionUnder(c, kUnipolarKnobs[0], "LFO Amount");
    captionUnder(c, kBipolarKnobs[0], "Env.Amount");
    captionUnder(c, kUnipolarKnobs[1], "Frequency");
    captionUnder(c, kUnipolarKnobs[2], "Roll-Off");
    captionUnder(c, kUnipolarKnobs[3], "Speed");
    captionUnder(c, kBipolarKnobs[1], "Env.Amount");
    captionUnder(c, kUnipolarKnobs[4], "Attack");
    captionUnder(c, kUnipolarKnobs[5], "Decay");

    for (std::int32_t i = 0; i < 4; ++i) {
        drawSlot(c, waveButton(kOscillatorWaveLeft, i));
        drawSlot(c, waveButton(kLfoWaveLeft, i));
    }
    drawSlot(c, kInvertStereoButton);
    drawSlot(c, kLockButton);
    drawRangeSlider(c);
    drawVerticalSlider(c, kOutputSlider, "Output");
    drawVerticalSlider(c, kMixSlider, "Mix");

    for (const PixelRect& box : kValueBoxes) drawValueWindow(c, box);
    drawTitle(c);
    return c.toImage();
}

}  // namespace orbitone::artwork
