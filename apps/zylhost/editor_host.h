// The host an open editor talks to: it answers the requests an editor makes of its host
// (idle, a new window size, what the host can do) and can print every callback as one
// line, for `edit`.
#pragma once

#include <cstdio>
#include <string>
#include <thread>

#include "plugin_host.h"

namespace zylhost {

class EditorWindow;

// The environment variable through which plug-ins of this family take the device scale
// their editor draws at (how many screen pixels one of its own takes).
inline constexpr const char kEditorScaleVariable[] = "ORBITONE_UI_SCALE";

// `--scale S` of edit and snapshot: S a plain decimal number above 0 and at most
// kLargestEditorScale ("2", "1.5"), set into kEditorScaleVariable for the plug-in, which
// reads it when the editor's rectangle is asked for and when it opens. False with
// `error` for anything else.
inline constexpr double kLargestEditorScale = 8.0;
[[nodiscard]] bool applyEditorScale(const std::string& text, std::string& error);

// The line `edit` prints for a callback:
//   automate INDEX VALUE     (hostOpAutomate: the value, as short as it reads back exactly)
//   gesture begin INDEX      (hostOpGestureBegin)
//   gesture end INDEX        (hostOpGestureEnd)
//   idle                     (hostOpIdle)
//   call NAME (index I, value V, pointer P, option O) -> ANSWER   (any other)
std::string callbackLine(const HostCall& call);

// Answers, beyond the Host's: hostOpIdle and hostOpNeedIdle with 1 (the editor gets its
// idle ticks), hostOpResizeWindow by resizing the editor's window (from the thread that
// drives the editor only), and the capabilities "sizeWindow" and "supplyIdle" with 1.
class EditorHost : public Host {
public:
    // Callbacks are printed, one line each, flushed at once, to `out` (null: not at all).
    explicit EditorHost(std::FILE* out = nullptr);

    // The window whose size hostOpResizeWindow changes; null while there is none.
    // [the thread that drives the editor]
    void attach(EditorWindow* window) { editorWindow = window; }

protected:
    std::intptr_t answer(const HostCall& call) override;
    void observe(const HostCall& call) override;

private:
    std::FILE* lines;
    EditorWindow* editorWindow = nullptr;
    std::thread::id editorThread = std::this_thread::get_id();
};

}  // namespace zylhost
