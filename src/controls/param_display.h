// CParamDisplay: a value shown as one line of text in a box. The box is a background
// image, or a filled colour with a border or a bevel; the text comes from a hook of the
// owner, or else from the value formatted as "%2.2f". It does not react to the mouse.
//
// CTextEdit derives from it: it draws through drawDisplayText and uses the hooks, the
// colours and the font fields below.
//
// [ui thread]
#pragma once

#include <cstddef>
#include <cstdint>

#include "color.h"
#include "control.h"
#include "font_table.h"

namespace orbitone {

// Display style bits (displayStyle).
inline constexpr std::int32_t styleTextShadow = 4;           // text in shadeColor 1 px right and down first
inline constexpr std::int32_t styleBevelBackTopLeft = 128;   // left/top in boxColor, right/bottom in borderColor
inline constexpr std::int32_t styleBevelFrameTopLeft = 256;  // left/top in borderColor, right/bottom in boxColor
inline constexpr std::int32_t styleHideText = 2048;
inline constexpr std::int32_t styleNoPaint = 4096;           // draws nothing, never asks to be drawn
inline constexpr std::int32_t styleEditOnDoubleClick = 8192; // a text edit opens on a double click only
inline constexpr std::int32_t styleNoBorder = 16384;

// The size of the text buffers the hooks fill, terminator included; they are empty on
// entry.
inline constexpr std::size_t kDisplayTextSize = 256;
// The text shown for a value when no hook is set.
inline constexpr const char kDefaultValueFormat[] = "%2.2f";
inline constexpr std::int32_t kDefaultDisplayFontId = 3;

// The displayed text for a value: written into `text` (kDisplayTextSize characters).
using ValueToTextHook = void (*)(float value, char* text);
using ValueToTextHook2 = void (*)(float value, char* text, void* userData);
// The value for a typed text; stored for the owner, the toolkit never calls it. True when
// the text held a value.
using TextToValueHook = bool (*)(const char* text, float& value, void* userData);

class CParamDisplay : public CControl {
public:
    // No listener, tag 0. With styleNoPaint the display starts clean and stays so.
    CParamDisplay(const Rect& size, CImage* background, std::int32_t style);

    // ---- overrides ----------------------------------------------------------------------
    ~CParamDisplay() override;
    // The value's text (a hook's, else kDefaultValueFormat) through drawDisplayText.
    void paint(CPaintContext* context) override;
    bool isOfKind(const char* name) override;

    // ---- virtual operations added, in slot order --------------------------------------
    // The setters of font, colours, alignment, style and font style mark the display for
    // redraw only when the new setting differs from the old one.
    virtual void setFontId(std::int32_t id);
    virtual void setValueTextColor(Color color);
    virtual void setBoxColor(Color color);
    virtual void setBorderColor(Color color);
    virtual void setShadeColor(Color color);
    // alignLeft, alignCenter or alignRight.
    virtual void setHorizontalAlign(std::int32_t alignment);
    // The hooks and the text transparency change nothing on screen until the next draw.
    virtual void setValueToTextHook2(ValueToTextHook2 hook, void* userData);
    virtual void setValueToTextHook(ValueToTextHook hook);
    virtual void setTextToValueHook(TextToValueHook hook);
    virtual void setDisplayStyle(std::int32_t style);
    virtual void setFontStyle(std::int32_t style);
    virtual void setTextTransparent(bool textIsTransparent);
    // -----------------------------------------------------------------------------------

    // Draws the box and `text` (null: no text). The background is `image` when given,
    // else the background image (from imageOrigin), else the box colour with its border.
    // Clears the redraw mark first; with styleNoPaint draws nothing.
    void drawDisplayText(CPaintContext* context, const char* text, CImage* image);

    std::int32_t getFontId() const { return fontId; }
    std::int32_t getFontStyle() const { return fontStyle; }
    std::int32_t getDisplayStyle() const { return displayStyle; }
    std::int32_t getHorizontalAlign() const { return horizontalAlign; }
    Color getValueTextColor() const { return valueTextColor; }
    Color getBoxColor() const { return boxColor; }
    Color getBorderColor() const { return borderColor; }
    Color getShadeColor() const { return shadeColor; }
    bool getTextTransparent() const { return textTransparent; }
    TextToValueHook getTextToValueHook() const { return textToValueHook; }
    void* getHookUserData() const { return hookUserData; }

protected:
    // The value's text from the owner's hook into `text` (kDisplayTextSize characters,
    // empty on entry): valueToTextHook2, else valueToTextHook. False, and `text` left
    // alone, when neither is set.
    bool valueTextFromHook(char* text);

    ValueToTextHook valueToTextHook = nullptr;
    ValueToTextHook2 valueToTextHook2 = nullptr;  // takes precedence
    TextToValueHook textToValueHook = nullptr;
    void* hookUserData = nullptr;
    std::int32_t horizontalAlign = alignCenter;
    std::int32_t displayStyle = 0;
    std::int32_t fontId = kDefaultDisplayFontId;
    std::int32_t fontStyle = 0;
    Color valueTextColor = colorWhite;
    Color boxColor = colorBlack;
    Color borderColor = colorBlack;
    Color shadeColor = colorRed;
    bool textTransparent = true;  // no box behind the text

private:
    void drawBox(CPaintContext& context, CImage* image);
    void drawBevel(CPaintContext& context);
    void drawText(CPaintContext& context, const char* text);
};

}  // namespace orbitone
