// Film strips that show something rather than take input.
//
// CMovieBitmap shows the frame of its strip nearest to its value (0 the first frame, 1
// the last). CAutoAnimation is stepped by its owner (nextFrame, previousFrame, then a
// redraw): its value is the pixel offset of the frame shown, and a click shows or hides it.
//
// [ui thread]
#pragma once

#include <cstdint>

#include "control.h"

namespace orbitone {

class CMovieBitmap : public CControl {
public:
    // The frame height is the control's height; as many frames as the image holds.
    CMovieBitmap(const Rect& size, CValueListener* listener, std::int32_t tag, CImage* background,
                 Point imageOffset);
    CMovieBitmap(const Rect& size, CValueListener* listener, std::int32_t tag, std::int32_t frameCount,
                 std::int32_t frameHeight, CImage* background, Point imageOffset);

    // ---- overrides ----------------------------------------------------------------------
    ~CMovieBitmap() override;
    // A value above 1 becomes 1 (the value itself); then the frame round((frames - 1) x
    // value) below imageOffset, the first one for values not above 0.
    void paint(CPaintContext* context) override;
    bool isOfKind(const char* name) override;
    // -----------------------------------------------------------------------------------

    std::int32_t getFrameCount() const { return frameCount; }
    std::int32_t getFrameHeight() const { return frameHeight; }

protected:
    Point imageOffset;
    std::int32_t frameCount = 0;
    std::int32_t frameHeight = 0;
};

class CAutoAnimation : public CControl {
public:
    CAutoAnimation(const Rect& size, CValueListener* listener, std::int32_t tag, CImage* background,
                   Point imageOffset);
    CAutoAnimation(const Rect& size, CValueListener* listener, std::int32_t tag, std::int32_t frameCount,
                   std::int32_t frameHeight, CImage* background, Point imageOffset);

    // ---- overrides ----------------------------------------------------------------------
    ~CAutoAnimation() override;
    // While running: the frame at the value's pixel offset. While stopped nothing is drawn
    // (what lies under the control shows).
    void paint(CPaintContext* context) override;
    // Back to the first frame; a stopped animation starts (and the listener hears of it),
    // a running one shows its first frame and stops.
    void onMouseDown(CPaintContext* context, Point where, std::int32_t buttons) override;
    bool isOfKind(const char* name) override;

    // ---- virtual operations added, in slot order --------------------------------------
    virtual void startAnimation();
    virtual void stopAnimation();
    // One frame on, from the last frame back to the first.
    virtual void nextFrame();
    // One frame back, from the first frame round to the last.
    virtual void previousFrame();
    // -----------------------------------------------------------------------------------

    bool isRunning() const { return animationRunning; }
    std::int32_t getFrameCount() const { return frameCount; }
    std::int32_t getFrameHeight() const { return frameHeight; }

protected:
    // The pixel offset of the last frame.
    std::int64_t lastFrameTop() const;

    Point imageOffset;
    std::int32_t frameCount = 0;
    std::int32_t frameHeight = 0;
    std::int32_t stripHeight = 0;  // frameCount x frameHeight
    bool animationRunning = false;
};

}  // namespace orbitone
