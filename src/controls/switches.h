// Switches: controls with a few positions, each shown by a frame of the background image.
//
// CVerticalSwitch and CHorizontalSwitch have `positionCount` positions, the value being
// position / (positionCount - 1); a drag along the switch picks the position under the
// pointer. Their frames lie one below the other in the image (the horizontal switch steps
// by its frame width). A switch with fewer than two positions stays at 0.
//
// CRockerSwitch has three states: -1 or +1 while one of its halves is held, 0 again on
// release; a wheel notch is one press and release of a half.
//
// [ui thread]
#pragma once

#include <cstdint>

#include "control.h"

namespace orbitone {

// Rocker styles (rockerStyle).
inline constexpr std::int32_t rockerHorizontal = 1;  // left and right halves; else upper and lower
inline constexpr std::int32_t rockerVertical = 2;

// Shared by the two position switches.
class CPositionSwitch : public CControl {
public:
    // ---- overrides ----------------------------------------------------------------------
    ~CPositionSwitch() override;
    // The frame of the nearest position, (0, k x frame step) of the image.
    void paint(CPaintContext* context) override;
    // The reset click, else a drag that holds the mouse while the buttons of the press stay
    // as they were (a modifier pressed or let go ends it), inside one gesture.
    void onMouseDown(CPaintContext* context, Point where, std::int32_t buttons) override;
    // -----------------------------------------------------------------------------------

    Point getImageOffset() const { return imageOffset; }
    std::int32_t getFrameCount() const { return frameCount; }
    std::int32_t getPositionCount() const { return positionCount; }

protected:
    CPositionSwitch(const Rect& size, CValueListener* listener, std::int32_t tag, CImage* background,
                    Point imageOffset, std::int32_t frameCount, std::int32_t frameStep, std::int32_t positionCount);
    // The position under the pointer, not yet limited to the positions there are.
    virtual std::int32_t positionAt(Point where) = 0;
    // The nearest position for the value.
    std::int32_t shownPosition() const;

    Point imageOffset;               // kept for the owner; frames start at the image's top
    std::int32_t frameCount = 0;     // kept for the owner
    std::int32_t frameStep = 0;      // the frame height (the horizontal switch's frame size)
    std::int32_t positionCount = 0;
};

class CVerticalSwitch : public CPositionSwitch {
public:
    // The frame height is the switch's height; frames and positions as many as the image
    // holds.
    CVerticalSwitch(const Rect& size, CValueListener* listener, std::int32_t tag, CImage* background,
                    Point imageOffset);
    CVerticalSwitch(const Rect& size, CValueListener* listener, std::int32_t tag, std::int32_t frameCount,
                    std::int32_t frameHeight, std::int32_t positionCount, CImage* background, Point imageOffset);
    ~CVerticalSwitch() override;
    bool isOfKind(const char* name) override;
    std::int32_t getFrameHeight() const { return frameStep; }

protected:
    // The switch's height in positionCount bands from its top.
    std::int32_t positionAt(Point where) override;
};

class CHorizontalSwitch : public CPositionSwitch {
public:
    // The frame size is the switch's width; frames and positions as many as the image's
    // width holds.
    CHorizontalSwitch(const Rect& size, CValueListener* listener, std::int32_t tag, CImage* background,
                      Point imageOffset);
    CHorizontalSwitch(const Rect& size, CValueListener* listener, std::int32_t tag, std::int32_t frameCount,
                      std::int32_t frameSize, std::int32_t positionCount, CImage* background, Point imageOffset);
    ~CHorizontalSwitch() override;
    bool isOfKind(const char* name) override;
    std::int32_t getFrameSize() const { return frameStep; }

protected:
    // The image's width in positionCount bands from the switch's left edge.
    std::int32_t positionAt(Point where) override;
};

class CRockerSwitch : public CControl {
public:
    // The frame height is the rocker's width: give it explicitly for a rocker that is not
    // square. The image holds the frames for -1, 0 and +1 from the top.
    CRockerSwitch(const Rect& size, CValueListener* listener, std::int32_t tag, CImage* background,
                  Point imageOffset, std::int32_t style);
    CRockerSwitch(const Rect& size, CValueListener* listener, std::int32_t tag, std::int32_t frameHeight,
                  CImage* background, Point imageOffset, std::int32_t style);

    // ---- overrides ----------------------------------------------------------------------
    ~CRockerSwitch() override;
    // The top frame for -1 (and any value but 0 and 1), the middle one for 0, the bottom
    // one for 1.
    void paint(CPaintContext* context) override;
    // Holds the mouse while any button is down: -1 over the first half (the middle column
    // or row included), +1 over the second, as it was elsewhere. Then 0, always told.
    void onMouseDown(CPaintContext* context, Point where, std::int32_t buttons) override;
    // A notch away from the user presses the first half, towards the second; each is
    // released at once.
    bool onWheelTurn(CPaintContext* context, Point where, float distance) override;
    bool isOfKind(const char* name) override;
    // -----------------------------------------------------------------------------------

    std::int32_t getFrameHeight() const { return frameHeight; }
    std::int32_t getStyle() const { return rockerStyle; }

protected:
    Point imageOffset;
    std::int32_t frameHeight = 0;
    std::int32_t rockerStyle = 0;
};

}  // namespace orbitone
