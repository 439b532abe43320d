// The window services: window classes, windows inside other windows, window procedures
// and their messages, painting, geometry, the cursor, and the input and time the toolkit
// polls. This header is the whole contract; two backends implement it:
//
//   headless (headless.h)  windows are in-memory surfaces on a virtual screen, time is a
//                          virtual clock and input is a timeline that tests script;
//   X11 (Xlib)             windows are real X windows, children of the window id a host
//                          passes, on the plug-in's own display connection.
//
// The backend is chosen by the parent a window is created in: a window handle of a headless
// window of this process is headless; anything a host hands over that is not one is taken
// as an X window id (windowFromHandle). The process-wide services (cursor position, button
// state, tick count, sleep) answer from the X11 backend while an X11 window of ours exists
// or has existed since the display connection was opened, and from the headless one
// otherwise.
//
// The X11 backend does not outlive its windows: when the last window of ours on it is
// released, the host windows it was asked about are forgotten, its display connection is
// closed and the error handlers it installed are put back, so a host may unload the
// library afterwards. The next host window opens a connection afresh.
//
// Windows are `Window` objects (window.h): a handle is a `Window*`, valid until
// destroyWindow. A window destroyed from outside (an X window destroyed with its host
// parent) gets its Destroy message and answers every call as a dead window (isWindow
// false) until destroyWindow releases the handle, so a handle is never reused while its
// owner still holds it.
//
// Coordinates: screen coordinates for window rectangles, the cursor and the wheel; client
// coordinates (the top-left pixel of a window's client area is (0, 0)) for button-down
// positions, update rectangles and point mapping. Children are placed in their parent's
// client coordinates.
//
// Thread: the user-interface thread only. Nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "raster.h"
#include "window.h"

namespace orbitone::platform {

// ---------------------------------------------------------------------------------
// Window classes

// A window procedure: what a window does with a message. `first` and `second` are the
// message's two parameters (their meaning per message is listed at Message); the answer
// means what the message says, 0 for most.
enum class Message : std::uint32_t;
using WindowProcedure = std::intptr_t (*)(Window* window, Message message, std::uintptr_t first,
                                          std::intptr_t second);

using ClassStyle = std::uint32_t;
// The class can be used by every module of the process (the only kind there is here;
// recorded for whoever asks).
inline constexpr ClassStyle kClassGlobal = 1u << 0;

enum class Cursor : std::uint8_t;

struct WindowClass {
    std::string name;
    WindowProcedure procedure = nullptr;
    // Recorded with the class; every window of ours shows the cursor in effect (getCursor),
    // which is the arrow until setCursor changes it.
    Cursor cursor{};
    ClassStyle style = 0;
};

// Registers a class under its name. False (nothing registered) for an empty name, a null
// procedure or a name that is registered already.
[[nodiscard]] bool registerWindowClass(const WindowClass& windowClass);
// False when no class has that name or windows of the class still exist.
bool unregisterWindowClass(std::string_view name);
bool isWindowClassRegistered(std::string_view name);

// How often classes were registered and unregistered in this process, and how many are
// registered now (classes of host windows made by tests do not count).
struct WindowClassCounts {
    std::uint64_t registrations = 0;
    std::uint64_t unregistrations = 0;
    std::size_t registered = 0;
};
WindowClassCounts windowClassCounts();

// ---------------------------------------------------------------------------------
// Windows

using WindowStyle = std::uint32_t;
inline constexpr WindowStyle kStyleChild = 1u << 0;    // lives in its parent's client area
inline constexpr WindowStyle kStyleVisible = 1u << 1;  // shown (and painted) once created
inline constexpr WindowStyle kStyleCaption = 1u << 2;  // a title bar: a window the user moves
inline constexpr WindowStyle kStyleDialogFrame = 1u << 3;  // a thick frame around the client
// The first bit free for the styles of the platform's own control classes.
inline constexpr WindowStyle kStyleFirstControlBit = 1u << 16;

struct WindowCreation {
    std::string_view className;  // a registered class
    std::string_view title;
    WindowStyle style = kStyleChild | kStyleVisible;
    PixelPoint position;  // top-left, in the parent's client coordinates
    PixelSize size;       // of the whole window, frame included; negatives are taken as 0
    Window* parent = nullptr;
    // For a window without parent: the window it belongs to. It is made on the owner's
    // screen (the owner's backend) and kept above the owner's top-level window.
    Window* owner = nullptr;
};

// Creates a window of a registered class inside `parent`, with the parent's backend. Its
// procedure is the class's; its user data is null; a visible window's whole client area
// is waiting to be painted. Null when the class is not registered, the parent is missing
// or dead, a child is asked for without a parent, or the backend cannot make the window
// (no display, the X window does not exist).
[[nodiscard]] Window* createWindow(const WindowCreation& creation);

// Destroys the window and its children: each gets its Destroy message (the window before
// its children), its queued messages are dropped, it stops being a window, and its handle
// is released. False for a null handle or one that is not a window of this process (an X
// window of the host's is not ours to destroy; the headless screen's host windows are).
// A window that was destroyed from outside answers true once, releasing its handle.
bool destroyWindow(Window* window);

// True for a live window (ours or a host's).
bool isWindow(const Window* window);

// The window a host's opaque window handle names: a headless window of this process, or
// else the X window with that id (null when there is no display or no such window).
[[nodiscard]] Window* windowFromHandle(void* hostHandle);
// The inverse: the handle a host would use for the window (the X window id for X11
// windows), 0 for null.
std::uintptr_t nativeHandleOf(const Window* window);
// Closes the X11 display connection when no window of ours is left on it (see above).
// Releasing the last window does this by itself; a caller that looked up a host window
// and then made no window in it calls this when it is done with the handle.
void closeUnusedDisplay();

// The slot a window keeps for its owner. Each setter answers the previous value.
void* setWindowUserData(Window* window, void* data);
void* windowUserData(const Window* window);
// Replaces the window's procedure and answers the previous one. Null procedures are
// refused and change nothing; so are windows of other processes, which have no procedure
// here (the answer is null).
WindowProcedure setWindowProcedure(Window* window, WindowProcedure procedure);
WindowProcedure windowProcedure(const Window* window);

// ---------------------------------------------------------------------------------
// Messages
//
// Values are in delivery-independent ranges: peeking asks for one range of values.

enum class Message : std::uint32_t {
    Null = 0,
    // The window is being destroyed; its children still exist. No parameters.
    Destroy = 1,
    // Part of the window waits to be painted (getUpdateRect, beginPaint). No parameters.
    // Never queued: peeking finds it for a window whose update rectangle is not empty as
    // long as it stays so, after the queued messages.
    Paint = 2,
    // first: the window gaining the focus (Window*, 0 for none).
    SetFocus = 3,
    // first: the window that loses the focus (Window*, 0 for none).
    KillFocus = 4,
    // The person asks to close a top-level window (its title bar's close button). The
    // default processing does nothing: the window stays until it is destroyed.
    // No parameters.
    Close = 7,
    // A dialog asks which keys the window wants. first: the key code, 0 for none.
    // The answer: kDialogCode bits.
    GetDialogCode = 5,
    // The window's text: an edit window's text, any other window's title. SetText:
    // second: a zero-terminated text (0 for the empty text); answers 1. GetText: first:
    // the size of the buffer in bytes, the terminating zero included; second: the buffer
    // (char*), which gets at most size - 1 bytes and a zero; answers the bytes copied
    // without the zero (0, and nothing written, for a size of 0 or a null buffer).
    // GetTextLength: answers the text's length in bytes.
    SetText = 8,
    GetText = 9,
    GetTextLength = 10,
    // The font a window draws its text with. SetFont: first: a Font* (0: the stock font),
    // which the caller keeps alive until another is set or the window is destroyed;
    // second: non-zero to repaint the window at once. GetFont answers the Font* set, 0
    // for the stock font. Windows without text ignore both and answer 0.
    SetFont = 11,
    GetFont = 12,
    // The keys. first: the key code (KeyCode or a character, see KeyCode); second: the
    // repeat count and the modifiers held (packKey). Keys go to the window with the
    // focus; windows that do not take keys never see them (on X11 they go on to the
    // host's window).
    KeyDown = 0x10,
    KeyUp = 0x11,
    // A character typed, after the KeyDown of the key that made it: first: the
    // character as a byte of the text's encoding (Windows-1252, as fonts draw it), with
    // Shift, Caps Lock and the keyboard layout applied; second: as for KeyDown. Only
    // printable characters (0x20 and up, except 0x7F) are sent.
    Character = 0x12,
    // The button presses: first: the held buttons and modifiers (kHeld bits); second:
    // the client position of the press, packPoint(x, y).
    LeftButtonDown = 0x20,
    MiddleButtonDown = 0x21,
    RightButtonDown = 0x22,
    // first: the held kHeld bits in the low 16 bits and the distance turned in the high 16
    // bits, signed, kWheelNotch a notch (positive away from the user); second: the screen
    // position of the cursor, packPoint(x, y) with signed 16-bit halves.
    MouseWheel = 0x28,
    // An owner-drawn item is to be drawn. first: the control's identifier; second: a
    // DrawItemRecord*. Answer 1 when drawn.
    DrawItem = 0x30,
    // An owner-drawn item is to be measured. first: the control's identifier; second: a
    // MeasureItemRecord* whose width and height the window fills. Answer 1 when measured.
    MeasureItem = 0x31,
    // A single-line edit child is about to draw. first: its DeviceContext*; second: the
    // edit window (Window*). The answer is a Brush* for its background (the caller does
    // not take it over), or 0 for the edit's default colours.
    EditColor = 0x32,
    // A menu choice or a control notification. first: identifier in the low 16 bits, the
    // notification code in the high 16 bits (0 for menus); second: the control window.
    Command = 0x38,
    // Messages of the single-line edit window (kEditClassName). Positions in its text
    // are byte offsets, 0 to the length.
    //
    // EditGetSelection: first, second: std::uint32_t* (each may be 0) that get the
    // selection's start and end, start <= end (equal: no selection, the caret is there).
    // Answers packPoint(start, end) for texts shorter than 65536 bytes.
    EditGetSelection = 0x40,
    // EditSetSelection: first: the anchor, second: the caret end, as signed values
    // (std::intptr_t(first)); a negative end means the end of the text (0 to -1
    // selects all); a negative anchor takes the selection away, leaving the caret where
    // it is. Positions past the text are taken as its end. Answers 1.
    EditSetSelection = 0x41,
    // EditSetMargins: first: kEditLeftMargin and/or kEditRightMargin, the margins to
    // set; second: packPoint(left, right) in pixels (negatives are taken as 0).
    // Answers 0.
    EditSetMargins = 0x42,
    // EditGetMargins: answers packPoint(left, right).
    EditGetMargins = 0x43,
    // EditLimitText: first: the most bytes the user may type in (0: kEditLargestLimit).
    // Text set with SetText is not cut. Answers 0.
    EditLimitText = 0x44,
    // EditGetLimitText: answers the limit.
    EditGetLimitText = 0x45,
    // EditGetCaret: answers the caret's position (the active end of the selection).
    EditGetCaret = 0x46,
    // The first value free for messages private to a window class.
    User = 0x400,
};

// Which margins EditSetMargins sets.
inline constexpr std::uintptr_t kEditLeftMargin = 1;
inline constexpr std::uintptr_t kEditRightMargin = 2;
// The limit of a new edit window, and the largest there is.
inline constexpr std::uint32_t kEditDefaultLimit = 32767;
inline constexpr std::uint32_t kEditLargestLimit = 0x7FFFFFFE;

// What the window wants of a dialog's keys (GetDialogCode).
using DialogCode = std::uint32_t;
inline constexpr DialogCode kDialogCodeWantArrows = 1;
inline constexpr DialogCode kDialogCodeWantTab = 2;
inline constexpr DialogCode kDialogCodeWantAllKeys = 4;
inline constexpr DialogCode kDialogCodeWantChars = 0x80;

// Held buttons and modifiers in button and wheel messages (`first`). Buttons are the
// user's: the primary one is kHeldLeft whatever swapping of buttons says.
inline constexpr std::uint32_t kHeldLeft = 1;
inline constexpr std::uint32_t kHeldMiddle = 2;
inline constexpr std::uint32_t kHeldRight = 4;
inline constexpr std::uint32_t kHeldShift = 8;
inline constexpr std::uint32_t kHeldControl = 16;
inline constexpr std::uint32_t kHeldAlt = 32;

// The wheel distance of one notch.
inline constexpr std::int32_t kWheelNotch = 120;

// Two 16-bit coordinates in one parameter: x in the low half, y in the high half.
constexpr std::intptr_t packPoint(std::int32_t x, std::int32_t y) {
    return static_cast<std::intptr_t>((std::uint32_t(x) & 0xFFFF) | (std::uint32_t(y) & 0xFFFF) << 16);
}
constexpr std::uint16_t lowWord(std::uintptr_t value) { return value & 0xFFFF; }
constexpr std::uint16_t highWord(std::uintptr_t value) { return (value >> 16) & 0xFFFF; }
constexpr std::int16_t signedLowWord(std::uintptr_t value) {
    return static_cast<std::int16_t>(lowWord(value));
}
constexpr std::int16_t signedHighWord(std::uintptr_t value) {
    return static_cast<std::int16_t>(highWord(value));
}
constexpr std::uintptr_t packWheel(std::int32_t distance, std::uint32_t held) {
    return (std::uintptr_t(std::uint32_t(distance) & 0xFFFF) << 16) | (held & 0xFFFF);
}
// The second parameter of KeyDown, KeyUp and Character: the repeat count in the low 16
// bits and the kHeld modifier bits held at that moment in the high 16 bits.
constexpr std::intptr_t packKey(std::uint32_t repeat, std::uint32_t held) {
    return static_cast<std::intptr_t>((repeat & 0xFFFF) | (held & 0xFFFF) << 16);
}
constexpr std::uintptr_t packCommand(std::uint32_t identifier, std::uint32_t notification) {
    return (std::uintptr_t(notification & 0xFFFF) << 16) | (identifier & 0xFFFF);
}

// Keys in KeyDown and KeyUp: letters are their upper-case character, digits and the other
// printable characters their ASCII code, the few control characters below theirs, and the
// other keys the codes from kKeyFirstNamed on.
enum class KeyCode : std::uint32_t {
    Backspace = 0x08,
    Tab = 0x09,
    Return = 0x0D,
    Escape = 0x1B,
    Space = 0x20,
    Delete = 0x7F,
    Left = 0x1000,
    Up,
    Right,
    Down,
    PageUp,
    PageDown,
    Home,
    End,
    Insert,
    Shift,
    Control,
    Alt,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Unknown = 0xFFFF,
};
inline constexpr std::uint32_t kKeyFirstNamed = 0x1000;

// Owner-drawn items, for DrawItem and MeasureItem.
enum class OwnerDrawType : std::uint32_t { Menu = 1, Button = 2, ListBox = 3, ComboBox = 4 };
inline constexpr std::uint32_t kItemChecked = 1u << 0;
inline constexpr std::uint32_t kItemDisabled = 1u << 1;
inline constexpr std::uint32_t kItemSelected = 1u << 2;

struct DrawItemRecord {
    OwnerDrawType controlType = OwnerDrawType::Menu;
    std::uint32_t controlId = 0;
    std::uint32_t itemId = 0;
    std::uint32_t itemState = 0;  // kItem bits
    Window* itemWindow = nullptr;
    DeviceContext* dc = nullptr;
    PixelRect itemRect;  // bottom and right are the first pixels outside
    std::uintptr_t itemData = 0;
};

struct MeasureItemRecord {
    OwnerDrawType controlType = OwnerDrawType::Menu;
    std::uint32_t controlId = 0;
    std::uint32_t itemId = 0;
    std::int32_t itemWidth = 0;
    std::int32_t itemHeight = 0;
    std::uintptr_t itemData = 0;
};

struct MessageRecord {
    Window* window = nullptr;
    Message message = Message::Null;
    std::uintptr_t first = 0;
    std::intptr_t second = 0;
    std::uint32_t time = 0;  // tickCount when it was posted or the input happened
    PixelPoint cursor;       // the cursor's screen position at that time
};

// The processing every message gets that a window's procedure does not handle itself:
// Paint validates the update rectangle; MouseWheel in a child window goes on to its parent
// (the answer is the parent's); SetText, GetText and GetTextLength set and read the
// window's title; everything else answers 0.
std::intptr_t defaultWindowProcedure(Window* window, Message message, std::uintptr_t first,
                                     std::intptr_t second);

// Calls the window's procedure at once and answers its answer; 0 for a dead window.
std::intptr_t sendMessage(Window* window, Message message, std::uintptr_t first = 0,
                          std::intptr_t second = 0);
// Queues a message for the window, stamped with the current tick count and cursor. False
// for a dead window or Paint (which is never queued: use invalidateRect).
bool postMessage(Window* window, Message message, std::uintptr_t first = 0,
                 std::intptr_t second = 0);

// Message values from `first` to `last`, both included.
struct MessageRange {
    Message first = Message::Null;
    Message last = Message::Null;
    static constexpr MessageRange all() {
        return {Message::Null, static_cast<Message>(0xFFFFFFFFu)};
    }
    static constexpr MessageRange only(Message message) { return {message, message}; }
    constexpr bool contains(Message m) const {
        return std::uint32_t(m) >= std::uint32_t(first) && std::uint32_t(m) <= std::uint32_t(last);
    }
};

enum class PeekMode : std::uint8_t { Keep, Remove };

// Looks for the oldest message in the range for `window` (null: for any window of this
// thread), first taking in what the backends have pending (input that is due, events of
// the display). A Paint found is not removed: it stays until the window is validated.
// Removing a message makes its time the message time. False when there is none; a peek
// that finds nothing takes a little time (the headless clock's empty-peek cost; up to a
// millisecond of waiting for the display), so a loop of peeks is no busy spin.
[[nodiscard]] bool peekMessage(MessageRecord& out, Window* window, MessageRange range,
                               PeekMode mode);
// Calls the procedure of the message's window with it; 0 for a dead window.
std::intptr_t dispatchMessage(const MessageRecord& message);
// One pass of a message loop: takes in what the backends have pending, then removes and
// dispatches every message queued so far and one Paint for each window waiting to be
// painted. The editor's idle runs it, standing in for the host's message loop. Answers
// how many messages were dispatched.
std::size_t dispatchPendingMessages();
// The time of the message removed last (by peekMessage or dispatchPendingMessages).
std::uint32_t messageTime();

// ---------------------------------------------------------------------------------
// The single-line edit window
//
// A window class every process has without registering it: one line of text that the
// user edits. Create it with createWindow (its title is the initial text, the caret
// at its start) as a child of the window it edits in; it then takes and gives:
//
//   Paint          asks its parent for its colours first (EditColor with its device
//                  context: the text colour and background colour set in it and the
//                  brush answered are used; 0 gives black on white), then draws the
//                  background, the text in its font between the margins, the selection
//                  (text and background colours swapped) and, while it has the focus and
//                  nothing is selected, the caret as a line in the text colour.
//   KeyDown        Left, Right, Home and End move the caret (with Shift they extend the
//                  selection), Backspace and Delete remove the selection or the
//                  character before or after the caret, Control with A selects all,
//                  Escape gives the focus up (to none: a focus loss, KillFocus).
//                  Return, Tab and other keys change nothing.
//   Character      replaces the selection with the character, or inserts it at the
//                  caret, unless the text would pass the limit (or, without
//                  kStyleEditAutoHorizontalScroll, no longer fit).
//   LeftButtonDown takes the focus and puts the caret at the character boundary
//                  nearest to the press; the selection follows the mouse while the
//                  button is held (polled, like every drag here); with Shift the press
//                  extends the selection.
//   SetFocus, KillFocus  show and hide the caret and the selection.
//   GetDialogCode  answers kDialogCodeWantArrows | kDialogCodeWantChars.
//   SetText, GetText, GetTextLength, SetFont, GetFont and the Edit messages.
//
// The text scrolls sideways to keep the caret in view only with
// kStyleEditAutoHorizontalScroll. The alignment styles place a text that fits; one
// that does not fit starts at the left margin. The caret does not blink: pictures of the
// window are the same whenever they are taken.
//
// A control that wants to see the edit window's messages first replaces its procedure
// (setWindowProcedure) and passes every message on to the procedure it replaced.
inline constexpr char kEditClassName[] = "EDIT";
inline constexpr WindowStyle kStyleEditLeft = 0;
inline constexpr WindowStyle kStyleEditCenter = kStyleFirstControlBit << 0;
inline constexpr WindowStyle kStyleEditRight = kStyleFirstControlBit << 1;
inline constexpr WindowStyle kStyleEditAutoHorizontalScroll = kStyleFirstControlBit << 2;

// The edit class's procedure: what an edit window does with a message. Messages for a
// window that is not (or no longer) a live edit window get the default processing.
std::intptr_t editWindowProcedure(Window* window, Message message, std::uintptr_t first,
                                  std::intptr_t second);

// ---------------------------------------------------------------------------------
// Painting

// Adds a rectangle in client coordinates (null: the whole client area) to the window's
// update rectangle, which grows to hold every rectangle added since the last paint.
void invalidateRect(Window* window, const PixelRect* rect = nullptr);
// Clears the update rectangle without painting.
void validateWindow(Window* window);
// The update rectangle in client coordinates (clipped to the client area) in *rect when
// rect is not null. True when it is not empty.
bool getUpdateRect(Window* window, PixelRect* rect);

struct PaintRecord {
    DeviceContext* dc = nullptr;  // clipped to paintRect
    PixelRect paintRect;
};
// Starts painting the update rectangle: the record gets a device context of the window
// (clipped to it) and the rectangle, and the window counts as painted (its update
// rectangle is cleared). False, and no context, for a dead window or when the object
// quota is used up; the update rectangle is cleared all the same.
bool beginPaint(Window* window, PaintRecord& paint);
// Releases the record's device context, which shows what was drawn.
void endPaint(Window* window, PaintRecord& paint);

// Device contexts of a window outside painting: getWindowDC and releaseWindowDC
// (window.h). Releasing one shows what was drawn into the window.

// ---------------------------------------------------------------------------------
// Geometry and stacking

// The window's rectangle on the screen, frame and caption included. False for a dead
// window.
[[nodiscard]] bool getWindowRect(const Window* window, PixelRect& rect);
// The client area: (0, 0, width, height). False for a dead window.
[[nodiscard]] bool getClientRect(const Window* window, PixelRect& rect);
// The window that contains it, or null for a window on the screen itself (or a dead one).
Window* getParent(const Window* window);
// The class name; empty when the window has none (or is dead).
std::string getClassName(const Window* window);
// The window's style bits (for host windows: kStyleCaption on windows the user moves and
// kStyleChild on windows inside another).
WindowStyle getWindowStyle(const Window* window);
// Converts client points of `from` into client points of `to`; null stands for the
// screen. False (points unchanged) when either window is dead.
bool mapWindowPoints(const Window* from, const Window* to, std::span<PixelPoint> points);
// Gives the window a new size (frame included, as getWindowRect measures it), keeping its
// position and stacking; the whole new client area then waits to be painted. False for a
// dead window.
bool setWindowSize(Window* window, PixelSize size);
// Moves the window to a position in its parent's client coordinates.
bool setWindowPosition(Window* window, PixelPoint position);
// Puts the window above its siblings (and raises the windows that hold it).
bool bringWindowToTop(Window* window);

// The window that gets keys, or null. setFocus sends KillFocus to the window losing it and
// SetFocus to the window gaining it, and answers the previous one.
Window* setFocus(Window* window);
Window* getFocus();

// ---------------------------------------------------------------------------------
// Cursor

enum class Cursor : std::uint8_t {
    None,  // no cursor shown
    Arrow,
    Wait,
    ResizeHorizontal,       // west-east
    ResizeVertical,         // north-south
    ResizeDiagonalRising,   // north-east to south-west
    ResizeDiagonalFalling,  // north-west to south-east
    Move,
};
// The cursor in effect; Arrow at the start.
Cursor getCursor();
// Shows `cursor` over this process's windows; answers the one in effect before.
Cursor setCursor(Cursor cursor);

// ---------------------------------------------------------------------------------
// System colours

// The colours the platform draws its own controls with; the same on every backend.
enum class SystemColor : std::uint8_t {
    Menu,           // a menu's background
    MenuText,       // a menu item's text
    Highlight,      // the background of the highlighted item
    HighlightText,  // the text of the highlighted item
    GrayText,       // the text of a greyed item
    MenuFrame,      // the outer edge of a menu
};
PlatformColor getSystemColor(SystemColor color);

// ---------------------------------------------------------------------------------
// Pop-up menus
//
// A pop-up menu is a list of items from which the user picks one command: plain items with
// a text, separators, and items that open another menu (a sub-menu) beside them. Make a
// menu with createPopupMenu, fill it with appendMenuItem (a sub-menu is a menu of its own,
// made and filled first, then appended to one item), show it with trackPopupMenu and
// destroy it with destroyMenu.
//
// trackPopupMenu is modal. It shows the menu with its top-left corner at a screen point
// (moved, or flipped above the point, where the menu would leave the screen) and follows
// the user until a command is chosen or the menu is dismissed:
//   pointer     the item under it is highlighted; an item with a sub-menu opens it beside
//               the menu (on the other side where it would leave the screen)
//   buttons     the release of a selecting button (MenuButton::Left: the left one;
//               MenuButton::Right: either) over a command chooses it, once the menu is
//               armed: by any press, or by the pointer moving, after it opened (so the
//               release of the click that opened it chooses nothing); a press outside
//               every menu dismisses it
//   keys        Up and Down move the highlight in the innermost menu, Right opens a
//               sub-menu, Left closes the innermost sub-menu, Return or Space chooses the
//               highlighted command (or opens its sub-menu), Escape closes the innermost
//               sub-menu and dismisses the menu at the top
// Greyed and disabled items, separators and sub-menu items are never chosen. When the
// owner window goes away the menu is dismissed. On a choice the Command message
// packCommand(id, 0) is posted to the owner window and the answer is true; otherwise
// nothing is posted and the answer is false. The menu's items are copied when it opens:
// the menus may change or be destroyed while it is shown without effect on it.
//
// Owner-drawn items (kMenuOwnerDrawn) are measured when the menu opens (MeasureItem, with a
// MeasureItemRecord of controlType Menu, the item's id and data; the menu adds room for a
// sub-menu's arrow to the width answered) and drawn whenever they
// show (DrawItem, with a DrawItemRecord of controlType Menu: its device context draws the
// menu's pixels and is clipped to the item's rectangle, filled with the menu colour
// beforehand; state kItemChecked, kItemDisabled for greyed and disabled items,
// kItemSelected for the highlighted one), both sent to the owner window. An item the owner
// does not measure or draw (it answers 0) is measured or drawn as a plain one with its
// text. A sub-menu item shows its arrow over whatever the owner drew.
//
// Backends: on X11 each open menu is an override-redirect window of our own, and the
// pointer and the keyboard are grabbed while the menu is shown; both grabs are given back
// whatever ends the menu (a choice, a dismissal, the owner window destroyed, a lost
// connection). The headless screen answers with a scripted choice and records each menu
// it shows with its layout and its pixels (headless.h).

class Menu;

enum class MenuItemKind : std::uint8_t { Command, Separator, SubMenu };

using MenuItemFlags = std::uint32_t;
inline constexpr MenuItemFlags kMenuGrayed = 1u << 0;       // shown greyed; never chosen
inline constexpr MenuItemFlags kMenuDisabled = 1u << 1;     // shown as it is (a title); never chosen
inline constexpr MenuItemFlags kMenuChecked = 1u << 2;      // a check mark before the text
inline constexpr MenuItemFlags kMenuColumnBreak = 1u << 3;  // the item starts a new column
inline constexpr MenuItemFlags kMenuOwnerDrawn = 1u << 4;   // measured and drawn by the owner

// The largest command identifier: it travels in the low 16 bits of Command.
inline constexpr std::uint32_t kMaxMenuCommandId = 0xFFFF;

struct MenuItem {
    MenuItemKind kind = MenuItemKind::Command;
    MenuItemFlags flags = 0;
    std::uint32_t id = 0;  // at most kMaxMenuCommandId
    // Shown as it is; a tab splits it: what follows the tab is put at the item's right.
    std::string_view text;
    Menu* subMenu = nullptr;      // SubMenu items: a live menu in no other menu
    std::uintptr_t itemData = 0;  // handed to the owner with owner-drawn items
};

enum class MenuButton : std::uint8_t { Left, Right };

// An empty menu. Null when the object quota is used up.
[[nodiscard]] Menu* createPopupMenu();
// Appends an item. False (nothing appended) for a menu that is not live, an identifier
// above kMaxMenuCommandId, or a SubMenu item whose sub-menu is missing, not live, already
// in a menu, or the menu itself or one holding it.
[[nodiscard]] bool appendMenuItem(Menu* menu, const MenuItem& item);
// Destroys the menu and the sub-menus still in it; a menu that was in another menu leaves
// it (its item opens nothing any more). False for a menu that is not live.
bool destroyMenu(Menu* menu);
bool isMenu(const Menu* menu);
// Shows the menu and follows the user (see above). False at once for a menu or owner that
// is not live, or while another menu is shown.
[[nodiscard]] bool trackPopupMenu(Menu* menu, PixelPoint screen, MenuButton button, Window* owner);

// ---------------------------------------------------------------------------------
// Input and time

// Keys whose state is read as it is at this moment, not as the queued messages say. The
// buttons are physical: with swapped buttons (SystemMetric::SwapButtons) the user's
// primary button is the physical right one.
enum class InputKey : std::uint8_t { LeftButton, MiddleButton, RightButton, Shift, Control, Alt };
bool isKeyDown(InputKey key);

struct InputState {
    PixelPoint cursor;  // screen position
    bool left = false, middle = false, right = false;  // physical buttons
    bool shift = false, control = false, alt = false;
};
// All of it at once (one round trip to the display).
InputState pollInput();
PixelPoint getCursorPosition();

// Milliseconds since an arbitrary start, wrapping at 2^32.
std::uint32_t tickCount();
// Waits; the headless clock advances by the time instead.
void sleepMilliseconds(std::uint32_t milliseconds);
// The most time between the clicks of a double click, in milliseconds.
std::uint32_t doubleClickTime();

enum class SystemMetric : std::uint8_t {
    SwapButtons,        // 1 when the physical right button is the user's primary one
    DialogFrameWidth,   // width of a dialog frame's vertical sides
    DialogFrameHeight,  // height of a dialog frame's horizontal sides
    CaptionHeight,      // height of a title bar
    ScreenWidth,
    ScreenHeight,
};
std::int32_t getSystemMetric(SystemMetric metric);

// The platform family: the image library's keyed copy is found from kPlatformFamilyCurrent
// on.
inline constexpr std::uint32_t kPlatformFamilyEarly = 1;
inline constexpr std::uint32_t kPlatformFamilyCurrent = 2;
struct PlatformVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t build = 0;
    std::uint32_t family = 0;
    std::string description;
};
// False when the version cannot be told.
[[nodiscard]] bool queryPlatformVersion(PlatformVersion& version);

// ---------------------------------------------------------------------------------
// Drag and drop
//
// A window registered as a drop target is told of drags that other programs (or, on the
// headless screen, the test's script) move over it: dragEnter when a drag comes over it,
// dragOver while it moves there, dragLeave when it goes away or is given up, drop when it
// is let go there. Each call runs on the user-interface thread when the message loop
// takes in what is pending (a peek or a pass of dispatchPendingMessages), never inside
// another drag call. The point passed is the pointer's screen position for that step;
// `keys` are the kHeld bits then.
//
// The drag's data is a DragData, valid from dragEnter until the drag leaves or is
// dropped (a holder copies what it wants to keep). `effect` comes in as what the source
// offers; the target answers in it what the drop would do (kDropEffectNone: refused).
// The source shows its cursor after the answer: the move cursor for kDropEffectMove.
// After drop, the source learns from the answer whether the drop was taken.
//
// X11: the window is an XDND target (version 5). Sources that look for targets only on
// top-level windows reach it through the host's top-level window, which is made a proxy
// for our window while it has no drop handling of its own. Text comes from UTF8_STRING
// or text/plain (converted to the toolkit's Windows-1252), file lists from text/uri-list
// (local file URIs, percent escapes decoded, as plain paths). A source that does not
// deliver its data within kDragDataWait milliseconds counts as having none, and a source
// that goes away mid-drag ends the drag as a leave.

using DropEffect = std::uint32_t;
inline constexpr DropEffect kDropEffectNone = 0;
inline constexpr DropEffect kDropEffectCopy = 1;
inline constexpr DropEffect kDropEffectMove = 2;
inline constexpr DropEffect kDropEffectLink = 4;

inline constexpr std::uint32_t kDragDataWait = 2000;

// What a drag carries. Each answer is read from the source at most once per drag.
class DragData {
public:
    // The text in the toolkit's encoding (Windows-1252), nullopt when it carries none.
    virtual std::optional<std::string> text() = 0;
    // Full paths of the files, in order, nullopt when it carries no file list.
    virtual std::optional<std::vector<std::string>> files() = 0;

protected:
    ~DragData() = default;
};

// What a window registered for drops is told. Registration holds a reference
// (addReference) that revoking gives back (releaseReference).
class DropTarget {
public:
    virtual std::int32_t addReference() = 0;
    virtual std::int32_t releaseReference() = 0;
    virtual void dragEnter(DragData* data, std::uint32_t keys, PixelPoint screen, DropEffect& effect) = 0;
    virtual void dragOver(std::uint32_t keys, PixelPoint screen, DropEffect& effect) = 0;
    virtual void dragLeave() = 0;
    virtual void drop(DragData* data, std::uint32_t keys, PixelPoint screen, DropEffect& effect) = 0;

protected:
    ~DropTarget() = default;
};

enum class DropRegistration : std::uint8_t {
    Done,
    NoComponentServices,  // this thread holds no component services (component_services.h)
    NotAWindow,           // null, dead, or not a window of ours
    NoTarget,             // a null target
    AlreadyRegistered,    // the window has a target (the new one is not taken)
    NotRegistered,        // revoking a window that has none
};
// Makes the window a drop target; the registration takes a reference to `target`.
[[nodiscard]] DropRegistration registerDropTarget(Window* window, DropTarget* target);
// Ends it and gives the reference back. A window's registration also ends (and its
// reference is given back) when the window is destroyed.
DropRegistration revokeDropTarget(Window* window);
// The target registered for the window, or null.
DropTarget* registeredDropTarget(const Window* window);

// A shell link (here: a symbolic link) replaced by the path of what it finally points
// at; nullopt when `path` is no link or its target does not exist.
[[nodiscard]] std::optional<std::string> resolveShellLink(std::string_view path);

// ---------------------------------------------------------------------------------
// File dialogs
//
// The desktop's own file chooser, where there is one: on X11 the desktop portal's file
// chooser over the session bus, else zenity, else kdialog (found on PATH). On the
// headless screen the answers a test scripted (headless.h). Modal: the call returns when
// the person has answered; the owner's windows are repainted meanwhile.

enum class FileDialogKind : std::uint8_t { Open, Save, OpenMultiple, Directory };

struct FileTypeFilter {
    std::string label;                  // shown in the type list
    std::vector<std::string> patterns;  // "*.wav"; "*" matches every file
};

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    Window* owner = nullptr;  // the dialog is kept above it; may be null
    std::string title;        // empty: the dialog's own
    std::string initialDirectory;  // empty: the dialog's choice
    std::vector<FileTypeFilter> filters;  // empty: every file
    std::size_t filterIndex = 0;          // the filter chosen at first
    std::string defaultExtension;         // without the dot: added to a saved name without one
    // Told whenever the dialog shows another folder, with the dialog's window where the
    // dialog has one of ours (null otherwise). [ui thread]
    std::function<void(Window* dialog, std::string_view folder)> folderChanged;
};

enum class FileDialogResult : std::uint8_t {
    Chosen,       // paths holds the answer: one path, or several for OpenMultiple
    Cancelled,    // the person gave up
    Unavailable,  // no desktop chooser could be shown
};

// Shows the desktop's chooser for the request; paths get full paths with '/'.
[[nodiscard]] FileDialogResult runDesktopFileDialog(const FileDialogRequest& request,
                                                    std::vector<std::string>& paths);

// Whether input can still come for a modal loop that waits for it: false only on the
// headless screen when nothing more is scripted and no message waits, so that a loop
// waiting for a person who is not there ends instead of spinning forever.
bool inputMayArrive();
// Whether the process-wide services (input, time, windows without parent or owner) are
// the headless screen's: no X11 window of ours is there.
bool headlessScreenActive();

}  // namespace orbitone::platform
