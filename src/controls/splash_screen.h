// CSplashScreen: a small clickable area that, when clicked, shows its image over a larger
// display rectangle and becomes the frame's exclusive view; the next click inside the
// display rectangle hides the image again and gives back the small area.
//
// [ui thread]
#pragma once

#include <cstdint>

#include "control.h"

namespace orbitone {

class CSplashScreen : public CControl {
public:
    // `displayRect` is in frame coordinates; the image is taken from `imageOffset` of
    // the background.
    CSplashScreen(const Rect& size, CValueListener* listener, std::int32_t tag, CImage* background,
                  const Rect& displayRect, Point imageOffset);

    // ---- overrides ----------------------------------------------------------------------
    ~CSplashScreen() override;
    // While shown (value not 0): the image in the display rectangle.
    void paint(CPaintContext* context) override;
    // Shows or hides, see the class comment.
    void onMouseDown(CPaintContext* context, Point where, std::int32_t buttons) override;
    bool isOfKind(const char* name) override;
    // Inside the mouse area, edges included, and only with the left button.
    bool containsMousePoint(Point where, std::int32_t buttons) override;

    // ---- virtual operations added -----------------------------------------------------
    // Hides without telling the listener and repaints the whole frame at once.
    virtual void hideSplash();
    // -----------------------------------------------------------------------------------

    const Rect& getDisplayRect() const { return displayRect; }
    const Rect& getSavedSize() const { return savedSize; }

protected:
    // Back to the small area, when the display rectangle had taken its place.
    void restoreSize();

    Rect displayRect;
    Rect savedSize;  // the small area, kept while shown
    Point imageOffset;

private:
    // Whether the size and mouse area are the display rectangle now. A splash that could
    // not become the exclusive view keeps its small area although its value is 1.
    bool sizeSwapped = false;
};

}  // namespace orbitone
