/*
 * Shows a plug-in's editor in an X11 top-level window of its own and runs that window's event
 * loop: open creates and maps the window, hands its id to the plug-in, then runOnce forwards keys
 * and wheel notches and paces the idle ticks. File-scope state serves the single connection:
 * ourDisplay is non-null while a window exists, which open checks to allow only one at a time. The
 * error handler records codes for that connection, and the I/O exit handler sets connectionBroken,
 * after which no Xlib call is made on that display. The destructor closes the editor before the
 * window and the connection go.
 */
#include "editor_window.h"

#include <poll.h>
#include <unistd.h>

#include <cstdlib>

#include "key_request.h"
#include "zyl_abi.h"

// Xlib's headers come last: they define macros (None, Bool, Status) that would rewrite
// names in ours.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

namespace zylhost {
namespace {

// No editor is this large; a rectangle beyond it is a plug-in's mistake.
constexpr std::int32_t kLargestEditorSide = 8192;
// awaitMapped's deadline for the MapNotify of the new window.
constexpr auto kShowLimit = std::chrono::seconds(10);  // a window manager that is slower is broken
// In the core protocol's wheel convention, button 4 scrolls away from the user and button 5 toward
// them; forwardWheel turns each press into one notch.
constexpr int kWheelAwayButton = 4;
constexpr int kWheelTowardButton = 5;
constexpr float kWheelNotch = 1.0f;
// StructureNotifyMask delivers the MapNotify and DestroyNotify that awaitMapped and handle wait
// for; only presses are asked for among buttons, since a wheel notch arrives as one.
constexpr long kWindowEvents =
    KeyPressMask | KeyReleaseMask | ButtonPressMask | StructureNotifyMask;
constexpr char kWindowClassName[] = "zylhost";
constexpr char kWindowClass[] = "Zylhost";

// The connection of the one open window. Xlib's error handlers are process-wide: ours
// only record what concerns our connection and never end the process; the plug-in's
// connection has its own.
Display* ourDisplay = nullptr;
// Written by onXError; grab clears it and syncs around its requests, so a nonzero value belongs to
// those requests.
int lastErrorCode = 0;
// Set only by onConnectionLost and cleared by open; every Xlib call in the loop, resize and grab
// is guarded by it.
bool connectionBroken = false;
// The handlers are process-wide, so they are installed once and stay for every later window.
bool handlersInstalled = false;
// Kept for good once broken (see ~EditorWindow), so it stays reachable.
Display* volatile abandonedDisplay = nullptr;

// Returning 0 instead of calling Xlib's default handler keeps the process alive; errors on other
// displays are ignored here.
int onXError(Display* display, XErrorEvent* error) {
    if (display == ourDisplay) lastErrorCode = error->error_code;
    return 0;
}

// Returning hands the broken connection to its exit handler, which for ours is below.
int onXIOError(Display*) { return 0; }

// Only flags the loss; callers notice it through connectionLost and closeRequested.
void onConnectionLost(Display* display, void*) {
    if (display == ourDisplay) connectionBroken = true;
}

// For example, "/usr/lib/fx.so" gives "fx.so"; a path with no slash is returned whole.
std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An 8-bit channel from a pixel and the visual's mask of that channel.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    // A zero mask would make `largest` zero and divide by it. With a 16-bit red mask 0xF800, the
    // shift is 11 and largest is 31, so a channel value of 16 becomes 16*255/31 = 131.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    const unsigned long largest = mask >> shift;
    const unsigned long value = (pixel & mask) >> shift;
    return static_cast<std::uint8_t>(value * 255u / largest);
}

}  // namespace

// The rectangle pointer is written by the plug-in through the pointer argument. Each side is
// widened to int32 before subtracting, so top 0, left 0, bottom 300, right 400 gives 400 by 300.
// Non-positive sides and sides above 8192 are refused.
bool readEditorSize(Plugin& plugin, std::int32_t& width, std::int32_t& height, std::string& error) {
    if ((plugin.record()->recordFlags & zyl::flagEditorAttached) == 0) {
        error = plugin.path() + ": the plug-in has no editor";
        return false;
    }
    zyl::EditorBounds* bounds = nullptr;
    if (plugin.dispatch(zyl::plugOpEditorRect, 0, 0, &bounds) == 0 || bounds == nullptr) {
        error = plugin.path() + ": the plug-in gives no rectangle for its editor";
        return false;
    }
    width = static_cast<std::int32_t>(bounds->right) - bounds->left;
    height = static_cast<std::int32_t>(bounds->bottom) - bounds->top;
    if (width <= 0 || height <= 0 || width > kLargestEditorSide || height > kLargestEditorSide) {
        error = plugin.path() + ": the editor's rectangle (top " + std::to_string(bounds->top) +
                ", left " + std::to_string(bounds->left) + ", bottom " +
                std::to_string(bounds->bottom) + ", right " + std::to_string(bounds->right) +
                ") is no size a window can have";
        return false;
    }
    return true;
}

// A name counts only when the plug-in both answers the request and returns non-empty text.
std::string editorTitle(Plugin& plugin) {
    std::intptr_t answered = 0;
    std::string name = plugin.text(zyl::plugOpProductName, 0, 0, &answered);
    if (answered != 0 && !name.empty()) return name;
    name = plugin.text(zyl::plugOpEffectName, 0, 0, &answered);
    if (answered != 0 && !name.empty()) return name;
    return baseName(plugin.path());
}

// Holds all X and editor state behind the pointer, so editor_window.h needs no Xlib types.
struct EditorWindow::State {
    Plugin* plugin = nullptr;
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    Atom protocols = 0;
    Atom deleteWindow = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool redirected = false;      // the server keeps the window's contents off screen
    // True from a successful plugOpEditorOpen until closeEditor; keys, wheel notches and idle
    // ticks reach the plug-in only while it is set.
    bool editorOpen = false;
    // Never cleared: once the window manager asks to close or the window is destroyed, the request
    // stands.
    bool closeAsked = false;
    bool destroyed = false;       // from outside
    std::chrono::steady_clock::time_point nextIdle;

    // Equal minimum, maximum and base sizes ask the window manager not to let the user resize;
    // this runs at open and on each resize. Without memory for the hints, none are set.
    void setFixedSize() {
        XSizeHints* hints = XAllocSizeHints();
        if (hints == nullptr) return;
        hints->flags = PMinSize | PMaxSize | PBaseSize;
        hints->min_width = hints->max_width = hints->base_width = width;
        hints->min_height = hints->max_height = hints->base_height = height;
        XSetWMNormalHints(display, window, hints);
        XFree(hints);
    }

    // Both the legacy WM_NAME and the UTF-8 _NET_WM_NAME are set so that non-ASCII titles still
    // show. The pid goes in as a long, as Xlib expects for format-32 properties.
    void name(const std::string& title) {
        XStoreName(display, window, title.c_str());
        const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                        static_cast<int>(title.size()));
        XClassHint classHint{const_cast<char*>(kWindowClassName), const_cast<char*>(kWindowClass)};
        XSetClassHint(display, window, &classHint);
        const long pid = getpid();
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    }

    // Waits for the window to be shown; false when the server does not show it in time.
    bool awaitMapped() {
        const auto until = std::chrono::steady_clock::now() + kShowLimit;
        for (;;) {
            // Events other than this window's map or destroy are taken off the queue and dropped
            // while waiting.
            while (!connectionBroken && XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == MapNotify && event.xmap.window == window) return true;
                if (event.type == DestroyNotify && event.xdestroywindow.window == window) {
                    destroyed = true;
                    return false;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (connectionBroken || left.count() <= 0) return false;
            // Sleeps on the connection's descriptor until more data arrives or the deadline
            // passes; the loop then drains again.
            pollfd wait{ConnectionNumber(display), POLLIN, 0};
            poll(&wait, 1, static_cast<int>(left.count()));
        }
    }

    void forwardKey(XKeyEvent& key) {
        // The character without Control, so that Ctrl+A still names 'a'.
        XKeyEvent plain = key;
        plain.state &= ~static_cast<unsigned>(ControlMask);
        char text[8];
        KeySym keysym = NoSymbol;
        const int length = XLookupString(&plain, text, sizeof text, &keysym, nullptr);
        // The first byte of the looked-up text when there is one, else a character derived from
        // the keysym; keyRequestFor still gets the original state, Control included.
        const std::uint32_t typed = length > 0 ? static_cast<unsigned char>(text[0])
                                               : characterOfKeysym(keysym);
        const KeyRequest request = keyRequestFor(keysym, typed, key.state);
        plugin->dispatch(key.type == KeyPress ? zyl::plugOpEditorKeyDown : zyl::plugOpEditorKeyUp,
                         request.index, request.value, nullptr, request.option);
    }

    void forwardWheel(const XButtonEvent& button) {
        if (button.button != kWheelAwayButton && button.button != kWheelTowardButton) return;
        // Button 4 sends +1 notch and button 5 sends -1.
        const float distance = button.button == kWheelAwayButton ? kWheelNotch : -kWheelNotch;
        plugin->dispatch(zyl::plugOpVendorSpecific, zyl::kWheelRequestIndex,
                         zyl::kWheelRequestValue, nullptr, distance);
    }

    void handle(XEvent& event) {
        switch (event.type) {
        case KeyPress:
        case KeyRelease:
            // Keys that arrive before the editor opens or after it closes are dropped.
            if (editorOpen) forwardKey(event.xkey);
            break;
        case ButtonPress:
            if (editorOpen) forwardWheel(event.xbutton);
            break;
        case ClientMessage:
            // The window manager's close button arrives as this message because open registered
            // WM_DELETE_WINDOW; it only sets the flag and leaves closing to the caller.
            if (event.xclient.message_type == protocols && event.xclient.format == 32 &&
                static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
                closeAsked = true;
            break;
        case DestroyNotify:
            // A window destroyed from outside also counts as a close request, and the destructor
            // then skips XDestroyWindow.
            if (event.xdestroywindow.window == window) destroyed = closeAsked = true;
            break;
        case MappingNotify:
            // Keeps Xlib's keyboard map current so that XLookupString translates correctly after a
            // layout change.
            XRefreshKeyboardMapping(&event.xmapping);
            break;
        default:
            break;
        }
    }
};

EditorWindow::EditorWindow(std::unique_ptr<State> state) : state(std::move(state)) {}

// The steps run in order: size check, DISPLAY, the one-window rule, connection, handlers, window,
// map and wait, editor open, size re-read. Any failure after the window object exists returns
// null, which destroys the object; its destructor closes the editor only if it opened and releases
// the window and the connection.
std::unique_ptr<EditorWindow> EditorWindow::open(Plugin& plugin, const Options& options,
                                                 std::string& error) {
    std::int32_t width = 0, height = 0;
    if (!readEditorSize(plugin, width, height, error)) return nullptr;
    const char* displayName = std::getenv("DISPLAY");
    if (displayName == nullptr || *displayName == '\0') {
        error = "no X display: DISPLAY is not set";
        return nullptr;
    }
    // The file-scope error state serves one connection, so a second window is refused.
    if (ourDisplay != nullptr) {
        error = "an editor window is open already";
        return nullptr;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        error = std::string("cannot connect to the X display \"") + displayName + "\"";
        return nullptr;
    }
    // Before the plug-in opens its connection, so that its handlers come after ours and
    // hand ours what is not theirs.
    if (!handlersInstalled) {
        XSetErrorHandler(onXError);
        XSetIOErrorHandler(onXIOError);
        handlersInstalled = true;
    }
    // ourDisplay is set before anything is created, so errors from here on are recorded for this
    // connection.
    ourDisplay = display;
    connectionBroken = false;
    XSetIOErrorExitHandler(display, onConnectionLost, nullptr);

    auto state = std::make_unique<State>();
    state->plugin = &plugin;
    state->display = display;
    state->width = width;
    state->height = height;
    std::unique_ptr<EditorWindow> window(new EditorWindow(std::move(state)));
    State& s = *window->state;

    const int screen = DefaultScreen(display);
    s.visual = DefaultVisual(display, screen);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.event_mask = kWindowEvents;
    // CopyFromParent keeps the screen's default depth and visual, whose masks grab later uses to
    // split pixels into channels.
    s.window = XCreateWindow(display, RootWindow(display, screen), 0, 0,
                             static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                             CopyFromParent, InputOutput, CopyFromParent,
                             CWBackPixel | CWEventMask, &attributes);
    s.name(options.title);
    s.setFixedSize();
    // An input hint of True asks the window manager to give the window keyboard focus.
    XWMHints* hints = XAllocWMHints();
    if (hints != nullptr) {
        hints->flags = InputHint | StateHint;
        hints->input = True;
        hints->initial_state = NormalState;
        XSetWMHints(display, s.window, hints);
        XFree(hints);
    }
    s.protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    s.deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // With WM_DELETE_WINDOW registered, the window manager sends a ClientMessage instead of
    // cutting the connection.
    XSetWMProtocols(display, s.window, &s.deleteWindow, 1);
    // Held keys repeat as presses alone, not as release and press pairs.
    XkbSetDetectableAutoRepeat(display, True, nullptr);

    // major and minor go in as the version asked for and come back as the server's;
    // NameWindowPixmap needs 0.2 or later.
    int eventBase = 0, errorBase = 0, major = 0, minor = 2;
    if (options.keepPixels && XCompositeQueryExtension(display, &eventBase, &errorBase) &&
        XCompositeQueryVersion(display, &major, &minor) && (major > 0 || minor >= 2)) {
        // With automatic redirection the server still shows the window on screen and also keeps
        // its contents off screen.
        XCompositeRedirectWindow(display, s.window, CompositeRedirectAutomatic);
        s.redirected = true;
    }

    XMapWindow(display, s.window);
    // The editor is opened only after the window is mapped.
    if (!s.awaitMapped()) {
        error = "the X server did not show the editor's window";
        return nullptr;
    }

    // The window id travels in the pointer argument.
    const std::intptr_t opened = plugin.dispatch(zyl::plugOpEditorOpen, 0, 0,
                                                 reinterpret_cast<void*>(s.window));
    if (opened == 0) {
        error = plugin.path() + ": the plug-in did not open its editor";
        return nullptr;
    }
    s.editorOpen = true;
    // An editor may settle its size only once it is open.
    std::string ignored;
    // Errors from the second read are ignored, so a failed read keeps the first size; the window
    // is resized only when the size changed.
    if (readEditorSize(plugin, width, height, ignored) && (width != s.width || height != s.height))
        window->resize(width, height);
    XFlush(display);
    // Makes the first idle tick due on the first runOnce.
    s.nextIdle = std::chrono::steady_clock::now();
    return window;
}

EditorWindow::~EditorWindow() {
    // The editor is closed first, so the plug-in removes its view while the parent window still
    // exists.
    closeEditor();
    State& s = *state;
    // A broken connection is left as it is, for good: Xlib must not be called on it any
    // more, not even to close it.
    if (connectionBroken) {
        abandonedDisplay = s.display;
    } else {
        if (!s.destroyed) XDestroyWindow(s.display, s.window);
        XCloseDisplay(s.display);
    }
    // Cleared in both branches, so a later open is allowed.
    ourDisplay = nullptr;
}

unsigned long EditorWindow::windowId() const { return state->window; }
std::int32_t EditorWindow::width() const { return state->width; }
std::int32_t EditorWindow::height() const { return state->height; }
// A broken connection also counts as a request to close.
bool EditorWindow::closeRequested() const { return state->closeAsked || connectionBroken; }
bool EditorWindow::connectionLost() const { return connectionBroken; }

bool EditorWindow::runOnce(int wake) {
    State& s = *state;
    if (connectionBroken) return false;
    auto now = std::chrono::steady_clock::now();
    // runOnce waits only when the tick is not yet due and no events are queued. Rounding up means
    // 3.2 ms left waits 4 ms instead of waking early and spinning. With wake below 0, only the
    // connection is polled.
    if (now < s.nextIdle && XPending(s.display) == 0 && !connectionBroken) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(s.nextIdle - now);
        pollfd waits[2] = {{ConnectionNumber(s.display), POLLIN, 0}, {wake, POLLIN, 0}};
        poll(waits, wake >= 0 ? 2 : 1, static_cast<int>(left.count()));
    }
    while (!connectionBroken && XPending(s.display) > 0) {
        XEvent event;
        XNextEvent(s.display, &event);
        s.handle(event);
    }
    now = std::chrono::steady_clock::now();
    bool idled = false;
    if (!connectionBroken && s.editorOpen && now >= s.nextIdle) {
        s.plugin->dispatch(zyl::plugOpEditorIdle);
        idled = true;
        // Ticks keep a fixed 20 ms grid: due at 100 and run at 105, the next is due at 120. Run at
        // 150, the computed 120 is already past, so the next becomes 170 and missed ticks are
        // skipped.
        s.nextIdle += kEditorIdlePeriod;
        if (s.nextIdle <= now) s.nextIdle = now + kEditorIdlePeriod;  // no catching up
    }
    // Sends the requests that event handling and the idle tick queued.
    if (!connectionBroken) XFlush(s.display);
    return idled;
}

void EditorWindow::closeEditor() {
    // Repeated calls do nothing, so the destructor can call this after the caller already has.
    if (!state->editorOpen) return;
    state->editorOpen = false;
    state->plugin->dispatch(zyl::plugOpEditorClose);
}

bool EditorWindow::resize(std::int32_t width, std::int32_t height) {
    State& s = *state;
    // The same bounds as readEditorSize apply.
    if (connectionBroken || s.destroyed || width <= 0 || height <= 0 ||
        width > kLargestEditorSide || height > kLargestEditorSide)
        return false;
    s.width = width;
    s.height = height;
    // The size hints are updated before the resize so that the window manager accepts the new
    // fixed size. The result is true once the requests are sent, not once the server has applied
    // them.
    s.setFixedSize();
    XResizeWindow(s.display, s.window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(s.display);
    return true;
}

bool EditorWindow::grab(RgbPicture& picture, std::string& error) {
    State& s = *state;
    if (connectionBroken || s.destroyed) {
        error = "the editor's window is gone";
        return false;
    }
    // Syncing first lets earlier requests finish, so errors they cause are not mistaken for this
    // grab's.
    XSync(s.display, False);
    lastErrorCode = 0;
    Pixmap kept = 0;
    if (s.redirected) {
        kept = XCompositeNameWindowPixmap(s.display, s.window);
        XSync(s.display, False);
        // When naming the kept pixmap fails, the grab falls back to reading the window itself.
        if (lastErrorCode != 0) kept = 0;
        lastErrorCode = 0;
    }
    // The pixmap holds the contents even where other windows cover the window. Read directly, a
    // window must be viewable and wholly on the screen, which the second error message hints at.
    XImage* image = XGetImage(s.display, kept != 0 ? kept : s.window, 0, 0,
                              static_cast<unsigned>(s.width), static_cast<unsigned>(s.height),
                              AllPlanes, ZPixmap);
    XSync(s.display, False);
    if (kept != 0) XFreePixmap(s.display, kept);
    if (image == nullptr || lastErrorCode != 0) {
        if (image != nullptr) XDestroyImage(image);
        error = kept != 0 || s.redirected
                    ? "cannot read the editor's window from the X server"
                    : "cannot read the editor's window from the X server (is all of it on the screen?)";
        return false;
    }
    picture.width = s.width;
    picture.height = s.height;
    // Three bytes per pixel, row by row from the top; 400 by 300 gives 360000 bytes.
    picture.rgb.resize(std::size_t(s.width) * std::size_t(s.height) * 3);
    std::uint8_t* out = picture.rgb.data();
    for (std::int32_t y = 0; y < s.height; ++y)
        for (std::int32_t x = 0; x < s.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            *out++ = channel(pixel, s.visual->red_mask);
            *out++ = channel(pixel, s.visual->green_mask);
            *out++ = channel(pixel, s.visual->blue_mask);
        }
    XDestroyImage(image);
    return true;
}

}  // namespace zylhost
