// CAnimKnob: a knob that shows its value by one frame of a vertical film strip (its
// background image, frame 0 at the top) instead of a drawn handle. Mouse, wheel and keys
// are the knob's.
//
// [ui thread]
#pragma once

#include <cstdint>

#include "knob.h"

namespace orbitone {

class CAnimKnob : public CKnob {
public:
    // `frameCount` frames of `frameHeight` pixels. `imageOffset` is kept as the knob's
    // but the strip is always read from its left edge.
    CAnimKnob(const Rect& size, CValueListener* listener, std::int32_t tag, std::int32_t frameCount,
              std::int32_t frameHeight, CImage* background, Point imageOffset);
    // Frames as high as the control, as many as the strip holds.
    CAnimKnob(const Rect& size, CValueListener* listener, std::int32_t tag, CImage* background,
              Point imageOffset);

    // ---- overrides ----------------------------------------------------------------------
    ~CAnimKnob() override;
    // The frame for the value, from the top of the strip.
    void paint(CPaintContext* context) override;
    bool isOfKind(const char* name) override;
    // -----------------------------------------------------------------------------------

    std::int32_t getFrameCount() const { return frameCount; }
    std::int32_t getFrameHeight() const { return frameHeight; }
    // The top of the frame that shows the value, in the strip: the value read as a
    // fraction in [0, 1] whatever the range, the frame chosen by truncation. Values
    // below 0 and NaN show frame 0, values above 1 the last frame.
    std::int32_t filmStripOffset() const;

protected:
    std::int32_t frameCount = 0;
    std::int32_t frameHeight = 0;
};

}  // namespace orbitone
