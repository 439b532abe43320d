// CSlider: a handle image that travels along a background image, horizontally or
// vertically, placed in proportion to the value. Set by dragging (the handle jumps to the
// pointer, or, with click jumps off, the drag must start on the handle), with a fine
// mode under shift, by the wheel and by the arrow keys. While it is in a container it
// draws through a back buffer of its own, so a repaint never shows the handle missing.
//
// CSliderVertical and CSliderHorizontal fix the orientation in their constructors.
//
// [ui thread]
#pragma once

#include <cstdint>

#include "control.h"

namespace orbitone {

class CBackBuffer;

// Slider style bits (sliderStyle). A slider sets exactly one of the minimum-edge bits
// that fits its orientation.
inline constexpr std::int32_t sliderHorizontal = 1;  // else the handle moves vertically
inline constexpr std::int32_t sliderVertical = 2;    // set by CSliderVertical; bit 1 decides
inline constexpr std::int32_t sliderMinLeft = 8;
inline constexpr std::int32_t sliderMinRight = 16;
inline constexpr std::int32_t sliderMinTop = 32;
inline constexpr std::int32_t sliderMinBottom = 64;

// A drag with shift held moves the value by this part of the pointer's movement.
inline constexpr float kDefaultFineDivisor = 10.0f;

class CSlider : public CControl {
public:
    // `minimumPosition` and `maximumPosition` place the handle's leading edge (left or
    // top) at the two ends of its travel, in the coordinates of `size`. The handle image
    // may be null; the slider takes a reference on it.
    CSlider(const Rect& size, CValueListener* listener, std::int32_t tag, std::int32_t minimumPosition,
            std::int32_t maximumPosition, CImage* handle, CImage* background, Point imageOffset,
            std::int32_t style);
    // The travel starts at `handleOffset` (local coordinates) and is `travelLength` long
    // including the handle.
    CSlider(const Rect& size, CValueListener* listener, std::int32_t tag, Point handleOffset,
            std::int32_t travelLength, CImage* handle, CImage* background, Point imageOffset,
            std::int32_t style);

    // ---- overrides ----------------------------------------------------------------------
    // Releases the handle image.
    ~CSlider() override;
    // The background from imageOffset, then the handle, through the back buffer when
    // there is one.
    void paint(CPaintContext* context) override;
    // The drag: holds the mouse until the left button goes up (or the frame's window
    // goes), bracketed by one gesture, taking the key focus.
    void onMouseDown(CPaintContext* context, Point where, std::int32_t buttons) override;
    // The arrows step by the wheel step (a tenth with shift); other keys: -1.
    std::int32_t onKeyPress(EditorKeyRecord& key) override;
    // distance x wheel step (a tenth with shift), clamped.
    bool onWheelTurn(CPaintContext* context, Point where, float distance) override;
    // The back buffer lives exactly while the slider is in a container: a new one each
    // time it is added, gone when the last container lets go of it.
    bool onRemovedFrom(CView* parent) override;
    bool onAddedTo(CView* parent) override;
    bool isOfKind(const char* name) override;

    // ---- virtual operations added, in slot order --------------------------------------
    // Whether the handle is drawn keyed (the default) or opaque.
    virtual void setHandleTransparent(bool flag);
    virtual void setClickJumps(bool flag);
    virtual bool getClickJumps();
    // Moves the start of the travel and with it the handle's limits.
    virtual void setHandleOffset(Point offset);
    // The handle's size follows a new image (a null image keeps the old size); the
    // travel and the limits stay as they are.
    virtual void setHandleImage(CImage* image);
    virtual CImage* getHandleImage();
    virtual void setFineDivisor(float divisor);
    virtual float getFineDivisor();
    // -----------------------------------------------------------------------------------

    CBackBuffer* getBackBuffer() const { return backBuffer; }
    std::int32_t getHandleTravel() const { return handleTravel; }
    std::int32_t getHandleMinPos() const { return handleMinPos; }
    std::int32_t getHandleMaxPos() const { return handleMaxPos; }
    std::int32_t getSliderStyle() const { return sliderStyle; }
    // The handle's rectangle for the value, in local coordinates (the slider's top-left
    // is (0, 0)); kept within handleMinPos and handleMaxPos when `limited`.
    Rect handleRect(bool limited) const;

protected:
    bool isHorizontal() const { return (sliderStyle & sliderHorizontal) != 0; }
    // The handle's place along the travel, as a fraction from the start (left or top).
    double travelFraction() const;

    Point imageOffset;
    Point handleOffset;
    CImage* handleImage = nullptr;     // retained while held
    CBackBuffer* backBuffer = nullptr;  // owned
    std::int32_t handleWidth = 1;
    std::int32_t handleHeight = 1;
    std::int32_t handleTravel = 0;
    std::int32_t sliderStyle = 0;
    std::int32_t handleMinPos = 0;
    std::int32_t handleMaxPos = 0;
    std::int32_t minPos = 0;
    std::int32_t controlWidth = 0;
    std::int32_t controlHeight = 0;
    float fineDivisor = kDefaultFineDivisor;
    bool drawHandleTransparent = true;
    bool clickJumps = true;

private:
    void takeHandle(CImage* handle);
    void dropBackBuffer();
    // The value for the pointer at `where` along the travel from `grab`.
    float valueForPointer(Point where, std::int32_t grab) const;
};

class CSliderVertical : public CSlider {
public:
    CSliderVertical(const Rect& size, CValueListener* listener, std::int32_t tag, std::int32_t minimumPosition,
                    std::int32_t maximumPosition, CImage* handle, CImage* background, Point imageOffset,
                    std::int32_t style);
    CSliderVertical(const Rect& size, CValueListener* listener, std::int32_t tag, Point handleOffset,
                    std::int32_t travelLength, CImage* handle, CImage* background, Point imageOffset,
                    std::int32_t style);
    ~CSliderVertical() override;
};

class CSliderHorizontal : public CSlider {
public:
    CSliderHorizontal(const Rect& size, CValueListener* listener, std::int32_t tag, std::int32_t minimumPosition,
                      std::int32_t maximumPosition, CImage* handle, CImage* background, Point imageOffset,
                      std::int32_t style);
    CSliderHorizontal(const Rect& size, CValueListener* listener, std::int32_t tag, Point handleOffset,
                      std::int32_t travelLength, CImage* handle, CImage* background, Point imageOffset,
                      std::int32_t style);
    ~CSliderHorizontal() override;
};

}  // namespace orbitone
