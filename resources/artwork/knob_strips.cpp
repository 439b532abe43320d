// The knobs' film strips (1020 unipolar, 1021 bipolar): 65 frames of 42 x 42 pixels,
// frame k showing the value k / 64. Each frame is the panel under the knob with the knob
// drawn over it: a dark housing with a ring of light round a machined cap whose pointer
// shows the value. The ring sweeps 270 degrees clockwise from lower left to lower right,
// as the knob turns. The unipolar ring lights from its minimum up to the value; the
// bipolar ring from its top centre towards the value, so the middle frame is unlit.
#include "artwork.h"
#include "panel_layout.h"
#include "panel_style.h"
#include "shapes.h"

namespace orbitone::artwork {

using namespace panel;
namespace {

constexpr double kCentre = kKnobSize / 2.0;
constexpr double kSweepStart = degrees(225);
constexpr double kSweep = degrees(270);
constexpr double kTop = degrees(90);

constexpr double kHousingRadius = 18.8;
constexpr double kRingRadius = 16.0;
constexpr double kRingWidth = 3.0;
constexpr double kCapRadius = 12.2;
// Nothing of the knob reaches beyond this radius: the frame's outer pixels are the
// panel itself and meet the background around the knob without a seam.
constexpr double kReach = 20.4;

double smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

double distanceFromCentre(double x, double y, double dy = 0.0) {
    return std::sqrt((x - kCentre) * (x - kCentre) + (y - kCentre - dy) * (y - kCentre - dy));
}

void drawHousing(Canvas& c) {
    // A soft shadow under the housing, a little below it.
    c.tint(c.bounds(),
           [](double x, double y) {
               if (distanceFromCentre(x, y) > kReach) return 0.0;
               return 0.5 * (1.0 - smoothstep(kHousingRadius - 1.0, kReach, distanceFromCentre(x, y, 0.8)));
           },
           grey(30));
    const Disc housing{kCentre, kCentre, kHousingRadius};
    paintShape(c, housing, [](double, double y) {
        return mix(Rgb{74, 76, 83}, Rgb{38, 40, 45}, std::clamp((y - 3.0) / 36.0, 0.0, 1.0));
    });
    // Its rim catches the light from above.
    c.fill(housing.area(), outlineOf(Disc{kCentre, kCentre, kHousingRadius - 0.6}, 1.0),
           [](double, double) { return Rgb{140, 143, 150}; }, 1.0);
    c.tint(housing.area(),
           [](double x, double y) {
               // The lower half of the rim back to the housing's colour.
               const double d = std::fabs(distanceFromCentre(x, y) - (kHousingRadius - 0.6));
               return d < 1.0 ? std::clamp((y - kCentre + 6.0) / 14.0, 0.0, 1.0) * (1.0 - d) : 0.0;
           },
           Rgb{44, 46, 51});
}

void drawTrack(Canvas& c, bool bipolar) {
    fillShape(c, Arc{kCentre, kCentre, kRingRadius, kSweepStart, kSweep, kRingWidth}, Rgb{18, 19, 22});
    if (bipolar) {
        // The centre mark, where the bipolar ring starts.
        const Polar a = polar(kCentre, kCentre, kRingRadius - 2.0, kTop);
        const Polar b = polar(kCentre, kCentre, kRingRadius + 2.0, kTop);
        fillShape(c, Segment{a.x, a.y, b.x, b.y, 1.3}, Rgb{150, 152, 158});
    }
}

// The lit part of the ring: a glow on the housing, then the light itself with a hotter
// core.
void drawLight(Canvas& c, double start, double sweep) {
    if (sweep <= 0.0) return;
    const Arc lit{kCentre, kCentre, kRingRadius, start, sweep, kRingWidth};
    c.tint(lit.area(),
           [&](double x, double y) {
               if (distanceFromCentre(x, y) > kReach) return 0.0;
               const double d = lit(x, y);  // beyond the light's edge
               return d <= 0.0 ? 0.0 : 0.55 * (1.0 - smoothstep(0.0, 2.4, d));
           },
           kLitDeep);
    fillShape(c, lit, kLit);
    fillShape(c, Arc{kCentre, kCentre, kRingRadius, start, sweep, 1.1}, kLitHot, 0.8);
}

void drawCap(Canvas& c, double angle) {
    // Its shadow on the housing, then the cap: brushed light metal, lighter at the top.
    c.tint(c.bounds(),
           [](double x, double y) {
               return 0.55 * (1.0 - smoothstep(kCapRadius - 1.0, kCapRadius + 2.2,
                                                 distanceFromCentre(x, y, 1.2)));
           },
           grey(12));
    const Disc cap{kCentre, kCentre, kCapRadius};
    paintShape(c, cap, [](double x, double y) {
        const double t = std::clamp((y - (kCentre - kCapRadius)) / (2.0 * kCapRadius), 0.0, 1.0);
        const double sheen = 6.0 * (1.0 - std::fabs(x - kCentre) / kCapRadius);
        const Rgb base = mix(Rgb{222, 224, 229}, Rgb{126, 129, 136}, t);
        return Rgb{base.r + sheen, base.g + sheen, base.b + sheen};
    });
    fillShape(c, outlineOf(Disc{kCentre, kCentre, kCapRadius - 0.5}, 1.0), Rgb{58, 60, 66}, 0.7);
    fillShape(c, outlineOf(Disc{kCentre, kCentre, kCapRadius - 2.6}, 0.8), Rgb{250, 250, 252}, 0.25);
    // The pointer, a groove from near the centre to near the edge.
    const Polar inner = polar(kCentre, kCentre, 3.6, angle);
    const Polar outer = polar(kCentre, kCentre, kCapRadius - 1.8, angle);
    fillShape(c, Segment{inner.x, inner.y + 0.6, outer.x, outer.y + 0.6, 2.0}, Rgb{250, 250, 252}, 0.5);
    fillShape(c, Segment{inner.x, inner.y, outer.x, outer.y, 2.0}, Rgb{30, 32, 38});
}

Canvas drawFrame(const Canvas& panel, double value, bool bipolar) {
    Canvas c = panel;
    drawHousing(c);
    drawTrack(c, bipolar);
    const double angle = kSweepStart - value * kSweep;
    if (!bipolar) {
        drawLight(c, kSweepStart, value * kSweep);
    } else if (value > 0.5) {
        drawLight(c, kTop, (value - 0.5) * kSweep);
    } else {
        drawLight(c, angle, (0.5 - value) * kSweep);
    }
    drawCap(c, angle);
    return c;
}

}  // namespace

RgbImage drawKnobStrip(const RgbImage& background, bool bipolar, DeviceScale scale) {
    const PixelRect under = kUnipolarKnobs[0];
    const Canvas panel = Canvas::fromImage(background, scale).crop(under);
    Canvas strip(kKnobSize, kKnobStripHeight, {}, scale);
    for (std::int32_t k = 0; k < kKnobFrameCount; ++k)
        strip.paste(drawFrame(panel, double(k) / (kKnobFrameCount - 1), bipolar), {0, k * kKnobSize});
    return strip.toImage(true);
}

}  // namespace orbitone::artwork
