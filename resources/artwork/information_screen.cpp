// The information screen (1010, 352 x 262), shown over the whole panel when the title is
// clicked: the product's name on a night sky crossed by orbits, what it is, who makes
// it, and a clear band at rows 210 to 224 where the screen writes its version line in
// white.
#include <algorithm>
#include <iterator>

#include "artwork.h"
#include "panel_layout.h"
#include "panel_style.h"
#include "shapes.h"

namespace orbitone::artwork {

using namespace panel;
namespace {

std::uint32_t starHash(std::uint32_t i, std::uint32_t salt) {
    std::uint32_t h = i * 0x9E3779B1u ^ salt * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}
double starUnit(std::uint32_t i, std::uint32_t salt) { return double(starHash(i, salt)) / 4294967296.0; }

constexpr TextStyle kName{"URW Gothic", 44, true, 1.0};
constexpr TextStyle kWhat{"Liberation Sans", 11, false, 2.0};
constexpr TextStyle kVendor{"Liberation Sans", 13, true, 4.0};
constexpr TextStyle kHint{"Liberation Sans", 9, false, 0.0};

// The lines of text, centred across the screen: where no star may fall.
struct TextLine {
    double top, bottom, halfWidth;
};
constexpr TextLine kTextLines[] = {
    {70, 118, 100},                                            // the name
    {140, 152, 125},                                           // what it is
    {178, 192, 60},                                            // the vendor
    {kVersionBand.top - 4.0, kVersionBand.bottom + 3.0, 176},  // the version band
    {243, 255, 80},                                            // the hint
};

constexpr Rgb kSkyTop{12, 30, 82};
constexpr Rgb kSkyBottom{2, 7, 28};
constexpr Rgb kOrbit{96, 140, 230};

void drawSky(Canvas& c) {
    const double w = c.width(), h = c.height();
    for (std::int32_t y = 0; y < c.deviceHeight(); ++y)
        for (std::int32_t x = 0; x < c.deviceWidth(); ++x) {
            const double cx = c.centreOf(x), cy = c.centreOf(y);
            const double dx = (cx - w / 2.0) / w, dy = (cy - 96.0) / h;
            const double glow = std::max(0.0, 1.0 - 4.0 * (dx * dx + dy * dy));
            c.at(x, y) = mix(mix(kSkyTop, kSkyBottom, cy / h), Rgb{36, 70, 150}, 0.45 * glow * glow);
        }
    // Stars, away from the lines of text.
    for (std::uint32_t i = 0; i < 140; ++i) {
        const double x = 4.0 + starUnit(i, 1) * (w - 8.0), y = 4.0 + starUnit(i, 2) * (h - 8.0);
        const bool onText = std::any_of(std::begin(kTextLines), std::end(kTextLines), [&](const TextLine& t) {
            return y > t.top - 3 && y < t.bottom + 3 && std::fabs(x - w / 2.0) < t.halfWidth + 6;
        });
        if (onText) continue;
        const double size = 0.35 + 0.75 * starUnit(i, 3) * starUnit(i, 4);
        fillShape(c, Disc{x, y, size}, Rgb{220, 230, 255}, 0.35 + 0.6 * starUnit(i, 5));
    }
}

// Orbits round the name, each with a moon on it.
void drawOrbits(Canvas& c, bool front) {
    struct Orbit {
        double rx, ry, tilt, moon;
    };
    static constexpr Orbit kOrbits[] = {
        {158.0, 40.0, degrees(-7), degrees(200)},
        {132.0, 27.0, degrees(5), degrees(335)},
    };
    const double cx = kPanelWidth / 2.0, cy = 92.0;
    for (const Orbit& o : kOrbits) {
        const EllipseOutline line{cx, cy, o.rx, o.ry, o.tilt, 1.1};
        // The half nearer the viewer (the lower one) passes in front of the name.
        auto inFront = [&](double x, double y) {
            const double dx = x - cx, dy = cy - y;
            return -dx * exactSin(o.tilt) + dy * exactCos(o.tilt) < 0.0;
        };
        c.fillColor(line.area(),
                    [&](double x, double y) { return inFront(x, y) == front ? line(x, y) : 1.0; },
                    kOrbit, front ? 0.85 : 0.45);
        // The moon at its angle on the orbit.
        const double u = o.rx * exactCos(o.moon), v = o.ry * exactSin(o.moon);
        const double mx = cx + u * exactCos(o.tilt) - v * exactSin(o.tilt);
        const double my = cy - (u * exactSin(o.tilt) + v * exactCos(o.tilt));
        if ((v < 0.0) == front) {
            c.tint(areaAround(mx - 8, my - 8, mx + 8, my + 8),
                   [&](double x, double y) {
                       const double d = std::sqrt((x - mx) * (x - mx) + (y - my) * (y - my));
                       return 0.5 * std::max(0.0, 1.0 - d / 7.0);
                   },
                   kLit);
            paintShape(c, Disc{mx, my, 3.2}, [&](double x, double y) {
                return mix(kLitHot, kLitDeep, std::clamp((x - mx + y - my) / 6.4 + 0.5, 0.0, 1.0));
            });
        }
    }
}

}  // namespace

RgbImage drawInformationScreen(DeviceScale scale) {
    Canvas c(kPanelWidth, kPanelHeight, {}, scale);
    drawSky(c);
    drawOrbits(c, false);
    c.drawText("Orbitone", kName, {0, 62, kPanelWidth, 122}, Align::Center, Rgb{2, 6, 24}, 0.6, 2);
    c.drawText("Orbitone", kName, {0, 62, kPanelWidth, 122}, Align::Center, Rgb{246, 248, 255});
    drawOrbits(c, true);
    c.drawText("STEREO RING MODULATOR", kWhat, {0, 138, kPanelWidth, 154}, Align::Center,
               Rgb{150, 174, 226});
    c.drawText("TARVANE", kVendor, {0, 176, kPanelWidth, 194}, Align::Center, kLit);

    // The version band: thin rules above and below, the band itself left clear.
    for (std::int32_t x = 96; x < kPanelWidth - 96; ++x) {
        const double fade = 1.0 - std::fabs(x + 0.5 - kPanelWidth / 2.0) / (kPanelWidth / 2.0 - 96.0);
        c.blend(x, kVersionBand.top - 4, kOrbit, 0.6 * fade);
        c.blend(x, kVersionBand.bottom + 3, kOrbit, 0.6 * fade);
    }
    c.drawText("Click to return to the panel", kHint, {0, 242, kPanelWidth, 256}, Align::Center,
               Rgb{110, 128, 170});
    fillShape(c, outlineOf(RoundRect{0.5, 0.5, kPanelWidth - 0.5, kPanelHeight - 0.5, 3.0}, 1.0),
              Rgb{70, 100, 170});
    return c.toImage();
}

}  // namespace orbitone::artwork
