// How a host hands a key typed into its editor window to the plug-in: the arguments of the
// key requests (plugOpEditorKeyDown, plugOpEditorKeyUp) for an X11 key event.
#pragma once

#include <cstdint>

namespace zylhost {

// The request's arguments: the character in the index, the virtual key in the value, the
// modifier bits in the option.
struct KeyRequest {
    std::int32_t index = 0;
    std::intptr_t value = 0;
    float option = 0.0f;
};

// `keysym` is the key as the event names it with its modifiers applied (what
// XLookupString answers), `typed` the character it types without Control (0 for none; a
// Unicode code point) and `state` the event's modifier state (X11 masks).
KeyRequest keyRequestFor(unsigned long keysym, std::uint32_t typed, unsigned state);

// The virtual key of the interface for an X11 keysym; virtualKeyNone for keys without one.
std::int32_t virtualKeyFor(unsigned long keysym);

// The interface's modifier bits for an X11 modifier state.
std::int32_t keyModifiersFor(unsigned state);

// The character a keysym stands for (a Unicode code point), or 0 for keys that type none:
// control keys, function keys, modifiers.
std::uint32_t characterOfKeysym(unsigned long keysym);

}  // namespace zylhost
