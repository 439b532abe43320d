// A host for the X11 end-to-end tests of the control catalogue: a top-level X window of its
// own with a frame inside that shows one of every control, among them an option menu with a
// sub-menu whose pop-up is a real menu of the X server. A stand-in for the editor gives the
// frame its idle while the mouse is held.
//
// It talks on its standard streams, one line at a time:
//   out  "top 0x<id>"           the host's own top-level window
//   out  "window 0x<id>"        the frame's window, once it exists
//   out  "ready"                the frame's window was painted for the first time
//   out  "menu shown"           the option menu's pop-up opened (its items were measured)
//   out  "menu closed"          the pop-up is gone again
//   out  "value <tag> <value>"  the listener was told of a control's value (an option
//                               menu's: the index of the entry chosen, in the menu
//                               holding it)
//   out  "gone"                 the host's window was destroyed; the host ends
//   in   "quit"
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "buttons.h"
#include "frame.h"
#include "frame_editor.h"
#include "image.h"
#include "knob.h"
#include "movie_bitmap.h"
#include "on_off_button.h"
#include "option_menu.h"
#include "paint_context.h"
#include "param_display.h"
#include "slider.h"
#include "special_digit.h"
#include "switches.h"
#include "text_edit.h"
#include "vu_meter.h"
#include "windowing.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace orbitone;
namespace pf = orbitone::platform;

constexpr std::int32_t kWidth = 420;
constexpr std::int32_t kHeight = 240;
constexpr Rect kMenuRect{20, 20, 140, 40};
constexpr std::int32_t kMenuTag = 40;
constexpr std::int32_t kSubMenuTag = 41;
constexpr std::uint32_t kTrackingWait = 4;
constexpr std::int32_t kCell = 24;  // the frames of the generated strips

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

bool menuShown = false;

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
    void notifyEditEnd(std::int32_t) override {}
    EffectBaseEx* getFrameEffect() override { return nullptr; }
    CFrame* frame = nullptr;
};

class Listener final : public CValueListener {
public:
    void controlChanged(CPaintContext*, CControl* control) override {
        char line[64];
        std::snprintf(line, sizeof line, "value %d %.4f", int(control->getTag()), double(control->getValue()));
        say(line);
    }
};

// The default renderer, telling the test when the menu opens.
class AnnouncingRenderer final : public CMenuItemRenderer {
public:
    void measureItem(const char* text, CPaintContext* context, Point& size) override {
        if (!menuShown) {
            menuShown = true;
            say("menu shown");
        }
        CMenuItemRenderer::measureItem(text, context, size);
    }
};

pf::PlatformColor shade(std::int32_t k, std::int32_t x, std::int32_t y) {
    return pf::makePlatformColor(std::uint8_t(60 + 30 * k), std::uint8_t(90 + 5 * (x % 8)), std::uint8_t(200 - 20 * k + y % 4));
}

// `frames` frames of w x h, each a shade of its own with a light edge.
CImage* strip(std::int32_t w, std::int32_t h, std::int32_t frames) {
    auto* image = new CImage(w, h * frames);
    if (pf::Bitmap* bitmap = image->getPlatformBitmap()) {
        const pf::Surface s = bitmap->surface();
        for (std::int32_t y = 0; y < s.height; ++y)
            for (std::int32_t x = 0; x < s.width; ++x) {
                const bool edge = x == 0 || y % h == 0 || x == w - 1 || y % h == h - 1;
                s.row32(y)[x] = pf::toXrgb(edge ? pf::makePlatformColor(230, 230, 230) : shade(y / h, x, y));
            }
    }
    return image;
}

CImage* background() {
    auto* image = new CImage(kWidth, kHeight);
    if (pf::Bitmap* bitmap = image->getPlatformBitmap()) {
        const pf::Surface s = bitmap->surface();
        for (std::int32_t y = 0; y < s.height; ++y)
            for (std::int32_t x = 0; x < s.width; ++x)
                s.row32(y)[x] = pf::toXrgb(pf::makePlatformColor(40, 44, std::uint8_t(60 + y / 8)));
    }
    return image;
}

// One of every control of the catalogue.
void fill(CFrame& frame, Listener& listener) {
    CImage* cells = strip(kCell, kCell, 10);
    CImage* panel = background();
    CImage* twoStates = strip(kCell, kCell, 2);
    CImage* handle = strip(12, 16, 1);
    CImage* lit = strip(120, 16, 1);
    frame.setBackgroundImage(panel);

    auto* menu = new COptionMenu(kMenuRect, &listener, kMenuTag, nullptr, nullptr, styleCheckCurrent);
    for (const char* t : {"Saw", "Sine", "Square"}) menu->appendItem(t);
    auto* more = new COptionMenu({0, 0, 10, 10}, &listener, kSubMenuTag, nullptr, nullptr, 0);
    for (const char* t : {"Noise", "Pulse", "Ramp"}) more->appendItem(t);
    menu->addSubMenu(more, "More");
    more->release();
    menu->setBoxColor({30, 30, 40, 255});
    menu->setBorderColor({200, 200, 210, 255});
    frame.addChild(menu);

    auto* display = new CParamDisplay({160, 20, 240, 40}, nullptr, styleBevelFrameTopLeft);
    display->setValue(0.25f);
    display->setBorderColor({210, 210, 210, 255});
    frame.addChild(display);
    auto* edit = new CTextEdit({260, 20, 400, 40}, &listener, 1, "catalogue", nullptr, 0);
    frame.addChild(edit);

    const std::int32_t row = 60;
    auto* knob = new CKnob({20, row, 60, row + 40}, &listener, 2, panel, nullptr, {20, row});
    knob->setValue(0.7f);
    frame.addChild(knob);
    frame.addChild(new COnOffButton({80, row, 80 + kCell, row + kCell}, &listener, 3, twoStates));
    frame.addChild(new CKickButton({120, row, 120 + kCell, row + kCell}, &listener, 4, cells, {}));
    frame.addChild(new CMovieButton({160, row, 160 + kCell, row + kCell}, &listener, 5, cells, {}));
    auto* vertical = new CVerticalSwitch({200, row, 200 + kCell, row + 3 * kCell}, &listener, 6, 3, 3 * kCell, 3, cells, {});
    frame.addChild(vertical);
    auto* horizontal = new CHorizontalSwitch({240, row, 240 + kCell, row + kCell}, &listener, 7, 3, kCell, 3, cells, {});
    horizontal->setValue(0.5f);
    frame.addChild(horizontal);
    frame.addChild(new CRockerSwitch({280, row, 280 + kCell, row + kCell}, &listener, 8, cells, {}, rockerVertical));
    auto* slider = new CSliderHorizontal({320, row, 400, row + 16}, &listener, 9, 320, 400 - 12, handle, panel,
                                         {320, row}, sliderMinLeft);
    slider->setValue(0.4f);
    frame.addChild(slider);

    const std::int32_t low = 160;
    auto* movie = new CMovieBitmap({20, low, 20 + kCell, low + kCell}, &listener, 10, cells, {});
    movie->setValue(0.5f);
    frame.addChild(movie);
    auto* animation = new CAutoAnimation({60, low, 60 + kCell, low + kCell}, &listener, 11, cells, {});
    animation->startAnimation();
    animation->nextFrame();
    frame.addChild(animation);
    const std::int32_t xs[] = {100, 124, 148}, ys[] = {low, low, low};
    frame.addChild(new CSpecialDigit({100, low, 172, low + kCell}, &listener, 12, 427, 3, xs, ys, kCell, kCell, cells));
    auto* meter = new CVuMeter({200, low, 320, low + 16}, lit, nullptr, 10, meterHorizontal);
    meter->setValue(0.6f);
    meter->setLastDrawnValue(0.6f);
    frame.addChild(meter);
    for (CImage* image : {cells, panel, twoStates, handle, lit}) image->release();
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("x11_catalogue_host: cannot open the display\n", stderr);
        return 1;
    }
    const int screen = DefaultScreen(display);
    const ::Window top = XCreateSimpleWindow(display, RootWindow(display, screen), 60, 40, kWidth, kHeight, 0,
                                             BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, top, "Orbitone catalogue test host");
    XSelectInput(display, top, StructureNotifyMask);
    XMapWindow(display, top);
    for (XEvent e;;) {
        XNextEvent(display, &e);
        if (e.type == MapNotify) break;
    }
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(top));
    say(std::string("top ") + id);

    TestEditor editor;
    Listener listener;
    auto* renderer = new AnnouncingRenderer;
    setDefaultItemRenderer(renderer);
    renderer->release();
    auto* frame = new CFrame({0, 0, kWidth, kHeight}, reinterpret_cast<void*>(top), &editor);
    editor.frame = frame;
    if (frame->getWindow() == nullptr) {
        std::fputs("x11_catalogue_host: the frame has no window\n", stderr);
        return 1;
    }
    fill(*frame, listener);
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(pf::nativeHandleOf(frame->getWindow())));
    say(std::string("window ") + id);

    std::string pending;
    bool ready = false;
    bool topGone = false;
    for (bool running = true; running && !topGone;) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (poll(&in, 1, 5) > 0) {
            char chunk[256];
            const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
            if (n <= 0) break;
            pending.append(chunk, std::size_t(n));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                if (pending.substr(0, end) == "quit") running = false;
                pending.erase(0, end + 1);
            }
        }
        while (XPending(display) > 0) {
            XEvent e;
            XNextEvent(display, &e);
            if (e.type == DestroyNotify && e.xdestroywindow.window == top) topGone = true;
        }
        pf::dispatchPendingMessages();
        if (menuShown) {
            menuShown = false;
            say("menu closed");
        }
        frame->onIdle();
        if (!ready && !pf::getUpdateRect(frame->getWindow(), nullptr)) {
            ready = true;
            say("ready");
        }
    }
    if (topGone) say("gone");
    frame->release();
    setDefaultItemRenderer(nullptr);
    if (!topGone) XDestroyWindow(display, top);
    XCloseDisplay(display);
    return 0;
}
