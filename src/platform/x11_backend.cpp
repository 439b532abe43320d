// The X11 backend of the window services: our windows are real X windows inside the
// window ids hosts pass, on the plug-in's own display connection.
//
// The connection is opened the first time a host handle has to be looked up, and closed
// (with the error handlers put back) when the core lets the backend go, once no window of
// ours is left on it. Its events
// are read whenever the core takes in pending input (a peek, a message-loop pass), so the
// editor's idle and the controls' polling loops stand in for the host's message loop for
// our windows. When the connection breaks, our windows are destroyed from outside and no
// call reaches Xlib any more (some of it crashes on a broken connection). Windows of other clients (the host's) are known through proxies that ask
// the server; their errors are caught on our connection and never reach the host.
//
// Keys: only windows whose class takes keys (the edit window) ask the server for key
// events, so a key typed over any other window of ours goes on to the host's window as if
// we were not there. The window given the focus takes the keyboard (XSetInputFocus) and
// gives it back to whatever had it when it loses the focus or goes; a key press becomes
// KeyDown with the key itself and the modifiers, and Character for what it types with
// Shift and the layout applied (XLookupString). When the keyboard is put elsewhere
// (FocusOut), our window loses the focus.
//
// Times: messages carry the server's event times, and the tick count is the server's
// clock (read once through a property change, then kept by the monotonic clock), so a
// click's time compares with the tick count however late the click is taken in.
//
// Our headers come before Xlib's: Xlib defines macros (None, Bool, Status, ...) that would
// rewrite names in them.
#include <poll.h>
#include <time.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "window_backend.h"
#include "menu_tracker.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include "desktop_choosers.h"
#include "x11_drops.h"

namespace orbitone::platform::detail {
namespace {

constexpr std::int32_t kDialogFrame = 3;
constexpr std::int32_t kCaptionHeight = 18;
constexpr std::uint32_t kDoubleClickTime = 500;
constexpr unsigned kButtonWheelAway = 4;
constexpr unsigned kButtonWheelToward = 5;
// Our windows take no keys unless their class does (the edit window): the keys typed
// over them go on to the host's windows as if we were not there.
constexpr long kOurEvents = ExposureMask | ButtonPressMask | StructureNotifyMask;
constexpr long kKeyEvents = KeyPressMask | KeyReleaseMask | FocusChangeMask;
constexpr std::size_t kCursorShapes = 8;
constexpr int kBusyPollWait = 1;  // milliseconds

// Errors of our connection, recorded instead of ending the process; errors of any other
// connection of the process (a host's own) go to the handler that was there before.
Display* ourDisplay = nullptr;
int lastErrorCode = 0;
int (*previousErrorHandler)(Display*, XErrorEvent*) = nullptr;

int onXError(Display* display, XErrorEvent* error) {
    if (display == ourDisplay) {
        lastErrorCode = error->error_code;
        return 0;
    }
    return previousErrorHandler ? previousErrorHandler(display, error) : 0;
}

// A broken connection (the server went away) must not end the host's process, which is
// what Xlib does by default: for our connection the loss is only recorded, and our windows
// are then destroyed from outside. Other connections keep the handler they had.
bool connectionLost = false;
int (*previousIOErrorHandler)(Display*) = nullptr;

int onXIOError(Display* display) {
    if (display == ourDisplay) return 0;
    return previousIOErrorHandler ? previousIOErrorHandler(display) : 0;
}

void onConnectionLost(Display*, void*) { connectionLost = true; }

// The handlers that were there before ours go back. When someone installed another after
// ours, that one stays, and ours keep passing on to the ones before them.
void putBackErrorHandlers() {
    if (auto current = XSetErrorHandler(previousErrorHandler); current != &onXError)
        XSetErrorHandler(current);
    if (auto current = XSetIOErrorHandler(previousIOErrorHandler); current != &onXIOError)
        XSetIOErrorHandler(current);
}

std::uint32_t monotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(std::uint64_t(now.tv_sec) * 1000u + std::uint64_t(now.tv_nsec) / 1000000u);
}

std::uint32_t heldBits(unsigned state) {
    return (state & Button1Mask ? kHeldLeft : 0) | (state & Button2Mask ? kHeldMiddle : 0) |
           (state & Button3Mask ? kHeldRight : 0) | (state & ShiftMask ? kHeldShift : 0) |
           (state & ControlMask ? kHeldControl : 0) | (state & Mod1Mask ? kHeldAlt : 0);
}

// The key a key event names: its keysym without Shift or a layout's other levels
// (letters as the upper-case letter); keypad keys as the keys they stand for.
std::uint32_t keyCodeOf(KeySym sym) {
    struct Named {
        KeySym sym;
        KeyCode code;
    };
    static constexpr Named named[] = {
        {XK_BackSpace, KeyCode::Backspace}, {XK_Tab, KeyCode::Tab},          {XK_ISO_Left_Tab, KeyCode::Tab},
        {XK_Return, KeyCode::Return},       {XK_KP_Enter, KeyCode::Return},  {XK_Escape, KeyCode::Escape},
        {XK_Delete, KeyCode::Delete},       {XK_KP_Delete, KeyCode::Delete}, {XK_Left, KeyCode::Left},
        {XK_Up, KeyCode::Up},               {XK_Right, KeyCode::Right},      {XK_Down, KeyCode::Down},
        {XK_Page_Up, KeyCode::PageUp},      {XK_Page_Down, KeyCode::PageDown}, {XK_Home, KeyCode::Home},
        {XK_End, KeyCode::End},             {XK_Insert, KeyCode::Insert},    {XK_Shift_L, KeyCode::Shift},
        {XK_Shift_R, KeyCode::Shift},       {XK_Control_L, KeyCode::Control}, {XK_Control_R, KeyCode::Control},
        {XK_Alt_L, KeyCode::Alt},           {XK_Alt_R, KeyCode::Alt},        {XK_Meta_L, KeyCode::Alt},
        {XK_KP_Left, KeyCode::Left},        {XK_KP_Up, KeyCode::Up},         {XK_KP_Right, KeyCode::Right},
        {XK_KP_Down, KeyCode::Down},        {XK_KP_Page_Up, KeyCode::PageUp}, {XK_KP_Page_Down, KeyCode::PageDown},
        {XK_KP_Home, KeyCode::Home},        {XK_KP_End, KeyCode::End},       {XK_KP_Insert, KeyCode::Insert},
    };
    for (const Named& n : named)
        if (n.sym == sym) return std::uint32_t(n.code);
    if (sym >= XK_F1 && sym <= XK_F12) return std::uint32_t(KeyCode::F1) + std::uint32_t(sym - XK_F1);
    if (sym >= XK_a && sym <= XK_z) return std::uint32_t('A' + (sym - XK_a));
    if (sym >= 0x20 && sym <= 0x7E) return std::uint32_t(sym);
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return std::uint32_t('0' + (sym - XK_KP_0));
    return std::uint32_t(KeyCode::Unknown);
}

// The characters a key press types, with Shift, Caps Lock and the layout applied, as
// bytes of the text encoding (Windows-1252): the Latin-1 characters XLookupString gives
// and the euro sign.
std::string typedCharacters(XKeyEvent& key) {
    char text[32];
    KeySym sym = 0;
    const int n = XLookupString(&key, text, sizeof text, &sym, nullptr);
    std::string typed;
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != 0x7F) typed.push_back(char(c));
    }
    if (typed.empty() && sym == XK_EuroSign) typed.push_back(char(0x80));
    return typed;
}

unsigned fontCursorShape(Cursor cursor) {
    switch (cursor) {
        case Cursor::Wait: return XC_watch;
        case Cursor::ResizeHorizontal: return XC_sb_h_double_arrow;
        case Cursor::ResizeVertical: return XC_sb_v_double_arrow;
        case Cursor::ResizeDiagonalRising: return XC_bottom_left_corner;
        case Cursor::ResizeDiagonalFalling: return XC_bottom_right_corner;
        case Cursor::Move: return XC_fleur;
        default: return XC_left_ptr;
    }
}

// How client pixels (Xrgb32) become pixels of a visual.
struct PixelPacking {
    bool direct = false;  // the surface's words are the visual's pixels as they are
    unsigned long redMask = 0, greenMask = 0, blueMask = 0;
    unsigned long opaqueBits = 0;  // bits of the depth no colour uses (alpha), set to 1

    static unsigned shiftOf(unsigned long mask) {
        unsigned s = 0;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++s;
        }
        return s;
    }
    static unsigned long scale(unsigned value, unsigned long mask) {
        const unsigned shift = shiftOf(mask);
        const unsigned long top = mask >> shift;
        return ((value * top + 127) / 255) << shift;
    }
    unsigned long pixelOf(std::uint32_t xrgb) const {
        return scale((xrgb >> 16) & 0xFF, redMask) | scale((xrgb >> 8) & 0xFF, greenMask) |
               scale(xrgb & 0xFF, blueMask) | opaqueBits;
    }
};

class X11Window final : public WindowObject {
public:
    X11Window(WindowBackend& backend, bool ours, ::Window id) : WindowObject(backend, ours), id(id) {}
    ::Window id;
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    PixelPacking packing;
    PixelSize size;  // ours: the client size as we last set it or the host gave it
    unsigned long resizeSerial = 0;  // the request of our last resize
};

class X11Backend final : public WindowBackend, private XErrorTrap {
public:
    explicit X11Backend(Display* display) : display_(display) {
        screen_ = DefaultScreen(display_);
        root_ = RootWindow(display_, screen_);
        wmState_ = XInternAtom(display_, "WM_STATE", False);
        readPointerMapping();
        synchroniseClock();
        wmProtocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
        wmDeleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        drops_ = std::make_unique<XdndTarget>(display_, root_, static_cast<XErrorTrap&>(*this),
                                              [this](PixelPoint point) { return ourWindowAt(point); });
    }

    // Closes the connection (the server frees the windows, cursors and graphics contexts
    // still on it) and puts back the error handlers installed with it.
    ~X11Backend() override {
        XCloseDisplay(display_);
        ourDisplay = nullptr;
        putBackErrorHandlers();
    }

    // Windows ---------------------------------------------------------------------

    std::unique_ptr<WindowObject> createWindow(const WindowCreation& creation,
                                               WindowObject* parentObject) override {
        if (connectionLost) return nullptr;
        const ::Window parent = parentObject ? asX11(*parentObject).id : root_;
        XWindowAttributes parentAttributes{};
        trapErrors();
        if (!XGetWindowAttributes(display_, parent, &parentAttributes) || trappedError()) return nullptr;
        Visual* visual = parentAttributes.visual;
        const int depth = parentAttributes.depth;
        PixelPacking packing;
        if (!packingFor(visual, depth, packing)) return nullptr;

        XSetWindowAttributes attributes{};
        attributes.event_mask = kOurEvents | (classTakesKeys(creation.className) ? kKeyEvents : 0);
        attributes.background_pixmap = 0;  // no background: exposure shows what we paint
        attributes.border_pixel = 0;
        attributes.colormap = parentAttributes.colormap;
        const unsigned long valueMask = CWEventMask | CWBackPixmap | CWBorderPixel | CWColormap;
        trapErrors();
        const ::Window id = XCreateWindow(display_, parent, creation.position.x, creation.position.y,
                                          unsigned(std::max(creation.size.width, 1)),
                                          unsigned(std::max(creation.size.height, 1)), 0, depth,
                                          InputOutput, visual, valueMask, &attributes);
        if (id == 0 || trappedError()) return nullptr;

        auto window = std::make_unique<X11Window>(*this, true, id);
        window->visual = visual;
        window->depth = depth;
        window->packing = packing;
        window->size = creation.size;
        window->gc = XCreateGC(display_, id, 0, nullptr);
        if (parentObject == nullptr) {
            // A top-level window: named, kept above its owner's top-level, and closed by the
            // window manager only through a Close message.
            XStoreName(display_, id, std::string(creation.title).c_str());
            XSetWMProtocols(display_, id, &wmDeleteWindow_, 1);
            if (WindowObject* owner = liveWindow(creation.owner); owner != nullptr && &owner->backend() == this)
                XSetTransientForHint(display_, id, topLevelOf(asX11(*owner).id));
        }
        if (creation.style & kStyleVisible) XMapWindow(display_, id);
        XFlush(display_);
        byId_[id] = window.get();
        return window;
    }

    void destroyNative(WindowObject& object) override {
        if (connectionLost) return;
        // The keyboard goes back before its window goes (else the server would give it
        // to whatever ancestor is left).
        for (WindowObject* w = keyboardHolder_; w != nullptr; w = w->parent)
            if (w == &object) {
                giveKeyboardBack();
                break;
            }
        drops_->setRegistered(asX11(object).id, false);
        XDestroyWindow(display_, asX11(object).id);
        XFlush(display_);
    }

    void released(WindowObject& object) override {
        X11Window& window = asX11(object);
        if (keyboardHolder_ == &window) keyboardHolder_ = nullptr;
        if (window.gc) XFreeGC(display_, window.gc);  // frees the client side too, lost or not
        window.gc = nullptr;
        if (auto it = byId_.find(window.id); it != byId_.end() && it->second == &window) byId_.erase(it);
    }

    WindowObject* parentOf(const WindowObject& object) override {
        const X11Window& window = asX11(object);
        if (window.ours()) return window.parent;
        if (connectionLost) return nullptr;
        ::Window rootReturn = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        trapErrors();
        const Status ok = XQueryTree(display_, window.id, &rootReturn, &parent, &children, &count);
        if (children) XFree(children);
        if (!ok || trappedError() || parent == 0 || parent == root_ || isTopLevel(window.id)) return nullptr;
        return windowForNativeHandle(parent);
    }

    bool windowRect(const WindowObject& object, PixelRect& rect) override {
        PixelPoint origin;
        PixelSize size;
        unsigned border = 0;
        if (!geometry(asX11(object), origin, size, border)) return false;
        const auto b = std::int32_t(border);
        rect = {origin.x - b, origin.y - b, origin.x + size.width + b, origin.y + size.height + b};
        return true;
    }

    bool clientArea(const WindowObject& object, PixelPoint& origin, PixelSize& size) override {
        unsigned border = 0;
        return geometry(asX11(object), origin, size, border);
    }

    bool resize(WindowObject& object, PixelSize size) override {
        if (connectionLost) return false;
        X11Window& window = asX11(object);
        // The server's notices of sizes asked for before this one are stale from now on.
        if (window.ours()) window.resizeSerial = NextRequest(display_);
        trapErrors();
        XResizeWindow(display_, window.id, unsigned(std::max(size.width, 1)), unsigned(std::max(size.height, 1)));
        if (trappedError()) return false;
        if (window.ours()) window.size = size;
        return true;
    }

    bool move(WindowObject& object, PixelPoint position) override {
        if (connectionLost) return false;
        trapErrors();
        XMoveWindow(display_, asX11(object).id, position.x, position.y);
        return !trappedError();
    }

    bool raise(WindowObject& object) override {
        if (connectionLost) return false;
        trapErrors();
        XRaiseWindow(display_, asX11(object).id);
        return !trappedError();
    }

    std::string foreignClassName(const WindowObject& object) override {
        if (connectionLost) return {};
        XClassHint hint{};
        trapErrors();
        std::string name;
        if (XGetClassHint(display_, asX11(object).id, &hint)) {
            if (hint.res_class) name = hint.res_class;
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
        }
        trappedError();
        return name;
    }

    WindowStyle foreignStyle(const WindowObject& object) override {
        if (connectionLost) return 0;
        const X11Window& window = asX11(object);
        XWindowAttributes attributes{};
        trapErrors();
        if (!XGetWindowAttributes(display_, window.id, &attributes) || trappedError()) return 0;
        WindowStyle style = attributes.map_state != IsUnmapped ? kStyleVisible : 0;
        if (isTopLevel(window.id) || parentIsRoot(window.id)) {
            if (!attributes.override_redirect) style |= kStyleCaption;
        } else {
            style |= kStyleChild;
        }
        return style;
    }

    std::uintptr_t nativeHandle(const WindowObject& object) override { return asX11(object).id; }

    WindowObject* windowForNativeHandle(std::uintptr_t handle) override {
        if (connectionLost) return nullptr;
        const auto id = static_cast<::Window>(handle);
        if (auto it = byId_.find(id); it != byId_.end()) {
            if (it->second->alive()) return it->second;
            byId_.erase(it);  // the id of a destroyed window, perhaps given to a new one
        }
        XWindowAttributes attributes{};
        trapErrors();
        if (!XGetWindowAttributes(display_, id, &attributes) || trappedError()) return nullptr;
        // Told of its destruction, so that a dead host window stops being a window.
        XSelectInput(display_, id, StructureNotifyMask);
        auto proxy = std::make_unique<X11Window>(*this, false, id);
        proxy->visual = attributes.visual;
        proxy->depth = attributes.depth;
        X11Window* raw = proxy.get();
        byId_[id] = raw;
        adoptForeignWindow(std::move(proxy));
        return raw;
    }

    // Showing ---------------------------------------------------------------------

    void present(WindowObject& object) override {
        if (connectionLost) return;
        X11Window& window = asX11(object);
        Bitmap* bitmap = window.clientBitmap();
        if (!window.ours() || window.gc == nullptr || bitmap == nullptr) return;
        const Surface& s = bitmap->surface();
        if (s.isEmpty()) return;
        XImage* image = nullptr;
        std::vector<std::uint32_t> converted;
        if (window.packing.direct) {
            image = XCreateImage(display_, window.visual, unsigned(window.depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(s.pixels), unsigned(s.width), unsigned(s.height), 32,
                                 s.stride);
        } else {
            image = XCreateImage(display_, window.visual, unsigned(window.depth), ZPixmap, 0, nullptr,
                                 unsigned(s.width), unsigned(s.height), 32, 0);
            if (image != nullptr) {
                converted.resize(std::size_t(image->bytes_per_line) * unsigned(s.height) / 4 + 1);
                image->data = reinterpret_cast<char*>(converted.data());
                for (std::int32_t y = 0; y < s.height; ++y)
                    for (std::int32_t x = 0; x < s.width; ++x)
                        XPutPixel(image, x, y, window.packing.pixelOf(s.row32(y)[x]));
            }
        }
        if (image == nullptr) return;
        XPutImage(display_, window.id, window.gc, image, 0, 0, 0, 0, unsigned(s.width), unsigned(s.height));
        image->data = nullptr;  // the pixels are not the image's to free
        XDestroyImage(image);
        XFlush(display_);
    }

    // Our window with the focus takes the keyboard, remembering where it was; when none of
    // ours has the focus any more, the keyboard goes back there, unless the person has
    // put it somewhere else meanwhile.
    void focusChanged(WindowObject* object) override {
        if (connectionLost) return;
        if (object == nullptr) {
            giveKeyboardBack();
            return;
        }
        if (!object->ours()) return;
        ::Window current = 0;
        int revert = 0;
        XGetInputFocus(display_, &current, &revert);
        if (!isOurs(current)) {
            savedFocus_ = current;
            savedRevert_ = revert;
        }
        trapErrors();
        XSetInputFocus(display_, asX11(*object).id, RevertToParent, CurrentTime);
        if (!trappedError()) keyboardHolder_ = &asX11(*object);
    }

    void showCursor(Cursor cursor) override {
        if (connectionLost) return;
        const ::Cursor shape = cursorFor(cursor);
        for (auto& [id, window] : byId_)
            if (window->ours() && window->alive()) XDefineCursor(display_, id, shape);
        XFlush(display_);
    }

    // Events and input ------------------------------------------------------------

    void collectPending() override {
        if (connectionLost) {
            loseEveryWindow();
            return;
        }
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            translate(event);
        }
        // The person put the keyboard elsewhere: our window with the focus loses it, told
        // once every event is in.
        if (X11Window* loser = std::exchange(focusTakenAway_, nullptr))
            if (loser->alive() && getFocus() == loser) setFocus(nullptr);
        drops_->deliver();
    }

    void dropTargetChanged(WindowObject& object, bool registered) override {
        if (!connectionLost && object.ours()) drops_->setRegistered(asX11(object).id, registered);
    }

    FileDialogResult runFileDialog(const FileDialogRequest& request, std::vector<std::string>& paths) override {
        const WindowObject* owner = liveWindow(request.owner);
        const ::Window ownerTop = owner != nullptr && !connectionLost ? topLevelOf(asX11(*owner).id) : 0;
        return runDesktopChooser(request, paths, ownerTop);
    }

    // A busy poll (a control waiting for a second click) waits up to a millisecond for
    // the display to say something instead of spinning the processor.
    void peekFoundNothing() override {
        if (connectionLost || XPending(display_) > 0) return;
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        poll(&connection, 1, kBusyPollWait);
    }

    InputState pollInput() override {
        if (connectionLost) return {};
        ::Window rootReturn = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned mask = 0;
        InputState state;
        if (!XQueryPointer(display_, root_, &rootReturn, &child, &rootX, &rootY, &x, &y, &mask)) return state;
        state.cursor = {rootX, rootY};
        // The server reports logical buttons; physical button p acts as logical map[p - 1].
        const auto down = [&](int physical) {
            const unsigned logical = pointerMap_[physical - 1];
            return logical >= 1 && logical <= 5 && (mask & (Button1Mask << (logical - 1))) != 0;
        };
        state.left = down(1);
        state.middle = down(2);
        state.right = down(3);
        state.shift = (mask & ShiftMask) != 0;
        state.control = (mask & ControlMask) != 0;
        state.alt = (mask & Mod1Mask) != 0;
        return state;
    }

    // The server's clock, which stamps its events: the monotonic clock moved to it when
    // the connection opened, and forward whenever an event shows the server ahead.
    std::uint32_t tickCount() override { return monotonicMilliseconds() + serverOffset_; }

    void sleep(std::uint32_t milliseconds) override {
        timespec wait{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
        while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
        }
    }

    std::uint32_t doubleClickTime() override { return kDoubleClickTime; }

    std::int32_t systemMetric(SystemMetric metric) override {
        switch (metric) {
            case SystemMetric::SwapButtons: return pointerMap_[0] == 3 && pointerMap_[2] == 1 ? 1 : 0;
            case SystemMetric::DialogFrameWidth:
            case SystemMetric::DialogFrameHeight: return kDialogFrame;
            case SystemMetric::CaptionHeight: return kCaptionHeight;
            case SystemMetric::ScreenWidth: return DisplayWidth(display_, screen_);
            case SystemMetric::ScreenHeight: return DisplayHeight(display_, screen_);
        }
        return 0;
    }

    bool platformVersion(PlatformVersion& version) override {
        utsname names{};
        if (uname(&names) != 0) return false;
        unsigned major = 0, minor = 0, build = 0;
        std::sscanf(names.release, "%u.%u.%u", &major, &minor, &build);
        version = {major, minor, build, kPlatformFamilyCurrent,
                   std::string(names.sysname) + " " + names.release + ", X11 " + ServerVendor(display_)};
        return true;
    }

    // Pop-up menus ---------------------------------------------------------------

    // Each open panel is an override-redirect window of ours on the root window; the
    // pointer and the keyboard are grabbed on the root menu's window, so every press,
    // release, move and key comes to us, wherever it happens. Events of other windows go
    // on as usual (so the owner's destruction is seen). Ends when the tracker is done,
    // the owner goes or the connection breaks; the grabs and the windows always go.
    void trackMenu(MenuTracker& tracker) override {
        if (connectionLost) {
            tracker.dismiss();
            return;
        }
        MenuWindows windows(*this);
        windows.show(tracker);
        if (!windows.grab()) {
            tracker.dismiss();
            return;
        }
        // Where the pointer is now: only a move away from it arms the menu.
        tracker.pointerStartsAt(pollInput().cursor);
        while (!tracker.done()) {
            if (connectionLost || !tracker.ownerAlive()) {
                tracker.dismiss();
                break;
            }
            if (XPending(display_) == 0) {
                pollfd connection{ConnectionNumber(display_), POLLIN, 0};
                poll(&connection, 1, kMenuPollWait);
            }
            while (!connectionLost && XPending(display_) > 0 && !tracker.done()) {
                XEvent event;
                XNextEvent(display_, &event);
                if (!windows.handle(event, tracker)) translate(event);
            }
            if (!tracker.done()) windows.show(tracker);
        }
    }

private:
    static constexpr int kMenuPollWait = 50;          // milliseconds between looks at the owner
    static constexpr int kMenuGrabAttempts = 50;      // another client may hold a grab a moment
    static constexpr std::uint32_t kMenuGrabRetryWait = 10;  // milliseconds
    static constexpr long kMenuEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                        KeyPressMask;

    // The windows of one menu's open panels and its grabs, given back when it goes.
    class MenuWindows {
    public:
        explicit MenuWindows(X11Backend& backend) : b_(backend) {
            visual_ = DefaultVisual(b_.display_, b_.screen_);
            depth_ = DefaultDepth(b_.display_, b_.screen_);
            usable_ = b_.packingFor(visual_, depth_, packing_);
        }
        ~MenuWindows() {
            if (connectionLost) return;
            if (pointerGrabbed_) XUngrabPointer(b_.display_, CurrentTime);
            if (keyboardGrabbed_) XUngrabKeyboard(b_.display_, CurrentTime);
            for (Shown& s : shown_) destroy(s);
            XSync(b_.display_, False);
        }
        MenuWindows(const MenuWindows&) = delete;
        MenuWindows& operator=(const MenuWindows&) = delete;

        // Makes the windows match the open panels: new panels get a window, closed ones
        // lose theirs, redrawn ones are shown again.
        void show(MenuTracker& tracker) {
            if (!usable_ || connectionLost) return;
            tracker.render();
            auto& panels = tracker.panels();
            std::size_t keep = 0;
            while (keep < shown_.size() && keep < panels.size() && shown_[keep].serial == panels[keep].serial) ++keep;
            while (shown_.size() > keep) {
                destroy(shown_.back());
                shown_.pop_back();
            }
            for (std::size_t i = 0; i < panels.size(); ++i) {
                if (i >= shown_.size()) shown_.push_back(create(panels[i]));
                if (shown_[i].drawn != panels[i].pixels.get() || shown_[i].version != version(panels[i])) put(shown_[i], panels[i]);
            }
            XFlush(b_.display_);
        }

        // Takes the pointer and the keyboard for the root panel's window. False when the
        // pointer cannot be had (the menu cannot be followed without it).
        bool grab() {
            if (shown_.empty() || connectionLost) return false;
            const ::Window w = shown_.front().id;
            const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
            for (int i = 0; i < kMenuGrabAttempts && !pointerGrabbed_; ++i) {
                pointerGrabbed_ = XGrabPointer(b_.display_, w, False, mask, GrabModeAsync, GrabModeAsync, 0,
                                               b_.cursorFor(Cursor::Arrow), CurrentTime) == GrabSuccess;
                if (!pointerGrabbed_) b_.sleep(kMenuGrabRetryWait);
            }
            if (!pointerGrabbed_) return false;
            // Without the keyboard the menu still follows the pointer.
            for (int i = 0; i < kMenuGrabAttempts && !keyboardGrabbed_; ++i) {
                keyboardGrabbed_ = XGrabKeyboard(b_.display_, w, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
                if (!keyboardGrabbed_) b_.sleep(kMenuGrabRetryWait);
            }
            return true;
        }

        // An event of the menu: the grabbed input, or a panel window's exposure. False for
        // everything else.
        bool handle(XEvent& event, MenuTracker& tracker) {
            switch (event.type) {
                case MotionNotify: {
                    // Only the latest position counts.
                    XEvent later;
                    while (XCheckTypedEvent(b_.display_, MotionNotify, &later)) event = later;
                    tracker.pointerMoved({event.xmotion.x_root, event.xmotion.y_root});
                    return true;
                }
                case ButtonPress:
                case ButtonRelease: {
                    if (!isShown(event.xbutton.window) && !grabbing()) return false;
                    const unsigned button = event.xbutton.button;
                    if (button < Button1 || button > Button3) return true;  // the wheel
                    const std::int32_t which = std::int32_t(button - Button1);
                    const PixelPoint at{event.xbutton.x_root, event.xbutton.y_root};
                    if (event.type == ButtonPress)
                        tracker.buttonPressed(which, at);
                    else
                        tracker.buttonReleased(which, at);
                    return true;
                }
                case KeyPress:
                    if (!isShown(event.xkey.window) && !keyboardGrabbed_) return false;
                    tracker.keyPressed(KeyCode(keyCodeOf(XLookupKeysym(&event.xkey, 0))));
                    return true;
                case KeyRelease:
                    return isShown(event.xkey.window) || keyboardGrabbed_;
                case Expose:
                    for (Shown& s : shown_)
                        if (s.id == event.xexpose.window) {
                            s.drawn = nullptr;  // shown again at the next look
                            return true;
                        }
                    return false;
                default:
                    return false;
            }
        }

    private:
        struct Shown {
            ::Window id = 0;
            GC gc = nullptr;
            std::uint64_t serial = 0;
            const Bitmap* drawn = nullptr;
            std::uint64_t version = 0;
        };

        bool grabbing() const { return pointerGrabbed_; }
        bool isShown(::Window id) const {
            for (const Shown& s : shown_)
                if (s.id == id) return true;
            return false;
        }
        static std::uint64_t version(const MenuPanel& panel) { return panel.drawings; }

        Shown create(const MenuPanel& panel) {
            Shown s;
            s.serial = panel.serial;
            XSetWindowAttributes attributes{};
            attributes.override_redirect = True;
            attributes.save_under = True;
            attributes.event_mask = kMenuEvents;
            attributes.background_pixel = packing_.pixelOf(toXrgb(getSystemColor(SystemColor::Menu)));
            attributes.border_pixel = 0;
            attributes.colormap = DefaultColormap(b_.display_, b_.screen_);
            attributes.cursor = b_.cursorFor(Cursor::Arrow);
            const unsigned long mask =
                CWOverrideRedirect | CWSaveUnder | CWEventMask | CWBackPixel | CWBorderPixel | CWColormap | CWCursor;
            const PixelRect& r = panel.screenRect;
            s.id = XCreateWindow(b_.display_, b_.root_, r.left, r.top, unsigned(std::max<std::int64_t>(r.width(), 1)),
                                 unsigned(std::max<std::int64_t>(r.height(), 1)), 0, depth_, InputOutput, visual_, mask,
                                 &attributes);
            s.gc = XCreateGC(b_.display_, s.id, 0, nullptr);
            XMapRaised(b_.display_, s.id);
            // Viewable before it is grabbed on or drawn into.
            XSync(b_.display_, False);
            return s;
        }

        void destroy(Shown& s) {
            if (s.gc != nullptr) XFreeGC(b_.display_, s.gc);
            if (s.id != 0) XDestroyWindow(b_.display_, s.id);
            s = {};
        }

        void put(Shown& s, const MenuPanel& panel) {
            s.drawn = panel.pixels.get();
            s.version = version(panel);
            if (panel.pixels == nullptr) return;
            const Surface& surface = panel.pixels->surface();
            if (surface.isEmpty()) return;
            XImage* image = XCreateImage(b_.display_, visual_, unsigned(depth_), ZPixmap, 0, nullptr,
                                         unsigned(surface.width), unsigned(surface.height), 32, 0);
            if (image == nullptr) return;
            std::vector<char> data(std::size_t(image->bytes_per_line) * unsigned(surface.height));
            image->data = data.data();
            for (std::int32_t y = 0; y < surface.height; ++y)
                for (std::int32_t x = 0; x < surface.width; ++x)
                    XPutPixel(image, x, y, packing_.pixelOf(surface.row32(y)[x]));
            XPutImage(b_.display_, s.id, s.gc, image, 0, 0, 0, 0, unsigned(surface.width), unsigned(surface.height));
            image->data = nullptr;  // the vector frees it
            XDestroyImage(image);
        }

        X11Backend& b_;
        Visual* visual_ = nullptr;
        int depth_ = 0;
        PixelPacking packing_;
        bool usable_ = false;
        bool pointerGrabbed_ = false;
        bool keyboardGrabbed_ = false;
        std::vector<Shown> shown_;
    };

public:
private:
    static X11Window& asX11(const WindowObject& object) {
        return static_cast<X11Window&>(const_cast<WindowObject&>(object));
    }

    // Reads the server's time: a property change on a window of our own comes back
    // stamped with it.
    void synchroniseClock() {
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        clockWindow_ = XCreateWindow(display_, root_, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                     CWEventMask, &attributes);
        const Atom atom = XInternAtom(display_, "ORBITONE_TIME", False);
        XChangeProperty(display_, clockWindow_, atom, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent event;
        XWindowEvent(display_, clockWindow_, PropertyChangeMask, &event);
        serverOffset_ = std::uint32_t(event.xproperty.time) - monotonicMilliseconds();
    }

    // An event's time: the message's time, and the clock's if the server is ahead.
    std::uint32_t eventTime(Time time) {
        const auto ahead = static_cast<std::int32_t>(std::uint32_t(time) - tickCount());
        if (ahead > 0) serverOffset_ += std::uint32_t(ahead);
        return std::uint32_t(time);
    }

    bool isOurs(::Window id) const {
        auto it = byId_.find(id);
        return it != byId_.end() && it->second->ours();
    }

    void giveKeyboardBack() {
        X11Window* holder = std::exchange(keyboardHolder_, nullptr);
        if (holder == nullptr) return;
        ::Window current = 0;
        int revert = 0;
        XGetInputFocus(display_, &current, &revert);
        if (current != holder->id) return;  // the person moved it meanwhile
        trapErrors();
        XSetInputFocus(display_, savedFocus_, savedRevert_, CurrentTime);
        if (trappedError()) XSetInputFocus(display_, PointerRoot, RevertToPointerRoot, CurrentTime);
        XFlush(display_);
    }

    void trapErrors() {
        XSync(display_, False);
        lastErrorCode = 0;
    }
    void beginTrap() override { trapErrors(); }
    bool trappedError() override {
        XSync(display_, False);
        const bool failed = lastErrorCode != 0;
        lastErrorCode = 0;
        return failed;
    }

    bool packingFor(Visual* visual, int depth, PixelPacking& packing) {
        XVisualInfo wanted{};
        wanted.visualid = XVisualIDFromVisual(visual);
        int count = 0;
        XVisualInfo* info = XGetVisualInfo(display_, VisualIDMask, &wanted, &count);
        if (info == nullptr) return false;
        const bool trueColor = info->c_class == TrueColor;
        packing.redMask = info->red_mask;
        packing.greenMask = info->green_mask;
        packing.blueMask = info->blue_mask;
        XFree(info);
        if (!trueColor) return false;
        const unsigned long depthBits = depth >= 32 ? 0xFFFFFFFFul : (1ul << depth) - 1;
        packing.opaqueBits = depthBits & ~(packing.redMask | packing.greenMask | packing.blueMask);
        // Our words are 0x00RRGGBB in the machine's byte order; the server takes them as
        // they are when its format for the depth is 32 bits a pixel in that order too.
        int formats = 0;
        XPixmapFormatValues* list = XListPixmapFormats(display_, &formats);
        int bitsPerPixel = 0;
        for (int i = 0; i < formats; ++i)
            if (list[i].depth == depth) bitsPerPixel = list[i].bits_per_pixel;
        if (list) XFree(list);
        const bool littleEndian = [] {
            const std::uint32_t one = 1;
            std::uint8_t first = 0;
            std::memcpy(&first, &one, 1);
            return first == 1;
        }();
        const int hostOrder = littleEndian ? LSBFirst : MSBFirst;
        packing.direct = bitsPerPixel == 32 && packing.redMask == 0xFF0000 && packing.greenMask == 0xFF00 &&
                         packing.blueMask == 0xFF && packing.opaqueBits == 0 &&
                         ImageByteOrder(display_) == hostOrder;
        return true;
    }

    // Both requests answer, so their status tells of a failure without a sync; our own
    // windows' size is known, which saves one of them.
    bool geometry(const X11Window& window, PixelPoint& origin, PixelSize& size, unsigned& border) {
        if (connectionLost) return false;
        ::Window rootReturn = 0, child = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, depth = 0;
        border = 0;
        if (window.ours()) {
            size = window.size;
        } else {
            if (!XGetGeometry(display_, window.id, &rootReturn, &x, &y, &width, &height, &border, &depth))
                return false;
            size = {std::int32_t(width), std::int32_t(height)};
        }
        if (!XTranslateCoordinates(display_, window.id, root_, 0, 0, &x, &y, &child)) return false;
        origin = {x, y};
        return true;
    }

    bool isTopLevel(::Window id) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        trapErrors();
        const int status = XGetWindowProperty(display_, id, wmState_, 0, 0, False, AnyPropertyType, &type,
                                              &format, &items, &after, &data);
        if (data) XFree(data);
        return !trappedError() && status == Success && type != 0;
    }

    bool parentIsRoot(::Window id) {
        ::Window rootReturn = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        trapErrors();
        const Status ok = XQueryTree(display_, id, &rootReturn, &parent, &children, &count);
        if (children) XFree(children);
        return !trappedError() && ok && parent == root_;
    }

    void readPointerMapping() {
        unsigned char map[32] = {};
        const int count = XGetPointerMapping(display_, map, 32);
        for (int i = 0; i < 3; ++i) pointerMap_[i] = i < count ? map[i] : static_cast<unsigned char>(i + 1);
    }

    ::Cursor cursorFor(Cursor cursor) {
        const auto index = std::size_t(cursor) < kCursorShapes ? std::size_t(cursor) : 1;
        if (cursors_[index] != 0) return cursors_[index];
        if (cursor == Cursor{}) {
            // No cursor: a cursor of one transparent pixel.
            const char blank = 0;
            Pixmap pixmap = XCreateBitmapFromData(display_, root_, &blank, 1, 1);
            XColor black{};
            cursors_[index] = XCreatePixmapCursor(display_, pixmap, pixmap, &black, &black, 0, 0);
            XFreePixmap(display_, pixmap);
        } else {
            cursors_[index] = XCreateFontCursor(display_, fontCursorShape(cursor));
        }
        return cursors_[index];
    }

    X11Window* ours(::Window id) {
        auto it = byId_.find(id);
        return it != byId_.end() && it->second->ours() && it->second->alive() ? it->second : nullptr;
    }

    // After the connection broke: every window of the display is gone.
    void loseEveryWindow() {
        while (!byId_.empty()) {
            X11Window* w = byId_.begin()->second;
            byId_.erase(byId_.begin());
            if (w->ours()) destroyedOutside(*w);
            else markDead(*w);
        }
    }

    void post(X11Window& window, Message message, std::uintptr_t first, std::intptr_t second,
              PixelPoint cursor, std::uint32_t time) {
        postInput({&window, message, first, second, time, cursor});
    }

    void translate(XEvent& event) {
        switch (event.type) {
            case Expose: {
                if (X11Window* w = ours(event.xexpose.window)) {
                    const PixelRect r{event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                                      event.xexpose.y + event.xexpose.height};
                    invalidateRect(w, &r);
                }
                break;
            }
            case ButtonPress: {
                X11Window* w = ours(event.xbutton.window);
                if (w == nullptr) break;
                const XButtonEvent& b = event.xbutton;
                const PixelPoint screen{b.x_root, b.y_root};
                const std::uint32_t time = eventTime(b.time);
                // The event's state is from before the press; the message counts it in.
                std::uint32_t held = heldBits(b.state);
                if (b.button >= Button1 && b.button <= Button3) {
                    const Message message = b.button == Button1   ? Message::LeftButtonDown
                                            : b.button == Button2 ? Message::MiddleButtonDown
                                                                  : Message::RightButtonDown;
                    held |= b.button == Button1 ? kHeldLeft : b.button == Button2 ? kHeldMiddle : kHeldRight;
                    post(*w, message, held, packPoint(b.x, b.y), screen, time);
                } else if (b.button == kButtonWheelAway || b.button == kButtonWheelToward) {
                    const std::int32_t distance = b.button == kButtonWheelAway ? kWheelNotch : -kWheelNotch;
                    post(*w, Message::MouseWheel, packWheel(distance, held), packPoint(screen.x, screen.y), screen,
                         time);
                }
                break;
            }
            case KeyPress:
            case KeyRelease: {
                // Only windows that take keys ask for them, and only while they have the
                // focus do they get any.
                X11Window* w = ours(event.xkey.window);
                if (w == nullptr) break;
                XKeyEvent& key = event.xkey;
                const std::uint32_t time = eventTime(key.time);
                const PixelPoint cursor{key.x_root, key.y_root};
                const std::intptr_t second = packKey(1, heldBits(key.state));
                const std::uint32_t code = keyCodeOf(XLookupKeysym(&key, 0));
                if (event.type == KeyRelease) {
                    post(*w, Message::KeyUp, code, second, cursor, time);
                    break;
                }
                post(*w, Message::KeyDown, code, second, cursor, time);
                for (const char c : typedCharacters(key))
                    post(*w, Message::Character, static_cast<unsigned char>(c), second, cursor, time);
                break;
            }
            case FocusOut: {
                // The keyboard went elsewhere (not to a window inside, and not for a grab).
                X11Window* w = ours(event.xfocus.window);
                if (w == nullptr || event.xfocus.mode != NotifyNormal || event.xfocus.detail == NotifyInferior ||
                    event.xfocus.detail == NotifyPointer)
                    break;
                if (keyboardHolder_ == w) keyboardHolder_ = nullptr;
                if (getFocus() == w) focusTakenAway_ = w;
                break;
            }
            case ConfigureNotify: {
                // A size the host gave our window (our own resizes are known already).
                X11Window* w = ours(event.xconfigure.window);
                if (w == nullptr || event.xconfigure.event != event.xconfigure.window ||
                    event.xconfigure.serial < w->resizeSerial)
                    break;
                const PixelSize size{event.xconfigure.width, event.xconfigure.height};
                if (size == w->size) break;
                w->size = size;
                w->resizeClientBitmap(size);
                invalidateRect(w, nullptr);
                break;
            }
            case ReparentNotify: {
                // The host moved our window into another of its windows.
                X11Window* w = ours(event.xreparent.window);
                if (w == nullptr || event.xreparent.event != event.xreparent.window) break;
                w->parent = event.xreparent.parent == root_ ? nullptr : windowForNativeHandle(event.xreparent.parent);
                break;
            }
            case ClientMessage: {
                const XClientMessageEvent& message = event.xclient;
                if (message.message_type == wmProtocols_ && message.format == 32 &&
                    Atom(message.data.l[0]) == wmDeleteWindow_) {
                    if (X11Window* w = ours(message.window))
                        post(*w, Message::Close, 0, 0, pollInput().cursor, eventTime(Time(message.data.l[1])));
                    break;
                }
                drops_->clientMessage(message);
                break;
            }
            case DestroyNotify: {
                drops_->windowDestroyed(event.xdestroywindow.window);
                auto it = byId_.find(event.xdestroywindow.window);
                if (it == byId_.end() || !it->second->alive()) break;
                X11Window* w = it->second;
                byId_.erase(it);  // the id may now be given to another window
                if (w->ours()) destroyedOutside(*w);
                else markDead(*w);
                break;
            }
            case MappingNotify:
                if (event.xmapping.request == MappingPointer) readPointerMapping();
                else XRefreshKeyboardMapping(&event.xmapping);
                break;
            default:
                break;
        }
    }

    // The top-level window around ours (the one below the root).
    ::Window topLevelOf(::Window id) {
        for (::Window w = id;;) {
            ::Window rootReturn = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            trapErrors();
            const Status ok = XQueryTree(display_, w, &rootReturn, &parent, &children, &count);
            if (children) XFree(children);
            if (trappedError() || !ok || parent == 0 || parent == root_) return w;
            w = parent;
        }
    }

    // The deepest live window of ours that holds the screen point, or null.
    WindowObject* ourWindowAt(PixelPoint point) {
        WindowObject* best = nullptr;
        int bestDepth = -1;
        for (auto& [id, window] : byId_) {
            if (!window->ours() || !window->alive()) continue;
            PixelPoint origin;
            PixelSize size;
            unsigned border = 0;
            if (!geometry(*window, origin, size, border)) continue;
            if (point.x < origin.x || point.y < origin.y || point.x >= origin.x + size.width ||
                point.y >= origin.y + size.height)
                continue;
            int depth = 0;
            for (WindowObject* w = window->parent; w != nullptr; w = w->parent) ++depth;
            if (depth > bestDepth) {
                best = window;
                bestDepth = depth;
            }
        }
        return best;
    }

    Display* display_;
    Atom wmProtocols_ = 0;
    Atom wmDeleteWindow_ = 0;
    std::unique_ptr<XdndTarget> drops_;
    int screen_ = 0;
    ::Window root_ = 0;
    Atom wmState_ = 0;
    unsigned char pointerMap_[3] = {1, 2, 3};
    ::Window clockWindow_ = 0;
    std::uint32_t serverOffset_ = 0;  // the server's time minus the monotonic clock
    X11Window* keyboardHolder_ = nullptr;  // ours, given the keyboard by focusChanged
    ::Window savedFocus_ = PointerRoot;    // where the keyboard was before
    int savedRevert_ = RevertToPointerRoot;
    X11Window* focusTakenAway_ = nullptr;
    ::Cursor cursors_[kCursorShapes] = {};
    std::unordered_map<::Window, X11Window*> byId_;  // live windows (ours and proxies)
};

}  // namespace

std::unique_ptr<WindowBackend> makeX11Backend() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    ourDisplay = display;
    connectionLost = false;
    previousErrorHandler = XSetErrorHandler(&onXError);
    previousIOErrorHandler = XSetIOErrorHandler(&onXIOError);
    XSetIOErrorExitHandler(display, &onConnectionLost, nullptr);
    return std::make_unique<X11Backend>(display);
}

}  // namespace orbitone::platform::detail
