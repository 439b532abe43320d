// CKnob: a rotary control. A background image with a handle (two lines, or a handle
// image) at the angle that shows the value; set by dragging around the knob (circular)
// or along a line (linear), by the wheel and by the arrow keys.
//
// Angles are in radians, counter-clockwise from the positive horizontal axis. The
// default knob sweeps 270 degrees clockwise from lower left through the top to lower
// right, leaving a 90-degree gap at the bottom; a pointer in the gap snaps to the nearer
// end.
//
// [ui thread]
#pragma once

#include <cstdint>

#include "color.h"
#include "control.h"

namespace orbitone {

// One turn, as the knob computes with it.
inline constexpr float kTwoPi = 6.2831855f;
// The angle of the minimum (5 pi / 4) and the signed sweep to the maximum (-3 pi / 2).
inline constexpr float kDefaultSweepStart = 3.9269907f;
inline constexpr float kDefaultSweepAngle = -4.712389f;
// Distance of the drawn handle's point from the rim, without a handle image.
inline constexpr std::int32_t kDefaultKnobInset = 3;
// A linear drag moves the whole range over this many pixels, times the fine factor
// while shift is held.
inline constexpr float kLinearDragPixels = 200.0f;
inline constexpr float kDefaultFineFactor = 1.5f;
// The frame's knob drag mode that makes drags linear; any other mode is circular. Alt
// held at the press inverts it for that drag.
inline constexpr std::int32_t kKnobDragModeLinear = 2;

class CKnob : public CControl {
public:
    // `handleImage` may be null (the handle is drawn as lines); the knob takes a
    // reference on it. The background is taken from `imageOffset` of `background`.
    CKnob(const Rect& size, CValueListener* listener, std::int32_t tag, CImage* background,
          CImage* handleImage, Point imageOffset);

    // ---- overrides ----------------------------------------------------------------------
    // Releases the handle image.
    ~CKnob() override;
    // The background, then the handle.
    void paint(CPaintContext* context) override;
    // The drag: holds the mouse until the left button goes up (or the frame's window
    // goes), bracketed by one gesture, taking the key focus.
    void onMouseDown(CPaintContext* context, Point where, std::int32_t buttons) override;
    // The arrows step by the wheel step (a tenth with shift); other keys: -1.
    std::int32_t onKeyPress(EditorKeyRecord& key) override;
    // distance x wheel step (a tenth with shift), clamped.
    bool onWheelTurn(CPaintContext* context, Point where, float distance) override;
    bool isOfKind(const char* name) override;

    // ---- virtual operations added, in slot order --------------------------------------
    virtual void paintHandle(CPaintContext* context);
    // The angle settings recompute the value-to-angle coefficients from the range as it
    // is then: set the range first.
    virtual void setSweepStart(float angle);
    virtual float getSweepStart();
    virtual void setSweepAngle(float angle);
    virtual float getSweepAngle();
    // The handle's point for the value, in local coordinates (the knob's top-left is
    // (0, 0)). A value without an angle (NaN, or an empty range) points at the minimum.
    virtual void pointForValue(Point& point);
    // The value for a point in local coordinates; a point in the gap gives the nearer end.
    virtual float valueForPoint(Point& point);
    // No redraw.
    virtual void setInset(std::int32_t pixels);
    virtual void setHandleShadowColor(Color color);
    virtual void setHandleColor(Color color);
    // Null switches to drawn lines and keeps the inset; an image sets the inset from its
    // width. No redraw.
    virtual void setHandleImage(CImage* image);
    virtual void setFineFactor(float factor);
    virtual float getFineFactor();
    // -----------------------------------------------------------------------------------

    CImage* getHandleImage() const { return handleImage; }
    std::int32_t getInset() const { return inset; }
    Color getHandleColor() const { return handleColor; }
    Color getHandleShadowColor() const { return handleShadowColor; }
    Point getImageOffset() const { return imageOffset; }

protected:
    void recomputeAngleCoefficients();

    Point imageOffset;
    Color handleColor = colorWhite;
    Color handleShadowColor = colorGrey;
    CImage* handleImage = nullptr;  // retained while held
    std::int32_t inset = kDefaultKnobInset;
    float sweepStart = kDefaultSweepStart;
    float sweepAngle = kDefaultSweepAngle;
    float halfDeadAngle = 0.0f;
    float valuePerRadian = 0.0f;
    float valueAtZeroAngle = 0.0f;
    float radius = 0.0f;
    float fineFactor = kDefaultFineFactor;

private:
    // The value step of one pixel of a linear drag with these buttons.
    float linearStep(float range, std::int32_t buttons) const;
};

}  // namespace orbitone
