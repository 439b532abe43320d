// The window services on a real X server: our window inside a host's top-level window,
// exposure, button presses and wheel notches made with XTEST (xdotool), polling, painting
// read back from the server, and the host destroying its window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "windowing.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace pf = orbitone::platform;

// Registered in SetUp and unregistered in TearDown, so each test starts with the name free; the
// connection test registers and unregisters it itself.
constexpr char kClassName[] = "X11TestWindow";

// A function-local static, so the window procedure and every test share one log; SetUp clears it,
// and tests clear it again to look only at messages after a given point.
std::vector<pf::MessageRecord>& seen() {
    static std::vector<pf::MessageRecord> log;
    return log;
}

// Window procedure of the test class: on Paint it fills the client area with one solid colour and
// answers 0; other messages go to the default procedure. Every message is logged after it is
// handled, so a Paint record means the painting has already finished.
std::intptr_t recording(pf::Window* window, pf::Message message, std::uintptr_t first, std::intptr_t second) {
    if (message == pf::Message::Paint) {
        pf::PaintRecord paint;
        if (pf::beginPaint(window, paint)) {
            // The rectangle 0,0 to 1000,1000 covers every client size these tests use (120 by 80,
            // 150 by 90, 200 by 100); the colour 200,40,10 is what the exposure test reads back as
            // 0xC8280A.
            auto brush = pf::Brush::create({pf::BrushStyle::Solid, pf::makePlatformColor(200, 40, 10)});
            paint.dc->fillRect({0, 0, 1000, 1000}, *brush);
            pf::endPaint(window, paint);
        }
    }
    // The record keeps the window, the message and both parameters; the two remaining fields are
    // left zero and empty.
    seen().push_back({window, message, first, second, 0, {}});
    // Paint was handled above and answers 0; every other message gets the default procedure's
    // answer.
    return message == pf::Message::Paint ? 0 : pf::defaultWindowProcedure(window, message, first, second);
}

// Runs message-loop passes until the condition holds; the time limit only keeps a broken
// run from hanging.
template <typename Condition>
bool eventually(Condition condition) {
    // 2500 passes with a 2 ms sleep each allow roughly five seconds. Dispatching comes before the
    // check, so messages already queued count on the first pass.
    for (int pass = 0; pass < 2500; ++pass) {
        pf::dispatchPendingMessages();
        if (condition()) return true;
        pf::sleepMilliseconds(2);
    }
    return false;
}

// Scans the whole log, so this is true if the message came at any time since the last clear.
bool sawMessage(pf::Message message) {
    for (const auto& m : seen())
        if (m.message == message) return true;
    return false;
}

// Searches from the end, so the newest record of the message is returned. The pointer points into
// the log's vector and stays valid only until the next push_back or clear.
const pf::MessageRecord* lastOf(pf::Message message) {
    for (auto it = seen().rbegin(); it != seen().rend(); ++it)
        if (it->message == message) return &*it;
    return nullptr;
}

// Runs xdotool through the shell, so arguments with spaces or quotes must be quoted for the shell,
// as the type command does. A non-zero exit fails the test, but ASSERT returns only from this
// helper and not from its caller.
void xdotool(const std::string& arguments) {
    ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

// The host: a top-level window of another connection, as a host program would have.
class X11Windowing : public ::testing::Test {
protected:
    // Opens a second connection as the host, then makes and maps a 400 by 300 top-level window at
    // 40,30. It waits for MapNotify before wrapping the window, so the window is mapped when
    // windowFromHandle and createWindow look at it.
    void SetUp() override {
        hostDisplay = XOpenDisplay(nullptr);
        ASSERT_NE(hostDisplay, nullptr) << "no X display";
        const int screen = DefaultScreen(hostDisplay);
        hostWindow = XCreateSimpleWindow(hostDisplay, RootWindow(hostDisplay, screen), 40, 30, 400, 300, 0,
                                         BlackPixel(hostDisplay, screen), WhitePixel(hostDisplay, screen));
        // The class string of this hint is what getClassName reports for the host window in the
        // first test.
        XClassHint hint{const_cast<char*>("host"), const_cast<char*>("OrbitoneTestHost")};
        XSetClassHint(hostDisplay, hostWindow, &hint);
        // StructureNotifyMask is what delivers the MapNotify waited for below; X11Keys later
        // replaces the mask to add key presses.
        XSelectInput(hostDisplay, hostWindow, StructureNotifyMask);
        XMapWindow(hostDisplay, hostWindow);
        // Blocks until the server confirms the map; any other event that arrives first is
        // discarded.
        for (XEvent e;;) {
            XNextEvent(hostDisplay, &e);
            if (e.type == MapNotify) break;
        }
        // Cleared before our window exists, so the log holds only this test's messages.
        seen().clear();
        ASSERT_TRUE(pf::registerWindowClass({kClassName, &recording, pf::Cursor::Arrow, pf::kClassGlobal}));
        // Wraps the host's native window id as a platform window, which becomes the parent of our
        // child window.
        host = pf::windowFromHandle(reinterpret_cast<void*>(hostWindow));
        ASSERT_NE(host, nullptr);
        // A visible child of 120 by 80 at 10,20 inside the host window; the geometry checks in the
        // first test are derived from these numbers.
        window = pf::createWindow({kClassName, "Window", pf::kStyleChild | pf::kStyleVisible, {10, 20}, {120, 80}, host});
        ASSERT_NE(window, nullptr);
    }

    // Our window goes first, then the class, then the host's window and connection. Tests that
    // destroy something themselves set window to null or hostWindow to 0, so TearDown does not
    // destroy it twice.
    void TearDown() override {
        if (window) pf::destroyWindow(window);
        EXPECT_TRUE(pf::unregisterWindowClass(kClassName));
        if (hostDisplay) {
            if (hostWindow) XDestroyWindow(hostDisplay, hostWindow);
            XCloseDisplay(hostDisplay);
        }
    }

    // A null target maps to the screen. With the window at 50,50 on screen, as the first test
    // checks, the client point 30,25 becomes 80,75.
    pf::PixelPoint clientOnScreen(pf::PixelPoint p) {
        pf::PixelPoint points[] = {p};
        EXPECT_TRUE(pf::mapWindowPoints(window, nullptr, points));
        return points[0];
    }

    // The host's own connection. It is separate from the platform layer's connection: the
    // connection test shows that looking up a host window opens one more descriptor.
    Display* hostDisplay = nullptr;
    ::Window hostWindow = 0;
    // Platform wrapper for hostWindow, made by windowFromHandle; TearDown does not destroy it
    // through the platform layer.
    pf::Window* host = nullptr;
    // Our child window; TearDown destroys it unless a test already did and set this to null.
    pf::Window* window = nullptr;
};

TEST_F(X11Windowing, OurWindowIsARealChildOfTheHostWindow) {
    // The native handle is the X window id. X window ids are server-wide, so the host's connection
    // can query the window directly.
    const auto id = static_cast<::Window>(pf::nativeHandleOf(window));
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // Asks the server rather than the platform layer's bookkeeping. The children array is
    // allocated by Xlib and must be freed with XFree.
    ASSERT_TRUE(XQueryTree(hostDisplay, id, &root, &parent, &children, &count));
    if (children) XFree(children);
    EXPECT_EQ(parent, hostWindow);
    EXPECT_EQ(pf::getParent(window), host);
    EXPECT_EQ(pf::getParent(host), nullptr);  // a top-level window
    EXPECT_EQ(pf::windowFromHandle(reinterpret_cast<void*>(id)), window);
    EXPECT_EQ(pf::getClassName(host), "OrbitoneTestHost");
    EXPECT_EQ(pf::getClassName(window), kClassName);
    // The host wrapper reports a caption and no child style, as a top-level window would.
    EXPECT_TRUE(pf::getWindowStyle(host) & pf::kStyleCaption);
    EXPECT_FALSE(pf::getWindowStyle(host) & pf::kStyleChild);

    pf::PixelRect r;
    ASSERT_TRUE(pf::getWindowRect(window, r));
    // Window rects are in screen coordinates: host origin 40,30 plus child offset 10,20 gives
    // 50,50, and adding 120 by 80 gives 170,130.
    EXPECT_EQ(r, (pf::PixelRect{50, 50, 170, 130}));
    ASSERT_TRUE(pf::getWindowRect(host, r));
    // 40,30 plus 400 by 300 gives 440,330; the host window was created with a border width of 0.
    EXPECT_EQ(r, (pf::PixelRect{40, 30, 440, 330}));
    pf::PixelPoint points[] = {{0, 0}};
    ASSERT_TRUE(pf::mapWindowPoints(window, host, points));
    // Mapping our origin into the host's coordinates gives back the child offset, 10,20.
    EXPECT_EQ(points[0], (pf::PixelPoint{10, 20}));

    ASSERT_TRUE(pf::setWindowSize(window, {150, 90}));
    XWindowAttributes attributes{};
    // Flushes the host connection and waits for the server before reading the attributes from it.
    XSync(hostDisplay, False);
    ASSERT_TRUE(XGetWindowAttributes(hostDisplay, id, &attributes));
    EXPECT_EQ(attributes.width, 150);
    EXPECT_EQ(attributes.height, 90);
    // The client rect starts at 0,0 and takes its size from the new window size.
    ASSERT_TRUE(pf::getClientRect(window, r));
    EXPECT_EQ(r, (pf::PixelRect{0, 0, 150, 90}));
    // setCursor returns the cursor set before it: Arrow at first, so setting Arrow back returns
    // Wait.
    EXPECT_EQ(pf::setCursor(pf::Cursor::Wait), pf::Cursor::Arrow);
    EXPECT_EQ(pf::setCursor(pf::Cursor::Arrow), pf::Cursor::Wait);
}

TEST_F(X11Windowing, ExposureIsPaintedAndThePixelsReachTheServer) {
    // The log entry is written after endPaint, so once Paint is seen the pixels have been drawn.
    ASSERT_TRUE(eventually([] { return sawMessage(pf::Message::Paint); }));
    const auto id = static_cast<::Window>(pf::nativeHandleOf(window));
    XSync(hostDisplay, False);
    // Reads the full 120 by 80 area our window was created with, straight from the server.
    XImage* image = XGetImage(hostDisplay, id, 0, 0, 120, 80, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    // Checks two opposite corners. The mask keeps the low 24 bits, and the colour 200,40,10 gives
    // the bytes 0xC8, 0x28 and 0x0A.
    EXPECT_EQ(XGetPixel(image, 0, 0) & 0xFFFFFF, 0xC8280Au);
    EXPECT_EQ(XGetPixel(image, 119, 79) & 0xFFFFFF, 0xC8280Au);
    XDestroyImage(image);
}

TEST_F(X11Windowing, PressesAndWheelNotchesBecomeMessagesAndPollingSeesThePointer) {
    ASSERT_TRUE(eventually([] { return sawMessage(pf::Message::Paint); }));
    // The client point 30,25 in screen coordinates; the pointer is moved there through XTEST so
    // the press lands inside our window.
    const pf::PixelPoint target = clientOnScreen({30, 25});
    xdotool("mousemove " + std::to_string(target.x) + " " + std::to_string(target.y));
    // getCursorPosition reports the server's pointer, so waiting for a match confirms the move
    // arrived before any button is pressed.
    ASSERT_TRUE(eventually([&] { return pf::getCursorPosition() == target; }));
    EXPECT_FALSE(pf::isKeyDown(pf::InputKey::LeftButton));

    xdotool("mousedown 1");
    // The polled button state and the queued message arrive by different paths, so each is waited
    // for on its own.
    ASSERT_TRUE(eventually([] { return pf::isKeyDown(pf::InputKey::LeftButton); }));
    ASSERT_TRUE(eventually([] { return sawMessage(pf::Message::LeftButtonDown); }));
    const pf::MessageRecord* press = lastOf(pf::Message::LeftButtonDown);
    EXPECT_EQ(press->window, window);
    // The first parameter carries the held-button flags, here only the left button.
    EXPECT_EQ(press->first, pf::kHeldLeft);
    // The second parameter packs the client position: low word x = 30, high word y = 25.
    EXPECT_EQ(pf::lowWord(std::uintptr_t(press->second)), 30);
    EXPECT_EQ(pf::highWord(std::uintptr_t(press->second)), 25);
    xdotool("mouseup 1");
    // The release must be seen before the next clicks, so their messages do not come while the
    // left button is still held.
    ASSERT_TRUE(eventually([] { return !pf::isKeyDown(pf::InputKey::LeftButton); }));

    // A click presses and releases the button; X buttons 3 and 2 are the right and middle buttons.
    xdotool("click 3");
    ASSERT_TRUE(eventually([] { return sawMessage(pf::Message::RightButtonDown); }));
    xdotool("click 2");
    ASSERT_TRUE(eventually([] { return sawMessage(pf::Message::MiddleButtonDown); }));

    // X button 5 is one wheel notch downward, reported as -120 in the signed high word of the
    // first parameter.
    xdotool("click 5");
    ASSERT_TRUE(eventually([] { return sawMessage(pf::Message::MouseWheel); }));
    const pf::MessageRecord* wheel = lastOf(pf::Message::MouseWheel);
    EXPECT_EQ(pf::signedHighWord(wheel->first), -120);
    // Unlike the button press, the wheel message carries screen coordinates, so it equals target;
    // signed words keep negative screen positions correct.
    EXPECT_EQ(pf::signedLowWord(std::uintptr_t(wheel->second)), target.x);
    EXPECT_EQ(pf::signedHighWord(std::uintptr_t(wheel->second)), target.y);
    // Cleared so that lastOf below cannot return the earlier downward notch.
    seen().clear();
    // X button 4 is one notch upward, reported as +120.
    xdotool("click 4");
    ASSERT_TRUE(eventually([] { return sawMessage(pf::Message::MouseWheel); }));
    EXPECT_EQ(pf::signedHighWord(lastOf(pf::Message::MouseWheel)->first), 120);
}

TEST_F(X11Windowing, TheHostDestroyingItsWindowDestroysOurs) {
    // The host connection destroys its window; XSync makes sure the server has done it before
    // polling starts.
    XDestroyWindow(hostDisplay, hostWindow);
    XSync(hostDisplay, False);
    // Zeroed so TearDown does not destroy the window again.
    hostWindow = 0;
    // Destroying a window destroys its subwindows on the server, so our window gets Destroy
    // without anyone calling destroyWindow.
    ASSERT_TRUE(eventually([] { return sawMessage(pf::Message::Destroy); }));
    // Both wrappers now report no window, although our handle still exists.
    EXPECT_FALSE(pf::isWindow(window));
    EXPECT_FALSE(pf::isWindow(host));
    pf::PixelRect r;
    EXPECT_FALSE(pf::getWindowRect(window, r));
    // Even with its window gone, destroyWindow succeeds on the handle and frees it; window is then
    // nulled so TearDown does not touch it.
    EXPECT_TRUE(pf::destroyWindow(window));  // releases the handle
    window = nullptr;
}

// ---------------------------------------------------------------------------------
// Keys and the edit window

// The host's window takes keys, as a host program's does.
class X11Keys : public X11Windowing {
protected:
    // Runs the base SetUp, then lets the host window take key presses. The pointer is then parked
    // over our window at client 60,40, so keys are typed while the pointer is over our window.
    void SetUp() override {
        X11Windowing::SetUp();
        // Replaces the mask set by the base SetUp: structure events stay and key presses are
        // added.
        XSelectInput(hostDisplay, hostWindow, StructureNotifyMask | KeyPressMask);
        // Makes the server apply the new mask before any key is typed.
        XSync(hostDisplay, False);
        ASSERT_TRUE(eventually([] { return sawMessage(pf::Message::Paint); }));
        const pf::PixelPoint over = clientOnScreen({60, 40});
        xdotool("mousemove " + std::to_string(over.x) + " " + std::to_string(over.y));
        ASSERT_TRUE(eventually([&] { return pf::getCursorPosition() == over; }));
    }
    // The edit window is destroyed before the base TearDown destroys its parent; tests that
    // destroy it through the parent null this member.
    void TearDown() override {
        if (edit) pf::destroyWindow(edit);
        X11Windowing::TearDown();
    }

    // The keys the host's window received since the last call, as keysym names.
    std::vector<std::string> hostKeys() {
        // Dispatches our queue first, then syncs, so key events already sent are in the host's
        // queue. XCheckTypedWindowEvent removes only the host window's KeyPress events, so each
        // key is returned once. XLookupKeysym with index 0 gives the unshifted keysym name.
        std::vector<std::string> keys;
        pf::dispatchPendingMessages();
        XSync(hostDisplay, False);
        for (XEvent e; XCheckTypedWindowEvent(hostDisplay, hostWindow, KeyPress, &e);)
            keys.push_back(XKeysymToString(XLookupKeysym(&e.xkey, 0)));
        return keys;
    }
    // Waits until the host's window received a key.
    std::vector<std::string> awaitHostKeys() {
        std::vector<std::string> keys;
        // Gathers keys over passes and stops at the first pass that found any. The result of
        // eventually is ignored, so an empty vector means no key arrived within the time limit.
        eventually([&] {
            auto more = hostKeys();
            keys.insert(keys.end(), more.begin(), more.end());
            return !keys.empty();
        });
        return keys;
    }
    std::string editText() {
        char buffer[256] = {};
        // GetText takes the buffer size and the buffer's address. The buffer is zero-filled, so
        // the string is terminated even if nothing is copied into it.
        pf::sendMessage(edit, pf::Message::GetText, sizeof buffer, std::intptr_t(buffer));
        return buffer;
    }
    ::Window keyboardFocus() {
        ::Window focus = 0;
        int revert = 0;
        // Reads the keyboard focus from the server through the host connection; revert is not
        // used.
        XGetInputFocus(hostDisplay, &focus, &revert);
        return focus;
    }
    void makeEdit() {
        // A 100 by 22 edit window at 5,5 inside our window.
        edit = pf::createWindow({pf::kEditClassName, "", pf::kStyleChild | pf::kStyleVisible |
                                 pf::kStyleEditAutoHorizontalScroll, {5, 5}, {100, 22}, window});
        ASSERT_NE(edit, nullptr);
        // getUpdateRect returning false means no area is waiting to be painted, which is taken
        // here as the first paint having happened.
        ASSERT_TRUE(eventually([&] { return !pf::getUpdateRect(edit, nullptr); }));  // painted once
    }

    pf::Window* edit = nullptr;
};

TEST_F(X11Keys, KeysTypedOverOurWindowGoOnToTheHostsWindow) {
    // Cleared so any KeyDown in the log can only come from the keys typed here.
    seen().clear();
    xdotool("key x Return");
    EXPECT_EQ(awaitHostKeys(), (std::vector<std::string>{"x", "Return"}));
    // Our window gets no KeyDown; the keys went on to the host window.
    EXPECT_FALSE(sawMessage(pf::Message::KeyDown));
}

TEST_F(X11Keys, AnEditWindowTakesTheKeyboardTypesWithShiftAndTheLayoutAndGivesItBack) {
    makeEdit();
    // Saved so the test can check that releasing the focus puts the keyboard back here.
    const ::Window before = keyboardFocus();
    pf::setFocus(edit);
    // setFocus moves the server's keyboard focus to the edit's X window.
    EXPECT_EQ(keyboardFocus(), static_cast<::Window>(pf::nativeHandleOf(edit)));
    // The pointer stays over our other window: the keys go to the edit window all the same.
    xdotool("type --delay 20 'Ab 1!'");
    // After 'Ab 1!', BackSpace removes '!', the two Lefts put the caret before the space, and
    // Delete removes the space, leaving Ab1. The 'A' and '!' need Shift.
    xdotool("key BackSpace Left Left Delete");
    EXPECT_TRUE(eventually([&] { return editText() == "Ab1"; })) << editText();
    // The host window got none of these keys while the edit held the focus.
    EXPECT_TRUE(hostKeys().empty());

    pf::setFocus(nullptr);
    // Releasing the focus gives the keyboard back to the window that had it before.
    EXPECT_EQ(keyboardFocus(), before);
    xdotool("key y");
    // Now y reaches the host, and the edit text does not change.
    EXPECT_EQ(awaitHostKeys(), std::vector<std::string>{"y"});
    EXPECT_EQ(editText(), "Ab1");
}

TEST_F(X11Keys, EscapeOrTheKeyboardGoingElsewhereEndsTheFocus) {
    makeEdit();
    pf::setFocus(edit);
    // Escape in the edit window ends the focus, and the server's focus leaves the edit.
    xdotool("key Escape");
    EXPECT_TRUE(eventually([] { return pf::getFocus() == nullptr; }));
    EXPECT_NE(keyboardFocus(), static_cast<::Window>(pf::nativeHandleOf(edit)));

    // The person (or a window manager) gives the keyboard to the host's window: the edit
    // window loses the focus, and the keyboard stays where it was put.
    pf::setFocus(edit);
    ASSERT_EQ(keyboardFocus(), static_cast<::Window>(pf::nativeHandleOf(edit)));
    // The host connection moves the keyboard itself. The platform layer sees this and drops its
    // focus without taking the keyboard back.
    XSetInputFocus(hostDisplay, hostWindow, RevertToParent, CurrentTime);
    XSync(hostDisplay, False);
    EXPECT_TRUE(eventually([] { return pf::getFocus() == nullptr; }));
    EXPECT_EQ(keyboardFocus(), hostWindow);
}

TEST_F(X11Keys, DestroyingTheEditWindowWithTheFocusGivesTheKeyboardBack) {
    makeEdit();
    const ::Window before = keyboardFocus();
    pf::setFocus(edit);
    // Destroying the parent takes the focused edit with it. The focus is cleared, and the keyboard
    // goes back to the window that had it before.
    ASSERT_TRUE(pf::destroyWindow(window));  // the edit window's parent
    // Both handles are nulled so TearDown destroys neither again.
    window = nullptr;
    edit = nullptr;
    EXPECT_EQ(pf::getFocus(), nullptr);
    EXPECT_EQ(keyboardFocus(), before);
}

// ---------------------------------------------------------------------------------
// What the host does to our window, and the server's clock

TEST_F(X11Windowing, TheHostResizingMovingAndReparentingOurWindowIsSeen) {
    ASSERT_TRUE(eventually([] { return sawMessage(pf::Message::Paint); }));
    const auto id = static_cast<::Window>(pf::nativeHandleOf(window));
    seen().clear();
    // From the host's connection: offset 30,40 inside the host and size 200 by 100.
    XMoveResizeWindow(hostDisplay, id, 30, 40, 200, 100);
    XSync(hostDisplay, False);
    pf::PixelRect r;
    // The platform layer learns the new size from the server's events, so the wait keeps
    // dispatching until the client rect matches.
    EXPECT_TRUE(eventually([&] { return pf::getClientRect(window, r) && r == pf::PixelRect{0, 0, 200, 100}; }));
    // The backing bitmap used for painting is resized along with the client area.
    ASSERT_NE(window->clientBitmap(), nullptr);
    EXPECT_EQ(window->clientBitmap()->width(), 200);
    EXPECT_EQ(window->clientBitmap()->height(), 100);
    ASSERT_TRUE(pf::getWindowRect(window, r));
    // Host origin 40,30 plus 30,40 gives 70,70, and adding 200 by 100 gives 270,170.
    EXPECT_EQ(r, (pf::PixelRect{70, 70, 270, 170}));
    // The new area is painted.
    EXPECT_TRUE(eventually([] { return sawMessage(pf::Message::Paint); }));
    // A size we set ourselves afterwards holds.
    ASSERT_TRUE(pf::setWindowSize(window, {120, 80}));
    // Twenty passes give any events still queued from the host's resize a chance to arrive; the
    // size set by us must still hold afterwards.
    for (int pass = 0; pass < 20; ++pass) pf::dispatchPendingMessages();
    ASSERT_TRUE(pf::getClientRect(window, r));
    EXPECT_EQ(r, (pf::PixelRect{0, 0, 120, 80}));

    const int screen = DefaultScreen(hostDisplay);
    // A second top-level window at 500,300 with size 300 by 200.
    const ::Window other = XCreateSimpleWindow(hostDisplay, RootWindow(hostDisplay, screen), 500, 300, 300, 200, 0,
                                               BlackPixel(hostDisplay, screen), WhitePixel(hostDisplay, screen));
    XMapWindow(hostDisplay, other);
    // Places our window at 5,6 inside the new window, done from the host's connection since window
    // ids are server-wide.
    XReparentWindow(hostDisplay, id, other, 5, 6);
    XSync(hostDisplay, False);
    // Wraps the new parent so getParent can be compared against it.
    pf::Window* otherHost = pf::windowFromHandle(reinterpret_cast<void*>(other));
    ASSERT_NE(otherHost, nullptr);
    EXPECT_TRUE(eventually([&] { return pf::getParent(window) == otherHost; }));
    ASSERT_TRUE(pf::getWindowRect(window, r));
    // 500 + 5 = 505 and 300 + 6 = 306; with the 120 by 80 size set above, the far corner is
    // 625,386.
    EXPECT_EQ(r, (pf::PixelRect{505, 306, 625, 386}));
    // The host's old window going no longer takes ours with it.
    XDestroyWindow(hostDisplay, hostWindow);
    hostWindow = 0;
    XSync(hostDisplay, False);
    // The old host's wrapper goes away, but our window now lives under the other window and stays.
    EXPECT_TRUE(eventually([&] { return !pf::isWindow(host); }));
    EXPECT_TRUE(pf::isWindow(window));
    XDestroyWindow(hostDisplay, other);
    XSync(hostDisplay, False);
    // Destroying the new parent does take our window with it.
    EXPECT_TRUE(eventually([&] { return !pf::isWindow(window); }));
    // The handle is still freed by destroyWindow, and window is nulled for TearDown.
    EXPECT_TRUE(pf::destroyWindow(window));
    window = nullptr;
}

TEST_F(X11Windowing, MessageTimesAreTheServersEventTimes) {
    ASSERT_TRUE(eventually([] { return sawMessage(pf::Message::Paint); }));
    const pf::PixelPoint target = clientOnScreen({30, 25});
    // One xdotool call moves and clicks. clicked is read after xdotool returns, so the click's
    // server time should not be later than it.
    xdotool("mousemove " + std::to_string(target.x) + " " + std::to_string(target.y) + " click 1");
    const std::uint32_t clicked = pf::tickCount();
    // The message is taken in late, as from a busy host: its time is still the click's.
    pf::sleepMilliseconds(300);
    pf::MessageRecord m;
    bool found = false;
    // Takes only LeftButtonDown for our window out of the queue; it polls up to 2500 times without
    // sleeping.
    for (int pass = 0; pass < 2500 && !found; ++pass)
        found = pf::peekMessage(m, window, pf::MessageRange::only(pf::Message::LeftButtonDown), pf::PeekMode::Remove);
    ASSERT_TRUE(found);
    // messageTime reports the time of the message just taken.
    EXPECT_EQ(pf::messageTime(), m.time);
    const std::uint32_t now = pf::tickCount();
    // The 300 ms sleep lies between the click and now. Casting the difference to int32 keeps a
    // wrap of the 32-bit tick count from giving a huge value.
    EXPECT_GE(std::int32_t(now - m.time), 300);
    EXPECT_LE(std::int32_t(m.time - clicked), 0);  // the click came before xdotool returned
    // The click may precede clicked by at most five seconds.
    EXPECT_GE(std::int32_t(m.time - clicked), -5000);
}

// The X error handler in effect, left as it is.
XErrorHandler currentErrorHandler() {
    // Xlib has no getter for the handler, so it is read by installing null and putting the
    // returned handler straight back.
    const XErrorHandler current = XSetErrorHandler(nullptr);
    XSetErrorHandler(current);
    return current;
}
// Same read-and-restore for the I/O error handler.
XIOErrorHandler currentIOErrorHandler() {
    const XIOErrorHandler current = XSetIOErrorHandler(nullptr);
    XSetIOErrorHandler(current);
    return current;
}

// The process's open file descriptors: a display connection is one of them.
int openDescriptors() {
    // directory_iterator skips . and .. but counts its own open descriptor; every count includes
    // it, so differences between counts stay exact.
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// Does nothing; only its address matters, for comparing with the installed handler.
int customHandler(Display*, XErrorEvent*) { return 0; }

// A host that opens and closes editors over and over: each time the last window of ours
// goes, the connection closes and the handlers are back as they were, so nothing is left
// of us when the host unloads the library; the next window opens a connection afresh.
TEST(X11Connection, ClosesWithTheLastWindowOfOursAndPutsTheErrorHandlersBack) {
    // The host's own connection and top-level window, made before any platform window exists.
    Display* hostDisplay = XOpenDisplay(nullptr);
    ASSERT_NE(hostDisplay, nullptr) << "no X display";
    const ::Window top = XCreateSimpleWindow(hostDisplay, DefaultRootWindow(hostDisplay), 0, 0, 300, 200, 0, 0, 0);
    XMapWindow(hostDisplay, top);
    XSync(hostDisplay, False);
    ASSERT_TRUE(pf::registerWindowClass({kClassName, &recording, pf::Cursor::Arrow, pf::kClassGlobal}));
    // The baselines are taken after registering the class and before any wrapper exists; the first
    // round expects exactly one more descriptor once a host is looked up.
    const XErrorHandler hostHandler = currentErrorHandler();
    const XIOErrorHandler hostIOHandler = currentIOErrorHandler();
    const int descriptors = openDescriptors();

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Looking up the host window opens our connection: one more descriptor, and an error
        // handler other than the host's.
        pf::Window* host = pf::windowFromHandle(reinterpret_cast<void*>(top));
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(openDescriptors(), descriptors + 1);
        EXPECT_NE(currentErrorHandler(), hostHandler);
        pf::Window* outer = pf::createWindow({kClassName, "", pf::kStyleChild | pf::kStyleVisible, {}, {60, 40}, host});
        ASSERT_NE(outer, nullptr);
        pf::Window* inner = pf::createWindow({kClassName, "", pf::kStyleChild | pf::kStyleVisible, {}, {20, 20}, outer});
        ASSERT_NE(inner, nullptr);
        // One pass so the two new windows' pending messages are handled before the destroy.
        pf::dispatchPendingMessages();
        // The inner window dies with the outer one but stays its owner's to release: the
        // connection stays until then.
        EXPECT_TRUE(pf::destroyWindow(outer));
        // The inner X window went with the outer one, but its handle stays until destroyWindow,
        // and the connection stays with it.
        EXPECT_FALSE(pf::isWindow(inner));
        EXPECT_EQ(openDescriptors(), descriptors + 1);
        EXPECT_TRUE(pf::destroyWindow(inner));
        // Releasing the last handle closes the connection and puts both of the host's handlers
        // back.
        EXPECT_EQ(openDescriptors(), descriptors);
        EXPECT_EQ(currentErrorHandler(), hostHandler);
        EXPECT_EQ(currentIOErrorHandler(), hostIOHandler);
    }

    // A host window looked up without a window of ours made in it.
    ASSERT_NE(pf::windowFromHandle(reinterpret_cast<void*>(top)), nullptr);
    // A lookup alone opens the connection; closeUnusedDisplay closes it because no window of ours
    // uses it.
    EXPECT_EQ(openDescriptors(), descriptors + 1);
    pf::closeUnusedDisplay();
    EXPECT_EQ(openDescriptors(), descriptors);

    // A handler the host installed after ours stays when ours go.
    ASSERT_NE(pf::windowFromHandle(reinterpret_cast<void*>(top)), nullptr);
    // Installed after ours, so closing must leave it in place instead of restoring the earlier
    // handler.
    XSetErrorHandler(&customHandler);
    pf::closeUnusedDisplay();
    EXPECT_EQ(currentErrorHandler(), &customHandler);
    // The test puts the host's handler back itself.
    XSetErrorHandler(hostHandler);

    EXPECT_TRUE(pf::unregisterWindowClass(kClassName));
    XDestroyWindow(hostDisplay, top);
    XCloseDisplay(hostDisplay);
}

TEST_F(X11Windowing, HandlesThatNameNoWindowAreRefused) {
    // An id that names no window gives no wrapper, and createWindow with that null parent fails.
    EXPECT_EQ(pf::windowFromHandle(reinterpret_cast<void*>(std::uintptr_t(0x1FFFFF00))), nullptr);
    EXPECT_EQ(pf::createWindow({kClassName, "", pf::kStyleChild, {}, {5, 5},
                                pf::windowFromHandle(reinterpret_cast<void*>(std::uintptr_t(0x1FFFFF00)))}),
              nullptr);
}

}  // namespace
