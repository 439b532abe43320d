// The host side of a plug-in's open editor: an X11 top-level window of zylhost's own,
// sized from the editor's rectangle, whose id is the parent window handed to the editor.
// It gives the editor its idle tick, forwards the keys the window receives through the
// key requests and the mouse wheel through the vendor-specific wheel request, and notices
// when the user closes the window.
//
// The plug-in opens its own connection to the X server named by DISPLAY and puts its
// view inside this window; nothing here depends on what the editor draws.
//
// [ui thread] Everything runs on the thread that opened it, which is the thread that
// drives the plug-in's editor.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "plugin_host.h"
#include "png_file.h"

namespace zylhost {

// The editor's size, as plugOpEditorRect reports it; false with a one-line `error` when
// the plug-in has no editor or gives no usable rectangle.
[[nodiscard]] bool readEditorSize(Plugin& plugin, std::int32_t& width, std::int32_t& height,
                                  std::string& error);

// The product name a plug-in gives, else its effect name, else the library's file name.
std::string editorTitle(Plugin& plugin);

// The time between two idle ticks of the editor.
inline constexpr std::chrono::milliseconds kEditorIdlePeriod{20};

class EditorWindow {
public:
    struct Options {
        std::string title;
        // Keep the window's contents in a picture of its own on the server (where the
        // server can), so that grab() sees them even where other windows cover it.
        bool keepPixels = false;
    };

    // Connects to the X server of DISPLAY, shows a window of the editor's size and opens
    // the editor inside it. Null with a one-line `error` when there is no display, the
    // window cannot be shown or the editor does not open.
    [[nodiscard]] static std::unique_ptr<EditorWindow> open(Plugin& plugin, const Options& options,
                                                           std::string& error);
    // Closes the editor if it is still open, then the window and the connection.
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    unsigned long windowId() const;
    std::int32_t width() const;
    std::int32_t height() const;

    // Waits until the next idle tick is due, an event comes in or `wake` (a descriptor, or
    // -1) becomes readable; then handles the window's events and gives the editor its
    // tick when it is due. True when the editor had its tick.
    bool runOnce(int wake);
    // The user closed the window, it was destroyed, or the connection to the server broke.
    bool closeRequested() const;
    bool connectionLost() const;

    // plugOpEditorClose, once; the window stays until destruction.
    void closeEditor();
    // The plug-in's request for another size; false when it cannot be had.
    bool resize(std::int32_t width, std::int32_t height);
    // The window's pixels as they are on the server now; false with `error` otherwise.
    [[nodiscard]] bool grab(RgbPicture& picture, std::string& error);

private:
    struct State;
    explicit EditorWindow(std::unique_ptr<State> state);
    std::unique_ptr<State> state;
};

}  // namespace zylhost
