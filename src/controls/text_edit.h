// CTextEdit: a value display that holds its own text and lets the user edit it. A click
// (a double click with styleEditOnDoubleClick) puts the platform's single-line edit
// window over the control; Return, the edit window losing the keyboard focus (any click
// in the frame, Escape, the keyboard going elsewhere) or the frame giving the key focus
// to another view ends editing, takes the typed text back and tells the listener when it
// changed. The listener reads the text with getText; the value is not touched.
//
// While it edits, the control draws nothing (the edit window covers it) and the frame
// answers the edit window's colour request from valueTextColor and boxColor (the
// EditColorSource side), keeping the brush in editBrush.
//
// [ui thread]
#pragma once

#include <cstdint>
#include <memory>

#include "key_focus_services.h"
#include "param_display.h"
#include "windowing.h"

namespace orbitone {

// The most characters a text edit holds; its buffers add a terminator.
inline constexpr std::size_t kTextEditMaxLength = 255;
// Sent to the parent view (the frame without one) when editing ends; compared by address.
inline constexpr const char kMsgLooseFocus[] = "LooseFocus";

// The displayed text for the control's text: written into `display` (kDisplayTextSize
// characters, empty on entry).
using TextToDisplayHook = void (*)(const char* text, char* display);
using TextToDisplayHook2 = void (*)(const char* text, char* display, void* userData);

class CTextEdit : public CParamDisplay, public EditColorSource {
public:
    // `text` (null: empty) is cut to kTextEditMaxLength characters.
    CTextEdit(const Rect& size, CValueListener* listener, std::int32_t tag, const char* text,
              CImage* background, std::int32_t style);

    // ---- overrides ----------------------------------------------------------------------
    // Closes an open edit window without telling anyone.
    ~CTextEdit() override;
    // Nothing while editing; otherwise the displayed text (see the hooks) through
    // drawDisplayText. With a value hook and no display hook the value's text also
    // becomes the text.
    void paint(CPaintContext* context) override;
    // A left click opens the edit window, unless the control edits already or, with
    // styleEditOnDoubleClick, the click completes no double click.
    void onMouseDown(CPaintContext* context, Point where, std::int32_t buttons) override;
    // Ends editing (the control edits and lost the key focus, to nobody or to another
    // view): takes the typed text, closes the edit window and tells the listener if the
    // text changed. `context` may be null.
    void onFocusLost(CPaintContext* context) override;
    // Opens the edit window over the control, with the text selected and the keyboard.
    void onFocusGained(CPaintContext* context) override;
    bool isOfKind(const char* name) override;

    // ---- virtual operations added, in slot order --------------------------------------
    // Null stands for the empty text; longer texts are cut to kTextEditMaxLength. Marks
    // the control for redraw when the text changes.
    virtual void setText(const char* newText);
    // Copies the text into `buffer` (kDisplayTextSize characters); nothing for null.
    virtual void getText(char* buffer);
    virtual void setTextToDisplayHook2(TextToDisplayHook2 hook, void* userData);
    virtual void setTextToDisplayHook(TextToDisplayHook hook);
    // -----------------------------------------------------------------------------------

    // EditColorSource: what the frame answers the edit window's colour request with.
    Color getValueTextColor() override { return valueTextColor; }
    Color getBoxColor() override { return boxColor; }
    std::unique_ptr<platform::Brush>& editBrush() override { return editBrushSlot; }

    // The edit window while editing, else null.
    platform::Window* getEditWindow() const { return editWindow; }
    bool isEditing() const { return editWindow != nullptr; }
    const char* text() const { return textBuffer; }

    // The procedure every text edit puts in front of its edit window's: Return and the
    // loss of the keyboard focus end editing; every key is wanted. The rest, and those
    // after their handling, go on to the edit class's procedure.
    static std::intptr_t editWindowProc(platform::Window* window, platform::Message message,
                                        std::uintptr_t first, std::intptr_t second);

private:
    // The control's size rectangle in the frame window's coordinates.
    Rect rectInFrameWindow(CPaintContext* context);
    void closeEditWindow();

    // Set while onFocusLost ends the editing: the focus changes it makes tell this
    // control again.
    class ClosingGuard {
    public:
        explicit ClosingGuard(bool& flag) : flag_(flag) { flag_ = true; }
        ~ClosingGuard() { flag_ = false; }
        ClosingGuard(const ClosingGuard&) = delete;
        ClosingGuard& operator=(const ClosingGuard&) = delete;

    private:
        bool& flag_;
    };

    std::unique_ptr<platform::Brush> editBrushSlot;  // made by the frame while editing
    platform::Window* editWindow = nullptr;          // owned while editing
    std::unique_ptr<platform::Font> nativeFont;      // the edit window's, while editing
    char textBuffer[kTextEditMaxLength + 1] = {};
    TextToDisplayHook textToDisplayHook = nullptr;
    TextToDisplayHook2 textToDisplayHook2 = nullptr;  // takes precedence
    bool closing = false;
};

}  // namespace orbitone
