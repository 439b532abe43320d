// The slider handles: a light key with a line across its middle, 12 x 22 for the
// vertical sliders (1003, a horizontal line) and 22 x 12 for the horizontal one (1004,
// a vertical line). Drawn over the recess colour the background gives the sliders, so
// the rounded corners meet it; no pixel is pure white, which keyed drawing would leave
// out.
#include "artwork.h"
#include "panel_layout.h"
#include "panel_style.h"
#include "shapes.h"

namespace orbitone::artwork {

using namespace panel;

RgbImage drawSliderHandle(bool horizontal, DeviceScale scale) {
    const std::int32_t w = horizontal ? kHandleLength : kHandleThickness;
    const std::int32_t h = horizontal ? kHandleThickness : kHandleLength;
    Canvas c(w, h, kSlot, scale);
    const RoundRect key{0.0, 0.0, double(w), double(h), 2.5};
    // Lit from above: light at the top, darker towards the bottom, a sheen down the
    // middle of the key's length.
    paintShape(c, key, [&](double x, double y) {
        const double t = std::clamp(y / h, 0.0, 1.0);
        const double across = horizontal ? (y - h / 2.0) / (h / 2.0) : (x - w / 2.0) / (w / 2.0);
        const double sheen = 10.0 * (1.0 - across * across);
        const Rgb base = mix(Rgb{226, 228, 233}, Rgb{150, 153, 160}, t);
        return Rgb{base.r + sheen, base.g + sheen, base.b + sheen};
    });
    fillShape(c, outlineOf(RoundRect{0.5, 0.5, w - 0.5, h - 0.5, 2.0}, 1.0), Rgb{64, 66, 72}, 0.55);
    // The line: a dark groove with its light edge beside it, centred on the key.
    if (horizontal) {
        const double x = w / 2.0;
        fillShape(c, Segment{x - 0.5, 2.5, x - 0.5, h - 2.5, 1.0}, Rgb{40, 42, 48});
        fillShape(c, Segment{x + 0.5, 2.5, x + 0.5, h - 2.5, 1.0}, Rgb{250, 250, 252}, 0.8);
    } else {
        const double y = h / 2.0;
        fillShape(c, Segment{2.5, y - 0.5, w - 2.5, y - 0.5, 1.0}, Rgb{40, 42, 48});
        fillShape(c, Segment{2.5, y + 0.5, w - 2.5, y + 0.5, 1.0}, Rgb{250, 250, 252}, 0.8);
    }
    return c.toImage(true);
}

}  // namespace orbitone::artwork
