// The UI binary as an LV2 host loads it (dlopen, its descriptor), in a real X window under
// the virtual X server: the panel appears inside the host's window looking as `zylhost
// snapshot` shows the editor, port events change what it shows, a drag made with XTEST
// input (xdotool) becomes port writes inside ui:touch, and cleanup leaves no window, no
// display connection and no error handler of the library behind.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <lv2/ui/ui.h>

#include "run_process.h"
#include "x11_test_host.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace orbitone::testing;

// The plug-in URI the UI is instantiated for.
constexpr char kPluginUri[] = "urn:tarvane:orbitone";
constexpr int kPanelWidth = 352;
constexpr int kPanelHeight = 262;
// The host's window and where the panel's lands on the screen (no window manager).
constexpr int kHostX = 30, kHostY = 20;
// Panel coordinates: the oscillator's LFO amount knob (port 2) and its value box.
constexpr int kKnobLeft = 19, kKnobTop = 49, kKnobRight = 61, kKnobBottom = 91;
constexpr int kBoxLeft = 22, kBoxTop = 35, kBoxRight = 60, kBoxBottom = 46;

// Setting a null handler returns the current one and installs the default, so the current one is
// put straight back.
XErrorHandler currentErrorHandler() {
    const XErrorHandler current = XSetErrorHandler(nullptr);
    XSetErrorHandler(current);
    return current;
}

int openDescriptors() {
    int count = 0;
    // Counts entries in /proc/self/fd; the iterator's own descriptor is among them on every call,
    // so counts taken this way compare evenly.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

struct HostEvent {
    enum Kind { write, grab, release } kind;
    std::uint32_t port;
    float value = 0.0f;
};

class X11Ui : public ::testing::Test {
protected:
    void SetUp() override {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "no X display";
        // The host's handler and descriptor count are taken before the library is loaded, as the
        // baselines cleanup must return to.
        hostHandler = currentErrorHandler();
        descriptors = openDescriptors();
        // Kept mapped after dlclose: what the library sets up once per process (its font
        // engine, the window services' registry) stays with it, and with the library
        // unmapped the leak checker would count that as lost.
        library = dlopen(LV2_UI_BINARY, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        ASSERT_NE(library, nullptr) << dlerror();
        auto find = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
        ASSERT_NE(find, nullptr);
        descriptor = find(0);
        ASSERT_NE(descriptor, nullptr);
        // Index 0 gives the UI and index 1 gives nothing, so the binary offers exactly one
        // descriptor.
        EXPECT_EQ(find(1), nullptr);
        EXPECT_STREQ(descriptor->URI, "urn:tarvane:orbitone#ui");
        idle = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
        ASSERT_NE(idle, nullptr);
        EXPECT_EQ(descriptor->extension_data(LV2_UI__showInterface), nullptr);

        const int screen = DefaultScreen(display);
        top = XCreateSimpleWindow(display, RootWindow(display, screen), kHostX, kHostY, 400, 300, 0,
                                  BlackPixel(display, screen), BlackPixel(display, screen));
        XSelectInput(display, top, StructureNotifyMask);
        XMapWindow(display, top);
        // Blocks until the host window is mapped, so the panel is created in a viewable parent.
        for (XEvent e;;) {
            XNextEvent(display, &e);
            if (e.type == MapNotify) break;
        }
    }

    void TearDown() override {
        // Cleanup runs before dlclose, since the cleanup code lives in the library; the display is
        // closed last.
        if (handle != nullptr) descriptor->cleanup(handle);
        if (library != nullptr) dlclose(library);
        if (display != nullptr) {
            XDestroyWindow(display, top);
            XCloseDisplay(display);
        }
    }

    void instantiate() {
        parent = {LV2_UI__parent, reinterpret_cast<void*>(top)};
        touchFeature = {LV2_UI__touch, &touch};
        resizeFeature = {LV2_UI__resize, &resize};
        idleFeature = {LV2_UI__idleInterface, nullptr};
        const LV2_Feature* features[] = {&parent, &touchFeature, &resizeFeature, &idleFeature, nullptr};
        handle = descriptor->instantiate(descriptor, kPluginUri, LV2_BUNDLE_DIR, &X11Ui::onWrite, this,
                                         &widget, features);
        ASSERT_NE(handle, nullptr);
        ASSERT_NE(widget, nullptr);
        // Idles for 200 ms so the panel can map and paint before a test looks at it.
        idleFor(std::chrono::milliseconds(200));
    }

    void idleFor(std::chrono::milliseconds span) {
        const auto until = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < until) {
            // Each tick must answer 0 while the host's window exists.
            EXPECT_EQ(idle->idle(handle), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void portEvent(std::uint32_t port, float value) {
        descriptor->port_event(handle, port, sizeof value, 0, &value);
    }

    ::Window panelWindow() const { return static_cast<::Window>(reinterpret_cast<std::uintptr_t>(widget)); }

    // The panel's pixels as the server shows them, 0xRRGGBB.
    Picture grab() {
        Picture picture{kPanelWidth, kPanelHeight, std::vector<std::uint8_t>(kPanelWidth * kPanelHeight * 3)};
        // Flushes pending drawing requests before the image is read.
        XSync(display, False);
        XImage* image = XGetImage(display, panelWindow(), 0, 0, kPanelWidth, kPanelHeight, AllPlanes, ZPixmap);
        // A failed read gives an empty picture.
        if (image == nullptr) return {};
        for (int y = 0; y < kPanelHeight; ++y)
            for (int x = 0; x < kPanelWidth; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                std::uint8_t* p = &picture.rgb[(std::size_t(y) * kPanelWidth + x) * 3];
                // The channels are taken by shifting, which treats the pixel as laid out 0xRRGGBB.
                p[0] = std::uint8_t(pixel >> 16);
                p[1] = std::uint8_t(pixel >> 8);
                p[2] = std::uint8_t(pixel);
            }
        XDestroyImage(image);
        return picture;
    }

    // Pixels that differ inside and outside the rectangles.
    static std::pair<int, int> differences(const Picture& a, const Picture& b,
                                           const std::vector<std::array<int, 4>>& inside) {
        int in = 0, out = 0;
        for (std::uint32_t y = 0; y < a.height; ++y)
            for (std::uint32_t x = 0; x < a.width; ++x) {
                if (a.at(x, y) == b.at(x, y)) continue;
                bool within = false;
                for (const auto& r : inside)
                    within = within || (int(x) >= r[0] && int(x) < r[2] && int(y) >= r[1] && int(y) < r[3]);
                ++(within ? in : out);
            }
        return {in, out};
    }

    static void onWrite(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                        const void* buffer) {
        auto* self = static_cast<X11Ui*>(controller);
        float value = -1.0f;
        // A write that is not one float in protocol 0 is counted as malformed and recorded with
        // value -1.
        if (size == sizeof value && protocol == 0) std::memcpy(&value, buffer, sizeof value);
        else ++self->malformed;
        self->heard.push_back({HostEvent::write, port, value});
    }
    static void onTouch(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
        static_cast<X11Ui*>(handle)->heard.push_back({grabbed ? HostEvent::grab : HostEvent::release, port});
    }
    static int onResize(LV2UI_Feature_Handle handle, int width, int height) {
        static_cast<X11Ui*>(handle)->sizes.emplace_back(width, height);
        return 0;
    }

    Display* display = nullptr;
    ::Window top = 0;
    XErrorHandler hostHandler = nullptr;
    int descriptors = 0;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    LV2UI_Handle handle = nullptr;
    LV2UI_Widget widget = nullptr;
    LV2_Feature parent{}, touchFeature{}, resizeFeature{}, idleFeature{};
    LV2UI_Touch touch{this, &X11Ui::onTouch};
    LV2UI_Resize resize{this, &X11Ui::onResize};
    std::vector<HostEvent> heard;
    std::vector<std::pair<int, int>> sizes;
    int malformed = 0;
};

TEST_F(X11Ui, ThePanelIsAChildOfTheHostsWindowAndLooksAsZylhostShowsIt) {
    instantiate();
    ::Window root = 0, parentWindow = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(display, panelWindow(), &root, &parentWindow, &children, &count));
    if (children) XFree(children);
    EXPECT_EQ(parentWindow, top);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, panelWindow(), &attributes));
    EXPECT_EQ(attributes.width, kPanelWidth);
    EXPECT_EQ(attributes.height, kPanelHeight);
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{kPanelWidth, kPanelHeight}}));

    // A new UI shows program "Default", as a new effect's editor does.
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "lv2-ui-x11";
    std::filesystem::create_directories(dir);
    const std::string reference = (dir / "zylhost.png").string();
    // Renders the editor to a PNG with the snapshot tool, as the reference the live panel is
    // compared with.
    const ProcessResult snapshot = runProcess({ZYLHOST, "snapshot", ORBITONE_PLUGIN, reference});
    ASSERT_EQ(snapshot.exitCode, 0) << snapshot.err;
    const auto expected = readPng(reference);
    ASSERT_TRUE(expected);
    ASSERT_EQ(expected->width, std::uint32_t(kPanelWidth));
    ASSERT_EQ(expected->height, std::uint32_t(kPanelHeight));
    int differing = 0;
    // Up to ten reads, 100 ms of idling apart, leave time for painting to finish.
    for (int attempt = 0; attempt < 10; ++attempt) {
        // With no rectangles every difference counts as outside.
        differing = differences(grab(), *expected, {}).second;
        if (differing == 0) break;
        idleFor(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(differing, 0) << "the panel differs from " << reference;
    EXPECT_TRUE(heard.empty());
}

TEST_F(X11Ui, PortEventsRepaintTheirControlOnly) {
    instantiate();
    const Picture before = grab();
    // Port 2 at its top value; only the knob and its value box may change.
    portEvent(2, 1.0f);
    idleFor(std::chrono::milliseconds(200));
    const auto [inside, outside] =
        differences(grab(), before, {{kKnobLeft, kKnobTop, kKnobRight, kKnobBottom}, {kBoxLeft, kBoxTop, kBoxRight, kBoxBottom}});
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_TRUE(heard.empty()) << "a port event was written back";
}

TEST_F(X11Ui, ADragOnAKnobIsWrittenToItsPortInsideATouch) {
    instantiate();
    const Picture before = grab();
    // From the top of the knob (the middle of its range) round to the right, level with
    // its middle; the host's loop goes on idling the UI while xdotool moves the pointer.
    auto screen = [](int x, int y) { return std::to_string(kHostX + x) + " " + std::to_string(kHostY + y); };
    // Starts at the knob's top centre, 40 being the middle of 19..61, and ends level with its
    // middle at y 70.
    std::string moves = "xdotool mousemove " + screen(40, 51) + " mousedown 1";
    for (const auto& [x, y] : {std::pair{47, 52}, {53, 56}, {57, 61}, {59, 66}, {60, 70}})
        moves += " sleep 0.05 mousemove " + screen(x, y);
    moves += " sleep 0.05 mouseup 1";
    pid_t child = 0;
    char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"), moves.data(), nullptr};
    // xdotool runs through the shell in a child process, so this process can keep idling the UI.
    ASSERT_EQ(posix_spawn(&child, "/bin/sh", nullptr, nullptr, argv, environ), 0);
    int status = 0;
    // Idles every 10 ms until the child exits, for at most 1000 passes.
    for (int pass = 0; waitpid(child, &status, WNOHANG) == 0 && pass < 1000; ++pass) {
        EXPECT_EQ(idle->idle(handle), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    idleFor(std::chrono::milliseconds(200));

    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard.front().kind, HostEvent::grab);
    EXPECT_EQ(heard.front().port, 2u);
    EXPECT_EQ(heard.back().kind, HostEvent::release);
    EXPECT_EQ(heard.back().port, 2u);
    for (std::size_t i = 1; i + 1 < heard.size(); ++i) {
        EXPECT_EQ(heard[i].kind, HostEvent::write) << i;
        EXPECT_EQ(heard[i].port, 2u) << i;
    }
    EXPECT_EQ(malformed, 0);
    // At the right, level with the middle: 225 of the knob's 270 degrees.
    EXPECT_NEAR(heard[heard.size() - 2].value, 225.0f / 270.0f, 0.02f);
    const auto [inside, outside] =
        differences(grab(), before, {{kKnobLeft, kKnobTop, kKnobRight, kKnobBottom}, {kBoxLeft, kBoxTop, kBoxRight, kBoxBottom}});
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

TEST_F(X11Ui, CleanupLeavesNoWindowConnectionOrErrorHandlerBehind) {
    // Two rounds show that a UI opened after a cleanup also cleans up fully.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        instantiate();
        EXPECT_EQ(openDescriptors(), descriptors + 1);  // the library's own connection
        // While open, the library has its own error handler installed.
        EXPECT_NE(currentErrorHandler(), hostHandler);
        descriptor->cleanup(handle);
        handle = nullptr;
        ::Window root = 0, parentWindow = 0, *children = nullptr;
        unsigned count = 0;
        ASSERT_TRUE(XQueryTree(display, top, &root, &parentWindow, &children, &count));
        if (children) XFree(children);
        // After cleanup the host's window has no children left.
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(openDescriptors(), descriptors);
        EXPECT_EQ(currentErrorHandler(), hostHandler);
    }
    // A parent that is no window (any more): refused, and nothing is left open either.
    const ::Window gone = XCreateSimpleWindow(display, top, 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(display, gone);
    XSync(display, False);
    parent = {LV2_UI__parent, reinterpret_cast<void*>(std::uintptr_t(gone))};
    const LV2_Feature* features[] = {&parent, nullptr};
    EXPECT_EQ(descriptor->instantiate(descriptor, kPluginUri, LV2_BUNDLE_DIR, &X11Ui::onWrite, this, &widget,
                                      features),
              nullptr);
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_EQ(currentErrorHandler(), hostHandler);
}

}  // namespace
