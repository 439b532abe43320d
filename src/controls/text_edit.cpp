#include "text_edit.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "font_table.h"
#include "frame.h"
#include "paint_context.h"

namespace orbitone {
namespace {

namespace pf = platform;

// The edit class's procedure, which every text edit's edit window passes its messages on
// to. One for the whole module: every edit window has the same.
pf::WindowProcedure previousEditProc = nullptr;

// The edit window's font never takes more than the control's height less this.
constexpr std::int32_t kFontHeightInset = 2;

void copyCut(char* to, const char* from) {
    std::size_t n = 0;
    if (from != nullptr)
        while (n < kTextEditMaxLength && from[n] != '\0') {
            to[n] = from[n];
            ++n;
        }
    to[n] = '\0';
}

}  // namespace

CTextEdit::CTextEdit(const Rect& size, CValueListener* textListener, std::int32_t textTag, const char* initialText,
                     CImage* background, std::int32_t style)
    : CParamDisplay(size, background, style) {
    listener = textListener;
    tag = textTag;
    copyCut(textBuffer, initialText);
}

CTextEdit::~CTextEdit() {
    // Nobody is told: the control is going.
    if (editWindow != nullptr) closeEditWindow();
}

bool CTextEdit::isOfKind(const char* name) {
    return name != nullptr && (std::strcmp(name, "CTextEdit") == 0 || CParamDisplay::isOfKind(name));
}

// ---------------------------------------------------------------------------------
// Text and hooks

void CTextEdit::setText(const char* newText) {
    char cut[kTextEditMaxLength + 1];
    copyCut(cut, newText);
    if (std::strcmp(cut, textBuffer) == 0) return;
    std::memcpy(textBuffer, cut, sizeof cut);
    setNeedsRedraw(true);
}

void CTextEdit::getText(char* buffer) {
    if (buffer != nullptr) std::memcpy(buffer, textBuffer, sizeof textBuffer);
}

void CTextEdit::setTextToDisplayHook2(TextToDisplayHook2 hook, void* userData) {
    textToDisplayHook2 = hook;
    hookUserData = userData;
}

void CTextEdit::setTextToDisplayHook(TextToDisplayHook hook) { textToDisplayHook = hook; }

// ---------------------------------------------------------------------------------
// Painting

void CTextEdit::paint(CPaintContext* context) {
    // The edit window covers the control while it edits.
    if (editWindow != nullptr) {
        setNeedsRedraw(false);
        return;
    }
    char display[kDisplayTextSize] = {};
    if (textToDisplayHook2 != nullptr) {
        textToDisplayHook2(textBuffer, display, hookUserData);
    } else if (textToDisplayHook != nullptr) {
        textToDisplayHook(textBuffer, display);
    } else if (valueTextFromHook(display)) {
        display[kDisplayTextSize - 1] = '\0';
        copyCut(textBuffer, display);  // a value hook's text is the text
    } else {
        std::memcpy(display, textBuffer, sizeof textBuffer);
    }
    display[kDisplayTextSize - 1] = '\0';
    drawDisplayText(context, display, nullptr);
    setNeedsRedraw(false);
}

// ---------------------------------------------------------------------------------
// Editing

void CTextEdit::onMouseDown(CPaintContext* context, Point, std::int32_t buttons) {
    if (!isMouseActive()) return;
    if (buttons == kPollButtonState) buttons = context != nullptr ? context->getButtonState() : 0;
    if (listener != nullptr && (buttons & kModifierMask) && listener->modifierClicked(context, this, buttons) != 0)
        return;
    if (!(buttons & buttonLeft)) return;
    CFrame* frame = liveFrame();
    if (frame == nullptr || frame->getKeyFocusView() == this) return;
    if ((displayStyle & styleEditOnDoubleClick) && !detectDoubleClick()) return;
    frame->setKeyFocusView(this);
    onFocusGained(context);
}

Rect CTextEdit::rectInFrameWindow(CPaintContext* context) {
    Rect r = bounds;
    for (CView* ancestor = parent; ancestor != nullptr; ancestor = ancestor->getParent()) {
        if (ancestor->onMessage(this, kMsgCheckIfViewContainer) != 1) continue;
        Rect ancestorBounds;
        ancestor->getBounds(ancestorBounds);
        r.offsetBy(ancestorBounds.left, ancestorBounds.top);
        if (ancestor == static_cast<CView*>(liveFrame())) break;  // the frame is its own top
    }
    if (context != nullptr) r.offsetBy(context->offset.h, context->offset.v);
    return r;
}

void CTextEdit::onFocusGained(CPaintContext* context) {
    CFrame* frame = liveFrame();
    if (editWindow != nullptr || frame == nullptr || frame->getWindow() == nullptr) return;
    // 1. Where the control is in the frame's window, in its device pixels.
    const pf::PixelRect device = frame->toDeviceRect(rectInFrameWindow(context));
    const Rect r{device.left, device.top, device.right, device.bottom};
    const pf::DeviceScale scale = frame->frameDeviceScale();
    // 2. The edit window over it, with the text.
    pf::WindowStyle style = pf::kStyleChild | pf::kStyleVisible | pf::kStyleEditAutoHorizontalScroll;
    if (horizontalAlign == alignCenter) style |= pf::kStyleEditCenter;
    else if (horizontalAlign == alignRight) style |= pf::kStyleEditRight;
    editWindow = pf::createWindow({pf::kEditClassName, textBuffer, style, {r.left, r.top},
                                   {r.right - r.left + 1, r.bottom - r.top + 1}, frame->getWindow()});
    if (editWindow == nullptr) {
        // No editing without a window: the key focus goes back to nobody.
        if (frame->getKeyFocusView() == this) frame->setKeyFocusView(nullptr);
        return;
    }
    // 3. Its font: the display font's face and size (the control's height at most), plain.
    const FontTableEntry& entry = kFontTable[fontId >= 0 && fontId < kFontCount ? fontId : 0];
    pf::FontDesc font;
    font.height = -std::max(std::min(scale.toDevice32(entry.defaultSize),
                                     (r.bottom - r.top) - scale.toDevice32(kFontHeightInset)),
                            1);
    font.weight = pf::kWeightNormal;
    font.pitchAndFamily = pf::kPitchVariable | pf::kFamilySwiss;
    font.charSet = pf::CharSet::Ansi;
    font.faceName = entry.faceName;
    nativeFont = pf::Font::create(font);
    // 4. Everything selected, the limit, the keyboard.
    pf::setWindowUserData(editWindow, this);
    pf::sendMessage(editWindow, pf::Message::SetFont, reinterpret_cast<std::uintptr_t>(nativeFont.get()), 1);
    pf::sendMessage(editWindow, pf::Message::EditSetMargins, pf::kEditLeftMargin | pf::kEditRightMargin,
                    pf::packPoint(0, 0));
    pf::sendMessage(editWindow, pf::Message::EditSetSelection, 0, -1);
    pf::sendMessage(editWindow, pf::Message::EditLimitText, kTextEditMaxLength);
    pf::setFocus(editWindow);
    // 5. This control hears of the edit window's messages first.
    if (editWindow != nullptr) previousEditProc = pf::setWindowProcedure(editWindow, &CTextEdit::editWindowProc);
}

std::intptr_t CTextEdit::editWindowProc(pf::Window* window, pf::Message message, std::uintptr_t first,
                                        std::intptr_t second) {
    auto* edit = static_cast<CTextEdit*>(pf::windowUserData(window));
    switch (message) {
        case pf::Message::KillFocus:
            if (edit != nullptr) edit->onFocusLost(nullptr);
            break;
        case pf::Message::KeyDown:
            if (edit != nullptr && first == std::uintptr_t(pf::KeyCode::Return)) edit->onFocusLost(nullptr);
            break;
        case pf::Message::GetDialogCode:
            return pf::kDialogCodeWantAllKeys;
        default:
            break;
    }
    // Ending the editing closed the window: nothing is left to pass the message to.
    if (!pf::isWindow(window)) return 0;
    return previousEditProc != nullptr ? previousEditProc(window, message, first, second)
                                       : pf::editWindowProcedure(window, message, first, second);
}

void CTextEdit::onFocusLost(CPaintContext* context) {
    // 1. Only a control that edits, once. The frame tells a view that it lost the key
    //    focus after giving it to another, so this one need not have it any more.
    if (editWindow == nullptr || closing) return;
    const ClosingGuard guard(closing);
    CFrame* frame = liveFrame();
    // 2.
    if (frame != nullptr && frame->getKeyFocusView() == this) frame->setKeyFocusView(nullptr);
    // 3. The typed text becomes the text.
    char old[kTextEditMaxLength + 1];
    std::memcpy(old, textBuffer, sizeof old);
    pf::sendMessage(editWindow, pf::Message::GetText, sizeof textBuffer, reinterpret_cast<std::intptr_t>(textBuffer));
    textBuffer[kTextEditMaxLength] = '\0';
    // 4. The control shows itself again.
    closeEditWindow();
    setNeedsRedraw(true);
    // 5.-7. The listener, with a context of the frame's window when none came along.
    const bool changed = std::strcmp(old, textBuffer) != 0;
    if (changed && listener != nullptr) {
        CPaintContext* made = nullptr;
        if (context == nullptr && frame != nullptr) {
            made = new CPaintContext(frame, nullptr, frame->getWindow());
            if (parent != nullptr) {
                Rect parentBounds;
                parent->getBounds(parentBounds);
                made->offset = {parentBounds.left, parentBounds.top};
            }
            context = made;
        }
        listener->controlChanged(context, this);
        if (made != nullptr) made->release();
    }
    // 9.
    if (parent != nullptr) parent->onMessage(this, kMsgLooseFocus);
    else if (frame != nullptr) frame->onMessage(this, kMsgLooseFocus);
    // 10.
    if (changed) pumpIdle();
}

void CTextEdit::closeEditWindow() {
    pf::Window* window = std::exchange(editWindow, nullptr);
    // Its messages reach no control from now on.
    pf::setWindowUserData(window, nullptr);
    pf::destroyWindow(window);
    nativeFont.reset();
    editBrushSlot.reset();
}

}  // namespace orbitone
