/*
 * Turns an X11 key event into the three arguments of a plug-in key request. keyRequestFor puts the
 * printable character in the index, the virtual key from virtualKeyFor in the value, and the
 * modifier bits from keyModifiersFor in the option, as a float. virtualKeyFor checks the named-key
 * table first, then the keypad-digit and F1–F12 ranges. characterOfKeysym stands apart and gives
 * the code point a keysym types, from Latin-1, keypad and Unicode-range keysyms. No function keeps
 * state, so they can be called in any order.
 */
#include "key_request.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include "zyl_abi.h"

namespace zylhost {
namespace {

// Several keysyms may share one virtual key, as left and right Shift both do.
struct NamedKey {
    unsigned long keysym;
    std::int32_t virtualKey;
};

// Searched front to back, and the first match wins. The keypad rows give the same virtual keys as
// the main keys, so keypad Home with Num Lock off reports virtualKeyHome.
constexpr NamedKey kNamedKeys[] = {
    {XK_BackSpace, zyl::virtualKeyBackspace},
    {XK_Tab, zyl::virtualKeyTab},
    {XK_ISO_Left_Tab, zyl::virtualKeyTab},
    {XK_Return, zyl::virtualKeyReturn},
    {XK_Pause, zyl::virtualKeyPause},
    {XK_Escape, zyl::virtualKeyEscape},
    {XK_space, zyl::virtualKeySpace},
    {XK_End, zyl::virtualKeyEnd},
    {XK_Home, zyl::virtualKeyHome},
    {XK_Left, zyl::virtualKeyLeft},
    {XK_Up, zyl::virtualKeyUp},
    {XK_Right, zyl::virtualKeyRight},
    {XK_Down, zyl::virtualKeyDown},
    {XK_Page_Up, zyl::virtualKeyPageUp},
    {XK_Page_Down, zyl::virtualKeyPageDown},
    {XK_Insert, zyl::virtualKeyInsert},
    {XK_Delete, zyl::virtualKeyDelete},
    {XK_Num_Lock, zyl::virtualKeyNumLock},
    {XK_Scroll_Lock, zyl::virtualKeyScrollLock},
    {XK_Shift_L, zyl::virtualKeyShift},
    {XK_Shift_R, zyl::virtualKeyShift},
    {XK_Control_L, zyl::virtualKeyControl},
    {XK_Control_R, zyl::virtualKeyControl},
    {XK_Alt_L, zyl::virtualKeyAlt},
    {XK_Alt_R, zyl::virtualKeyAlt},
    {XK_Meta_L, zyl::virtualKeyAlt},
    {XK_Meta_R, zyl::virtualKeyAlt},
    {XK_equal, zyl::virtualKeyEquals},
    // the keypad: with Num Lock off its keys move, with it on they type
    {XK_KP_Enter, zyl::virtualKeyEnter},
    {XK_KP_Space, zyl::virtualKeySpace},
    {XK_KP_Tab, zyl::virtualKeyTab},
    {XK_KP_Home, zyl::virtualKeyHome},
    {XK_KP_End, zyl::virtualKeyEnd},
    {XK_KP_Left, zyl::virtualKeyLeft},
    {XK_KP_Up, zyl::virtualKeyUp},
    {XK_KP_Right, zyl::virtualKeyRight},
    {XK_KP_Down, zyl::virtualKeyDown},
    {XK_KP_Page_Up, zyl::virtualKeyPageUp},
    {XK_KP_Page_Down, zyl::virtualKeyPageDown},
    {XK_KP_Insert, zyl::virtualKeyInsert},
    {XK_KP_Delete, zyl::virtualKeyDelete},
    {XK_KP_Multiply, zyl::virtualKeyMultiply},
    {XK_KP_Add, zyl::virtualKeyAdd},
    {XK_KP_Subtract, zyl::virtualKeySubtract},
    {XK_KP_Decimal, zyl::virtualKeyDecimal},
    {XK_KP_Divide, zyl::virtualKeyDivide},
    {XK_KP_Equal, zyl::virtualKeyEquals},
};

// Keysyms of the Unicode range carry the code point under this offset.
constexpr unsigned long kUnicodeKeysymOffset = 0x01000000;
// Keysyms above the offset plus this value are not taken as characters.
constexpr unsigned long kLargestCodePoint = 0x10FFFF;

}  // namespace

// A linear search of the table, then two arithmetic ranges, then virtualKeyNone.
std::int32_t virtualKeyFor(unsigned long keysym) {
    for (const NamedKey& key : kNamedKeys)
        if (key.keysym == keysym) return key.virtualKey;
    // Keypad digit keysyms are consecutive and are added onto virtualKeyNumpad0, so XK_KP_7 gives
    // virtualKeyNumpad0 + 7.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return zyl::virtualKeyNumpad0 + static_cast<std::int32_t>(keysym - XK_KP_0);
    // XK_F5 gives virtualKeyF1 + 4; F13 and above fall through to virtualKeyNone.
    if (keysym >= XK_F1 && keysym <= XK_F12)
        return zyl::virtualKeyF1 + static_cast<std::int32_t>(keysym - XK_F1);
    return zyl::virtualKeyNone;
}

// Mod1 is taken as Alt and Mod4 as Command; other masks such as Lock and Mod2 set no bit, so Caps
// Lock and Num Lock never reach the plug-in.
std::int32_t keyModifiersFor(unsigned state) {
    std::int32_t modifiers = 0;
    if (state & ShiftMask) modifiers |= zyl::keyModifierShift;
    if (state & Mod1Mask) modifiers |= zyl::keyModifierAlternate;
    if (state & Mod4Mask) modifiers |= zyl::keyModifierCommand;
    if (state & ControlMask) modifiers |= zyl::keyModifierControl;
    return modifiers;
}

std::uint32_t characterOfKeysym(unsigned long keysym) {
    // Latin-1 keysyms are their code points; the control characters have none.
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        return static_cast<std::uint32_t>(keysym);
    // XK_KP_3 gives '3'.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return '0' + static_cast<std::uint32_t>(keysym - XK_KP_0);
    switch (keysym) {
    case XK_KP_Space: return ' ';
    case XK_KP_Multiply: return '*';
    case XK_KP_Add: return '+';
    case XK_KP_Subtract: return '-';
    case XK_KP_Decimal: return '.';
    case XK_KP_Divide: return '/';
    case XK_KP_Equal: return '=';
    default: break;
    }
    // Code points below 0xA0 have Latin-1 keysyms of their own, so only 0xA0 and up are taken from
    // this range; 0x010020AC gives 0x20AC.
    if (keysym >= kUnicodeKeysymOffset + 0xA0 && keysym <= kUnicodeKeysymOffset + kLargestCodePoint)
        return static_cast<std::uint32_t>(keysym - kUnicodeKeysymOffset);
    // Control keys, function keys, modifiers and keysyms outside every range above type nothing.
    return 0;
}

KeyRequest keyRequestFor(unsigned long keysym, std::uint32_t typed, unsigned state) {
    KeyRequest request;
    // A printable character only: the keys that type control characters (Return, Tab,
    // Escape, Backspace, Delete) are named by their virtual key alone.
    const bool printable = typed >= 0x20 && typed != 0x7F && !(typed >= 0x80 && typed < 0xA0);
    request.index = printable ? static_cast<std::int32_t>(typed) : 0;
    request.value = virtualKeyFor(keysym);
    // The bit set rides in the float option; small integers like these convert exactly.
    request.option = static_cast<float>(keyModifiersFor(state));
    return request;
}

}  // namespace zylhost
