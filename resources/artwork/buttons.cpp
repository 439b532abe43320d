// The two-state buttons: the four waveform buttons (1016 to 1019, 22 x 32) and the two
// switches (1011 InvertStereo, 1012 LockL<R, 65 x 32). Off (dark grey) in the upper
// 16 rows, on (lit yellow) in the lower. Each state fills its whole rectangle; its
// rounded corners are drawn over the recess colour the background puts around it.
#include <vector>

#include "artwork.h"
#include "panel_layout.h"
#include "panel_style.h"
#include "shapes.h"

namespace orbitone::artwork {

using namespace panel;
namespace {

constexpr double kCornerRadius = 2.5;
constexpr double kStroke = 1.6;

// The button's face in one state.
Canvas drawFace(std::int32_t width, bool lit, DeviceScale scale) {
    Canvas c(width, kButtonStateHeight, kSlot, scale);
    const double w = width, h = kButtonStateHeight;
    const RoundRect face{0.0, 0.0, w, h, kCornerRadius};
    paintShape(c, face, [&](double, double y) {
        const double t = std::clamp(y / h, 0.0, 1.0);
        return lit ? mix(Rgb{255, 228, 112}, Rgb{236, 168, 22}, t) : mix(kButtonTop, kButtonBottom, t);
    });
    if (lit) {
        // Light from inside: brightest in the middle.
        c.tint(c.bounds(),
               [&](double x, double y) {
                   const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
                   return face(x, y) < 0.0 ? 0.35 * std::max(0.0, 1.0 - (dx * dx + dy * dy)) : 0.0;
               },
               kLitHot);
    }
    // A highlight along the top edge and a darker lower edge.
    const RoundRect inner{0.5, 0.5, w - 0.5, h - 0.5, kCornerRadius - 0.5};
    c.fillColor(face.area(), [&](double x, double y) { return y < 3.0 ? std::fabs(inner(x, y)) - 0.5 : 1.0; },
                lit ? Rgb{255, 248, 200} : Rgb{136, 139, 146}, 0.9);
    c.fillColor(face.area(), [&](double x, double y) { return y > h - 3.0 ? std::fabs(inner(x, y)) - 0.5 : 1.0; },
                lit ? Rgb{176, 112, 0} : Rgb{34, 36, 40}, 0.7);
    return c;
}

// The waveform's symbol: about one cycle across the middle of the button.
Polyline waveSymbol(std::int32_t id) {
    constexpr double kLeft = 5.5, kRight = 16.5, kHigh = 4.5, kLow = 11.5;
    constexpr double kMid = (kLeft + kRight) / 2.0;
    Polyline p;
    p.width = kStroke;
    switch (id) {
        case kSquareWaveButtonId:
            p.add(kLeft - 1.0, kLow);
            p.add(kLeft + 1.0, kLow);
            p.add(kLeft + 1.0, kHigh);
            p.add(kMid, kHigh);
            p.add(kMid, kLow);
            p.add(kRight - 1.0, kLow);
            p.add(kRight - 1.0, kHigh);
            p.add(kRight + 1.0, kHigh);
            break;
        case kSineWaveButtonId:
            for (int i = 0; i <= 32; ++i) {
                const double t = i / 32.0;
                p.add(kLeft - 1.0 + t * (kRight - kLeft + 2.0),
                      (kHigh + kLow) / 2.0 - (kLow - kHigh) / 2.0 * exactSin(2.0 * kPi * t));
            }
            break;
        case kRampWaveButtonId:  // a rising ramp, twice
            p.add(kLeft - 1.0, kLow);
            p.add(kMid, kHigh);
            p.add(kMid, kLow);
            p.add(kRight + 1.0, kHigh);
            break;
        default:  // triangle
            p.add(kLeft - 1.0, kLow);
            p.add(kLeft + (kRight - kLeft) / 4.0 - 0.5, kHigh);
            p.add(kMid, kLow);
            p.add(kRight - (kRight - kLeft) / 4.0 + 0.5, kHigh);
            p.add(kRight + 1.0, kLow);
            break;
    }
    return p;
}

RgbImage stack(const Canvas& off, const Canvas& on) {
    Canvas c(off.width(), 2 * kButtonStateHeight, {}, off.scale());
    c.paste(off, {0, 0});
    c.paste(on, {0, kButtonStateHeight});
    return c.toImage();
}

}  // namespace

RgbImage drawWaveButton(std::int32_t id, DeviceScale scale) {
    Canvas off = drawFace(kWaveButtonWidth, false, scale), on = drawFace(kWaveButtonWidth, true, scale);
    const Polyline symbol = waveSymbol(id);
    fillShape(off, symbol, kButtonSymbol);
    fillShape(on, symbol, kLitSymbol);
    return stack(off, on);
}

RgbImage drawSwitchButton(const char* caption, DeviceScale scale) {
    Canvas off = drawFace(kSwitchButtonWidth, false, scale), on = drawFace(kSwitchButtonWidth, true, scale);
    const PixelRect box{0, 0, kSwitchButtonWidth, kButtonStateHeight};
    off.drawText(caption, kButtonCaption, {0, 1, kSwitchButtonWidth, kButtonStateHeight + 1},
                 Align::Center, grey(20), 0.6);
    off.drawText(caption, kButtonCaption, box, Align::Center, kButtonSymbol);
    on.drawText(caption, kButtonCaption, {0, 1, kSwitchButtonWidth, kButtonStateHeight + 1},
                Align::Center, Rgb{255, 246, 200}, 0.6);
    on.drawText(caption, kButtonCaption, box, Align::Center, kLitSymbol);
    return stack(off, on);
}

}  // namespace orbitone::artwork
