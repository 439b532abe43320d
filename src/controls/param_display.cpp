/*
 * Draws a control's value as one line of text in a box. paint asks valueTextFromHook for the text
 * and falls back to formatting the value with kDefaultValueFormat, then hands it to
 * drawDisplayText. drawDisplayText clears the redraw mark and then draws, in order, the box, an
 * optional bevel and the text, so each layer lands on the one before it. Most setters compare the
 * new setting with the stored one and mark the display for redraw only on a change; the hook
 * setters and setTextTransparent store without marking.
 */
#include "param_display.h"

#include <cstdio>
#include <cstring>

#include "image.h"
#include "paint_context.h"

namespace orbitone {

CParamDisplay::CParamDisplay(const Rect& size, CImage* background, std::int32_t style)
    : CControl(size, nullptr, 0, background), displayStyle(style) {
    // With styleNoPaint the display starts without a redraw mark; drawDisplayText returns before
    // drawing anything for that style.
    if (displayStyle & styleNoPaint) setNeedsRedraw(false);
}

CParamDisplay::~CParamDisplay() = default;

bool CParamDisplay::isOfKind(const char* name) {
    // A null name answers false; otherwise this class's own name matches, else the base class
    // decides.
    return name != nullptr && (std::strcmp(name, "CParamDisplay") == 0 || CControl::isOfKind(name));
}

// ---------------------------------------------------------------------------------
// Settings

void CParamDisplay::setFontId(std::int32_t id) {
    if (id == fontId) return;
    fontId = id;
    setNeedsRedraw(true);
}

void CParamDisplay::setValueTextColor(Color color) {
    if (color == valueTextColor) return;
    valueTextColor = color;
    setNeedsRedraw(true);
}

void CParamDisplay::setBoxColor(Color color) {
    if (color == boxColor) return;
    boxColor = color;
    setNeedsRedraw(true);
}

void CParamDisplay::setBorderColor(Color color) {
    if (color == borderColor) return;
    borderColor = color;
    setNeedsRedraw(true);
}

void CParamDisplay::setShadeColor(Color color) {
    if (color == shadeColor) return;
    shadeColor = color;
    setNeedsRedraw(true);
}

void CParamDisplay::setHorizontalAlign(std::int32_t alignment) {
    if (alignment == horizontalAlign) return;
    horizontalAlign = alignment;
    setNeedsRedraw(true);
}

// The hook and its user data are stored together, since valueTextFromHook passes this user data
// only to this hook.
void CParamDisplay::setValueToTextHook2(ValueToTextHook2 hook, void* userData) {
    valueToTextHook2 = hook;
    hookUserData = userData;
}

void CParamDisplay::setValueToTextHook(ValueToTextHook hook) { valueToTextHook = hook; }

void CParamDisplay::setTextToValueHook(TextToValueHook hook) { textToValueHook = hook; }

void CParamDisplay::setDisplayStyle(std::int32_t style) {
    if (style == displayStyle) return;
    displayStyle = style;
    setNeedsRedraw(true);
}

void CParamDisplay::setFontStyle(std::int32_t style) {
    if (style == fontStyle) return;
    fontStyle = style;
    setNeedsRedraw(true);
}

// Unlike the other setters this one never marks a redraw, so the change shows at the next draw
// that happens for another reason.
void CParamDisplay::setTextTransparent(bool textIsTransparent) { textTransparent = textIsTransparent; }

// ---------------------------------------------------------------------------------
// Drawing

bool CParamDisplay::valueTextFromHook(char* text) {
    // valueToTextHook2 is tried first, so when both hooks are set the plain one is never called.
    if (valueToTextHook2 != nullptr)
        valueToTextHook2(value, text, hookUserData);
    else if (valueToTextHook != nullptr)
        valueToTextHook(value, text);
    else
        return false;
    // A hook that fills the whole buffer still leaves a terminated text.
    text[kDisplayTextSize - 1] = '\0';
    // True means a hook wrote the buffer, even if it left the text empty; the default format is
    // then not used.
    return true;
}

void CParamDisplay::paint(CPaintContext* context) {
    // Zero-filled, so a hook gets an empty, terminated buffer.
    char text[kDisplayTextSize] = {};
    // Without a hook the value goes through "%2.2f": 0.5 gives "0.50" and 1234.5 gives "1234.50";
    // snprintf stops at the buffer's size.
    if (!valueTextFromHook(text)) std::snprintf(text, sizeof text, kDefaultValueFormat, double(value));
    drawDisplayText(context, text, nullptr);
}

void CParamDisplay::drawDisplayText(CPaintContext* context, const char* text, CImage* image) {
    // 1.
    setNeedsRedraw(false);
    // The mark is cleared before this early return, so a null context or styleNoPaint still leaves
    // the display counted as drawn.
    if ((displayStyle & styleNoPaint) || context == nullptr) return;
    // 2.-4.
    drawBox(*context, image);
    // The bevel is drawn after the box, and drawBox leaves out the border for either bevel style,
    // so the bevel takes the border's place.
    if (displayStyle & (styleBevelBackTopLeft | styleBevelFrameTopLeft)) drawBevel(*context);
    // The text comes last so it sits over both the box and the bevel.
    if (!(displayStyle & styleHideText) && text != nullptr) drawText(*context, text);
}

void CParamDisplay::drawBox(CPaintContext& context, CImage* image) {
    // An image passed by the caller replaces the stored background, and both are drawn from
    // imageOrigin.
    CImage* background = image != nullptr ? image : backgroundImage;
    if (background != nullptr) {
        drawBackground(context, *background, bounds, imageOrigin);
        return;
    }
    // A transparent display without an image draws no box, so the parent's pixels stay behind the
    // text.
    if (isTransparent()) return;
    context.setBrushColor(boxColor);
    context.fillRectInterior(bounds);
    // styleNoBorder leaves only the fill; a bevel style leaves the edges for drawBevel.
    if (displayStyle & (styleNoBorder | styleBevelBackTopLeft | styleBevelFrameTopLeft)) return;
    context.setStrokeColor(borderColor);
    context.strokeRect(bounds);
}

void CParamDisplay::drawBevel(CPaintContext& context) {
    // When both bevel bits are set, styleBevelBackTopLeft decides the colours.
    const bool backTopLeft = (displayStyle & styleBevelBackTopLeft) != 0;
    const Rect& r = bounds;
    // Left and top edges; the line leaves out its end pixel, hence right + 1.
    context.setStrokeColor(backTopLeft ? boxColor : borderColor);
    context.movePenTo({r.left, r.bottom});
    context.drawLineTo({r.left, r.top});
    context.drawLineTo({r.right + 1, r.top});
    // Right and bottom edges.
    context.setStrokeColor(backTopLeft ? borderColor : boxColor);
    // The first path already reached r.right on the top row, so this edge starts one pixel lower.
    context.movePenTo({r.right, r.top + 1});
    context.drawLineTo({r.right, r.bottom});
    context.drawLineTo({r.left, r.bottom});
}

void CParamDisplay::drawText(CPaintContext& context, const char* text) {
    Rect savedClip;
    // The caller's clip is saved here and restored after drawing, so the narrower clip set for the
    // text does not outlast this call.
    context.getClip(savedClip);
    Rect clip = bounds;
    context.setClip(clip.clipTo(savedClip));
    context.selectFont(fontId, 0, fontStyle);
    // The shadow is drawn first, 1 px right and down, so the main text covers all of it except
    // that offset.
    if (displayStyle & styleTextShadow) {
        Rect shadow = bounds;
        context.setTextColor(shadeColor);
        // textTransparent true means no box is drawn behind the text, hence the negation.
        context.drawText(text, shadow.offsetBy(1, 1), !textTransparent, horizontalAlign);
    }
    context.setTextColor(valueTextColor);
    context.drawText(text, bounds, !textTransparent, horizontalAlign);
    context.setClip(savedClip);
}

}  // namespace orbitone
