// The panel's own control classes, each a small variation of a toolkit control:
//
//   CBufferedAnimKnob   a film-strip knob that composes the panel under it and its frame
//                       in a buffer of its own and shows both in one blit;
//   CGroupOnOffButton   an on/off button of a waveform group, whose gesture the host sees
//                       under the group's parameter instead of the button's tag;
//   CTextSplashScreen   the information overlay, with one centred line of text over its
//                       image while it is shown.
//
// [ui thread]
#pragma once

#include <cstdint>

#include "anim_knob.h"
#include "color.h"
#include "on_off_button.h"
#include "splash_screen.h"

namespace orbitone {

class CBackBuffer;

class CBufferedAnimKnob : public CAnimKnob {
public:
    // `panelImage` (retained; may be null) is the whole panel's background, from which
    // the knob takes what lies under it. The strip is drawn keyed over it.
    CBufferedAnimKnob(const Rect& size, CValueListener* listener, std::int32_t tag,
                      std::int32_t frameCount, std::int32_t frameHeight, CImage* filmStrip,
                      Point imageOffset, CImage* panelImage);
    ~CBufferedAnimKnob() override;

    // The buffer exists exactly while the knob is in a container.
    bool onAddedTo(CView* parent) override;
    bool onRemovedFrom(CView* parent) override;
    // Nothing (and still dirty) without a buffer; otherwise the panel under the knob, the
    // value's frame over it, and one copy to the screen.
    void paint(CPaintContext* context) override;

    bool hasBuffer() const { return offscreen != nullptr; }

private:
    void deleteBuffer();

    CImage* panelImage = nullptr;     // retained
    CBackBuffer* offscreen = nullptr;  // owned
};

class CGroupOnOffButton : public COnOffButton {
public:
    CGroupOnOffButton(const Rect& size, CValueListener* listener, std::int32_t tag,
                      CImage* background, std::int32_t gestureIndex);
    ~CGroupOnOffButton() override;

    // As the on/off button, with the gesture reported under gestureIndex.
    void onMouseDown(CPaintContext* context, Point where, std::int32_t buttons) override;
    // "COnOffButton", "CControl" and "CView": no name of its own.
    bool isOfKind(const char* name) override;

    std::int32_t getGestureIndex() const { return gestureIndex; }

private:
    std::int32_t gestureIndex;
};

// The overlay's caption: Arial, 11 pixels, in a band this high.
inline constexpr std::int32_t kSplashCaptionFontId = 4;
inline constexpr std::int32_t kSplashCaptionHeight = 15;
inline constexpr std::size_t kSplashCaptionCapacity = 256;  // terminator included

class CTextSplashScreen : public CSplashScreen {
public:
    // `caption` (null: empty) is copied, at most 255 characters. The caption's box starts
    // at `captionOffset` from the display rectangle's top-left.
    CTextSplashScreen(const Rect& size, CValueListener* listener, std::int32_t tag,
                      CImage* background, const Rect& displayRect, Point imageOffset,
                      Point captionOffset, const char* caption);
    ~CTextSplashScreen() override;

    // While shown: the image, then the caption centred in its band.
    void paint(CPaintContext* context) override;

    void setCaptionColor(Color color) { captionColor = color; }
    const char* getCaption() const { return caption; }

private:
    Point captionOffset;
    char caption[kSplashCaptionCapacity];
    Color captionColor = colorWhite;
};

}  // namespace orbitone
