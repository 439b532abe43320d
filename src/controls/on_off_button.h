// COnOffButton: a two-state button that flips on the press itself. Its background image
// holds both states, off in the upper half and on in the lower half; the button shows
// the half for its value.
//
// [ui thread]
#pragma once

#include <cstdint>

#include "control.h"

namespace orbitone {

class COnOffButton : public CControl {
public:
    COnOffButton(const Rect& size, CValueListener* listener, std::int32_t tag, CImage* background);

    // ---- overrides ----------------------------------------------------------------------
    ~COnOffButton() override;
    // The upper half of the image for exactly 0, the lower half for any other value
    // (NaN included); keyed when the view is transparent.
    void paint(CPaintContext* context) override;
    // Flips, lets the editor idle, then tells the listener inside a gesture, whether or
    // not the value changed. No tracking: the release is ignored.
    void onMouseDown(CPaintContext* context, Point where, std::int32_t buttons) override;
    bool isOfKind(const char* name) override;
    // -----------------------------------------------------------------------------------

protected:
    // Off when the value's integer part (toward zero) is not 0, on otherwise: 0.7 turns
    // on, 1.5 and -1 turn off. NaN and infinities turn off.
    void flipValue();
};

}  // namespace orbitone
