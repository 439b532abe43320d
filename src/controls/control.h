// CControl: the base of every interactive element of the panel. A view that carries one
// float value inside a range, a tag that tells its owner which parameter it stands for,
// and a listener that hears of every change the user makes.
//
// Redraw tracking is value based: a control is dirty while its value differs from the
// value it showed when it was last drawn, or while its view's own mark is set. So
// setValue alone makes a control dirty, and the frame's idle repaints it.
//
// User gestures are bracketed for host automation: beginGesture and endGesture reach the
// host through the frame and the editor, with the control's tag.
//
// [ui thread] Everything here runs on the thread that owns the editor's window.
#pragma once

#include <cstdint>

#include "geometry.h"
#include "view.h"

namespace orbitone {

class CControl;
class CImage;
class CPaintContext;

// The modifiers a control offers to its listener's modifierClicked before handling a
// left click itself: shift, control, alt and bit 64 (which the button state never sets).
inline constexpr std::int32_t kModifierMask = 120;
// The only button state that resets a control to its reset value: left button and
// control, nothing else.
inline constexpr std::int32_t kDefaultClickButtons = 17;
// The shortest gap between the clicks of a double click that controls accept, in
// milliseconds; a shorter system setting is raised to it.
inline constexpr std::int32_t kMinimumDoubleClickDelay = 250;
inline constexpr float kDefaultWheelStep = 0.1f;
// Wheel turns and key steps with shift held move by this part of the wheel step.
inline constexpr float kFineStepFactor = 0.1f;

// The keys controls step with: the virtual keys of the host's key record.
inline constexpr std::uint8_t kVirtualKeyLeft = 11;
inline constexpr std::uint8_t kVirtualKeyUp = 12;
inline constexpr std::uint8_t kVirtualKeyRight = 13;
inline constexpr std::uint8_t kVirtualKeyDown = 14;
// Shift in the modifiers of the host's key record.
inline constexpr std::uint8_t kKeyModifierShift = 1;

// How controls report to their owner (the editor). [ui thread]
class CValueListener {
public:
    // The user changed `control`. `context` is the paint context of the gesture, or null
    // for key steps. The listener reads what it needs from the control.
    virtual void controlChanged(CPaintContext* context, CControl* control) = 0;
    // A left click with a modifier of kModifierMask, offered before the control handles
    // it; non-zero means the listener took the click and the control does nothing more.
    virtual std::int32_t modifierClicked(CPaintContext* context, CControl* control,
                                         std::int32_t buttons);

protected:
    ~CValueListener() = default;
};

class CControl : public CView {
public:
    // `listener` (not owned) and `background` may be null; the view takes a reference
    // on the background. Mouse active, not transparent, dirty.
    CControl(const Rect& size, CValueListener* listener, std::int32_t tag, CImage* background);

    // ---- overrides of CView -----------------------------------------------------------
    ~CControl() override;
    // Every concrete control draws itself and ends with setNeedsRedraw(false).
    void paint(CPaintContext* context) override = 0;
    // Dirty while value differs from lastDrawnValue, or while the view's mark is set.
    bool needsRedraw() override;
    // true: marks the view and makes lastDrawnValue differ from value; false: clears the
    // mark and records value as drawn.
    void setNeedsRedraw(bool needed) override;
    bool isOfKind(const char* name) override;
    // Counted, so that a loop holding the mouse notices when the control leaves the tree.
    bool onRemovedFrom(CView* parent) override;
    bool onAddedTo(CView* parent) override;

    // ---- virtual operations added, in slot order --------------------------------------
    // The frame's idleHost: lets the editor repaint and the host run while a loop holds
    // the mouse.
    virtual void pumpIdle();
    // Stores the value as it is: no clamping, no redraw, no notification.
    virtual void setValue(float v);
    virtual float getValue();
    virtual void setMin(float v);
    virtual float getMin();
    virtual void setMax(float v);
    virtual float getMax();
    virtual void setLastDrawnValue(float v);
    virtual float getLastDrawnValue();
    virtual void setResetValue(float v);
    virtual float getResetValue();
    virtual void setTag(std::int32_t t);
    // The start and end of a user gesture, to the frame's notifyEditBegin / End with tag.
    virtual void beginGesture();
    virtual void endGesture();
    virtual void setImageOrigin(Point origin);
    // imageOrigin becomes the control's own top-left, for a background image the size
    // of the whole panel.
    virtual void alignBackgroundOffset();
    virtual void setWheelStep(float v);
    virtual float getWheelStep();
    // Into [minValue, maxValue]; a NaN stays as it is.
    virtual void clampValue();
    // The reset-to-default click: only for buttons exactly kDefaultClickButtons. True
    // when it reset the control.
    virtual bool handleDefaultClick(CPaintContext* context, std::int32_t buttons);
    // -----------------------------------------------------------------------------------

    std::int32_t getTag() const { return tag; }
    CValueListener* getListener() const { return listener; }
    Point getImageOrigin() const { return imageOrigin; }
    std::int32_t getDoubleClickDelay() const { return doubleClickDelay; }
    // True when this click follows the previous one within doubleClickDelay; the click
    // completing a double click does not start the next pair. Without a frame clock
    // (no frame, or a frame without an editor) there are no double clicks.
    bool detectDoubleClick();

protected:
    // The start most mouse handlers share: false when the click is to be ignored (mouse
    // inactive, no left button, or a modifier click the listener took). Replaces
    // kPollButtonState in `buttons` with the buttons held now.
    bool acceptClick(CPaintContext* context, std::int32_t& buttons);
    // The change the user made, reported when it shows: beginGesture, the listener's
    // controlChanged, endGesture.
    void reportChange(CPaintContext* context);
    // The listener's controlChanged when the control is dirty (inside a gesture).
    void reportChangeInGesture(CPaintContext* context);
    // The wheel and the arrow keys, as knobs and sliders share them.
    bool turnByWheel(CPaintContext* context, float distance);
    std::int32_t stepByKey(const EditorKeyRecord& key);
    // The frame while the control is in its tree; null before it is added and after it
    // was removed (the pointer the view keeps may then be stale).
    CFrame* liveFrame() const;
    // Whether a loop holding the mouse may take another pass: the control is still in a
    // frame whose window is open and alive. A loop ends as soon as this is false.
    bool mayKeepTracking() const;
    // How many containers hold the control now (a frame's exclusive view is held twice).
    std::int32_t containersHolding() const { return containerCount; }
    // Draws `image` into `dest` from `source`: keyed when the view is transparent.
    void drawBackground(CPaintContext& context, CImage& image, const Rect& dest, Point source);

    // Keeps a control alive for the length of a mouse-tracking loop, whatever the idle
    // work it pumps does to the view tree.
    class TrackingHold {
    public:
        explicit TrackingHold(CControl* control) : control_(control) { control_->retain(); }
        ~TrackingHold() { control_->release(); }
        TrackingHold(const TrackingHold&) = delete;
        TrackingHold& operator=(const TrackingHold&) = delete;

    private:
        CControl* control_;
    };

    CValueListener* listener = nullptr;  // not owned
    std::int32_t tag = 0;
    float lastDrawnValue = 1.0f;
    float resetValue = 0.5f;
    float value = 0.0f;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float wheelStep = kDefaultWheelStep;
    // The time of the last click detectDoubleClick saw, -1 before the first and 0 after
    // a detected double click.
    std::int32_t lastClickTicks = -1;
    std::int32_t doubleClickDelay = kMinimumDoubleClickDelay;
    Point imageOrigin;

private:
    std::int32_t containerCount = 0;
    // A first click waits for its second; lastClickTicks alone cannot tell, since any
    // tick, 0 and negative ones included, may be a click's time.
    bool awaitingSecondClick = false;
};

}  // namespace orbitone
