// CVuMeter: a level meter of `ledCount` steps, drawn from an image of the meter lit and
// (optionally) one of it unlit. The lit part grows from the left (horizontal) or from the
// bottom (vertical). The level shown follows a rise at once and falls by at most the decay
// step per redraw, so the meter stays in need of redraw until it has fallen to its value.
//
// [ui thread]
#pragma once

#include <cstdint>

#include "control.h"

namespace orbitone {

class CBackBuffer;

// Meter styles (meterStyle).
inline constexpr std::int32_t meterHorizontal = 1;  // lit part at the left; else at the bottom
inline constexpr std::int32_t meterVertical = 2;
inline constexpr float kDefaultDecayStep = 0.1f;

class CVuMeter : public CControl {
public:
    // No listener, tag 0, no background. Takes references on both images (either may be
    // null; without the lit image nothing is drawn).
    CVuMeter(const Rect& size, CImage* onImage, CImage* offImage, std::int32_t ledCount, std::int32_t style);

    // ---- overrides ----------------------------------------------------------------------
    // Releases both images and the back buffer.
    ~CVuMeter() override;
    // Moves the level shown towards the value (see above) and draws it.
    void paint(CPaintContext* context) override;
    // Only the view's own mark: the level last shown stays what it was.
    void setNeedsRedraw(bool needed) override;
    // A meter drawing through a back buffer gets a fresh one in each container.
    bool onAddedTo(CView* parent) override;
    bool onRemovedFrom(CView* parent) override;
    bool isOfKind(const char* name) override;

    // ---- virtual operations added, in slot order --------------------------------------
    virtual void setDecayStep(float step);
    // -----------------------------------------------------------------------------------

    // Whether the meter draws into a buffer of its own first (takes effect when it is next
    // added to a container, or at its next paint).
    void setUseBackBuffer(bool flag) { useBackBuffer = flag; }
    float getDecayStep() const { return decayStep; }
    std::int32_t getLedCount() const { return ledCount; }
    const Rect& getLitRect() const { return litRect; }
    const Rect& getUnlitRect() const { return unlitRect; }

protected:
    // Where the meter draws: the whole buffer, or the size rectangle put in order.
    void resetRects();
    void dropBackBuffer();
    // The level shown next: the previous one less the decay step, but not below the value.
    float nextShownLevel();

    CImage* onImage = nullptr;    // retained
    CImage* offImage = nullptr;   // retained, may be null
    CBackBuffer* backBuffer = nullptr;  // owned
    std::int32_t ledCount = 0;
    std::int32_t meterStyle = 0;
    float decayStep = kDefaultDecayStep;
    bool useBackBuffer = false;
    Rect litRect;
    Rect unlitRect;
};

}  // namespace orbitone
