// A small host for the X11 end-to-end tests of the controls: it opens a top-level X
// window of its own that takes keys, as a host program's does, and puts a frame inside
// with a text edit, a knob and a slider on a background image. A stand-in for the editor
// gives the frame its idle while the mouse is held.
//
// It talks on its standard streams, one line at a time:
//   out  "window 0x<id>"        the frame's window, once it exists
//   out  "ready"                the frame's window was painted for the first time
//   out  "editing 1" / "0"      the text edit opened or closed its edit window
//   out  "text <tag> <text>"    the listener was told of a text edit's new text
//   out  "value <tag> <value>"  the listener was told of a knob's or slider's value
//   out  "end <tag>"            a control's gesture ended
//   out  "hostkey <keysym>"     the host's own window received a key press
//   in   "dump <path>"          write the frame's back buffer as a PNG; "dumped <path>"
//   in   "quit"
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "back_buffer.h"
#include "frame.h"
#include "frame_editor.h"
#include "image.h"
#include "knob.h"
#include "paint_context.h"
#include "png_writer.h"
#include "slider.h"
#include "text_edit.h"
#include "windowing.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace orbitone;
namespace pf = orbitone::platform;

constexpr std::int32_t kPanelWidth = 352;
constexpr std::int32_t kPanelHeight = 262;
constexpr Rect kTextEditRect{40, 40, 160, 60};
constexpr Rect kKnobRect{200, 30, 260, 90};
constexpr Rect kSliderRect{40, 120, 240, 140};
constexpr std::int32_t kSliderTravel = 180;
constexpr std::int32_t kHandleSize = 20;
constexpr std::int32_t kTextEditTag = 3;
constexpr std::int32_t kKnobTag = 1;
constexpr std::int32_t kSliderTag = 2;
constexpr std::uint32_t kTrackingWait = 4;

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// What the frame asks of its editor, done as the editor does it while the mouse is held.
class TestEditor final : public FrameEditor {
public:
    void idleWhileTracking() override {
        if (frame) frame->onIdle();
        pf::MessageRecord m;
        if (pf::peekMessage(m, nullptr, pf::MessageRange::only(pf::Message::Paint), pf::PeekMode::Remove))
            pf::dispatchMessage(m);
        pf::sleepMilliseconds(kTrackingWait);
    }
    void notifyEditBegin(std::int32_t) override {}
    void notifyEditEnd(std::int32_t tag) override { say("end " + std::to_string(tag)); }
    EffectBaseEx* getFrameEffect() override { return nullptr; }
    CFrame* frame = nullptr;
};

class Listener final : public CValueListener {
public:
    void controlChanged(CPaintContext*, CControl* control) override {
        if (auto* edit = dynamic_cast<CTextEdit*>(control)) {
            char text[kDisplayTextSize] = {};
            edit->getText(text);
            say("text " + std::to_string(control->getTag()) + " " + text);
            return;
        }
        char line[64];
        std::snprintf(line, sizeof line, "value %d %.4f", int(control->getTag()), double(control->getValue()));
        say(line);
    }
};

// The background: a gradient with a grid.
CImage* makeBackground() {
    auto* image = new CImage(kPanelWidth, kPanelHeight);
    if (pf::Bitmap* bitmap = image->getPlatformBitmap()) {
        const pf::Surface s = bitmap->surface();
        for (std::int32_t y = 0; y < s.height; ++y)
            for (std::int32_t x = 0; x < s.width; ++x) {
                const bool grid = x % 16 == 0 || y % 16 == 0;
                s.row32(y)[x] = pf::toXrgb(grid ? pf::makePlatformColor(20, 20, 20)
                                                : pf::makePlatformColor(std::uint8_t(x * 255 / s.width),
                                                                        std::uint8_t(y * 255 / s.height), 128));
            }
    }
    return image;
}

// The slider's handle: a yellow square with a dark edge.
CImage* makeHandle() {
    auto* image = new CImage(kHandleSize, kHandleSize);
    if (pf::Bitmap* bitmap = image->getPlatformBitmap()) {
        const pf::Surface s = bitmap->surface();
        for (std::int32_t y = 0; y < s.height; ++y)
            for (std::int32_t x = 0; x < s.width; ++x) {
                const bool edge = x == 0 || y == 0 || x == s.width - 1 || y == s.height - 1;
                s.row32(y)[x] = pf::toXrgb(edge ? pf::makePlatformColor(60, 40, 0) : pf::makePlatformColor(250, 210, 20));
            }
    }
    return image;
}

bool handleCommand(CFrame& frame, const std::string& line) {
    if (line == "quit") return false;
    if (line.rfind("dump ", 0) == 0) {
        const std::string path = line.substr(5);
        CBackBuffer* buffer = frame.getBackBuffer();
        pf::Bitmap* bitmap = buffer ? buffer->getPlatformBitmap() : nullptr;
        say(bitmap && pf::writePng(bitmap->surface(), path) ? "dumped " + path : "failed " + path);
    }
    return true;
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("x11_panel_host: cannot open the display\n", stderr);
        return 1;
    }
    const int screen = DefaultScreen(display);
    const ::Window top = XCreateSimpleWindow(display, RootWindow(display, screen), 60, 40, kPanelWidth,
                                             kPanelHeight, 0, BlackPixel(display, screen),
                                             WhitePixel(display, screen));
    XStoreName(display, top, "Orbitone controls test host");
    XSelectInput(display, top, StructureNotifyMask | KeyPressMask);
    XMapWindow(display, top);
    for (XEvent e;;) {
        XNextEvent(display, &e);
        if (e.type == MapNotify) break;
    }

    TestEditor editor;
    Listener listener;
    auto* frame = new CFrame({0, 0, kPanelWidth, kPanelHeight}, reinterpret_cast<void*>(top), &editor);
    editor.frame = frame;
    if (frame->getWindow() == nullptr) {
        std::fputs("x11_panel_host: the frame has no window\n", stderr);
        return 1;
    }
    CImage* background = makeBackground();
    frame->setBackgroundImage(background);

    auto* edit = new CTextEdit(kTextEditRect, &listener, kTextEditTag, "0.50", nullptr, 0);
    edit->setBoxColor({20, 30, 60, 255});
    edit->setValueTextColor({240, 230, 120, 255});
    edit->setBorderColor({200, 200, 200, 255});
    edit->setTextTransparent(false);
    frame->addChild(edit);
    auto* knob = new CKnob(kKnobRect, &listener, kKnobTag, background, nullptr, {kKnobRect.left, kKnobRect.top});
    knob->setValue(0.5f);
    frame->addChild(knob);
    CImage* handle = makeHandle();
    auto* slider = new CSliderHorizontal(kSliderRect, &listener, kSliderTag, 0, kSliderTravel, handle, background,
                                         {kSliderRect.left, kSliderRect.top}, sliderMinLeft);
    frame->addChild(slider);
    handle->release();
    background->release();

    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(pf::nativeHandleOf(frame->getWindow())));
    say(std::string("window ") + id);

    // The host's loop: its own events, our commands, the window's messages and the
    // editor's idle.
    std::string pending;
    bool ready = false;
    bool editing = false;
    for (bool running = true; running;) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (poll(&in, 1, 5) > 0) {
            char chunk[256];
            const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
            if (n <= 0) break;
            pending.append(chunk, std::size_t(n));
            for (std::size_t end; running && (end = pending.find('\n')) != std::string::npos;) {
                running = handleCommand(*frame, pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
        while (XPending(display) > 0) {
            XEvent e;
            XNextEvent(display, &e);
            if (e.type == KeyPress) {
                const char* name = XKeysymToString(XLookupKeysym(&e.xkey, 0));
                say(std::string("hostkey ") + (name ? name : "?"));
            }
        }
        pf::dispatchPendingMessages();
        frame->onIdle();
        if (!ready && !pf::getUpdateRect(frame->getWindow(), nullptr)) {
            ready = true;
            say("ready");
        }
        if (edit->isEditing() != editing) {
            editing = edit->isEditing();
            say(editing ? "editing 1" : "editing 0");
        }
    }

    frame->release();
    XDestroyWindow(display, top);
    XCloseDisplay(display);
    return 0;
}
