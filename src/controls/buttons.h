// CKickButton and CMovieButton: buttons whose background image holds their states one
// below the other, each a frame the size of the button.
//
// CKickButton is momentary: 1 while it is held down with the pointer over it, back to 0 on
// release, and its listener always hears of the release. CMovieButton is a two-state push
// button: it flips while the pointer is over it with the button held and keeps the state
// it shows when the button goes up, so moving off before letting go cancels the press.
//
// [ui thread]
#pragma once

#include <cstdint>

#include "control.h"

namespace orbitone {

class CKickButton : public CControl {
public:
    // The frame height is the button's height.
    CKickButton(const Rect& size, CValueListener* listener, std::int32_t tag, CImage* background,
                Point imageOffset);
    CKickButton(const Rect& size, CValueListener* listener, std::int32_t tag, std::int32_t frameHeight,
                CImage* background, Point imageOffset);

    // ---- overrides ----------------------------------------------------------------------
    ~CKickButton() override;
    // Clamps the value, then the frame at imageOffset for 0, the one below it otherwise.
    void paint(CPaintContext* context) override;
    // Holds the mouse while the left button alone is down: pressed (the value flipped from
    // what it was) while the pointer is over the button, as it was elsewhere. A press with
    // a modifier still held is one quick kick. Either way the value ends at 0 and the
    // listener hears of it, all inside one gesture.
    void onMouseDown(CPaintContext* context, Point where, std::int32_t buttons) override;
    bool isOfKind(const char* name) override;
    // -----------------------------------------------------------------------------------

    Point getImageOffset() const { return imageOffset; }
    std::int32_t getFrameHeight() const { return frameHeight; }

protected:
    Point imageOffset;
    std::int32_t frameHeight = 0;
};

class CMovieButton : public CControl {
public:
    // The frame height is the button's height. The image offset is kept for the owner;
    // the frames are always taken from the image's top-left.
    CMovieButton(const Rect& size, CValueListener* listener, std::int32_t tag, CImage* background,
                 Point imageOffset);
    CMovieButton(const Rect& size, CValueListener* listener, std::int32_t tag, std::int32_t frameHeight,
                 CImage* background, Point imageOffset);

    // ---- overrides ----------------------------------------------------------------------
    ~CMovieButton() override;
    // Clamps the value, then the top frame for 0, the second one otherwise.
    void paint(CPaintContext* context) override;
    // Holds the mouse while the buttons of the press stay as they were: flipped while the
    // pointer is over the button, as it was elsewhere. A press whose buttons are gone by
    // the time it is handled flips at once. One gesture around it all.
    void onMouseDown(CPaintContext* context, Point where, std::int32_t buttons) override;
    bool isOfKind(const char* name) override;
    // -----------------------------------------------------------------------------------

    Point getImageOffset() const { return imageOffset; }
    std::int32_t getFrameHeight() const { return frameHeight; }

protected:
    Point imageOffset;
    std::int32_t frameHeight = 0;
};

}  // namespace orbitone
