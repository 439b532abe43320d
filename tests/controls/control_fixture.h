// What the control tests share: a listener that notes what it hears, a headless screen
// with a host window and a frame whose editor notes the gestures, scripted input in
// frame coordinates, keys passed from the host's window to the frame as a host does,
// and images painted pixel by pixel.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "back_buffer.h"
#include "control.h"
#include "editor_base.h"
#include "frame.h"
#include "headless.h"
#include "image.h"
#include "paint_context.h"
#include "pixel_test.h"
#include "view_fixture.h"
#include "windowing.h"

namespace orbitone::testing {

// Notes every controlChanged as "changed <tag> <value>" (with " key" when no context
// came along) and every modifierClicked; answers modifierClicked with `modifierAnswer`.
class RecordingListener : public CValueListener {
public:
    explicit RecordingListener(Log* log) : log(log) {}

    void controlChanged(CPaintContext* context, CControl* control) override {
        values.push_back(control->getValue());
        char text[96];
        std::snprintf(text, sizeof text, "changed %d %g%s", int(control->getTag()),
                      double(control->getValue()), context == nullptr ? " key" : "");
        log->push_back(text);
        if (onChanged) onChanged(control);
    }
    std::int32_t modifierClicked(CPaintContext*, CControl* control, std::int32_t buttons) override {
        log->push_back("modifierClicked " + std::to_string(buttons));
        return modifierAnswer;
    }

    Log* log;
    std::vector<float> values;
    std::int32_t modifierAnswer = 0;
    std::function<void(CControl*)> onChanged;
};

// Notes the gestures in the shared log; counts the idle passes apart. While a loop holds
// the mouse it repaints what changed, as the editor does.
class GestureEditor : public FrameEditor {
public:
    explicit GestureEditor(Log* log) : log(log) {}
    void idleWhileTracking() override {
        ++idles;
        if (onIdle) onIdle();
        if (frame != nullptr) frame->onIdle();
        // A drag loop's pass costs time, so scripted input comes due.
        platform::sleepMilliseconds(kIdleCost);
    }
    void notifyEditBegin(std::int32_t index) override { log->push_back("begin " + std::to_string(index)); }
    void notifyEditEnd(std::int32_t index) override { log->push_back("end " + std::to_string(index)); }
    EffectBaseEx* getFrameEffect() override { return nullptr; }

    static constexpr std::uint32_t kIdleCost = 4;
    Log* log;
    CFrame* frame = nullptr;
    int idles = 0;
    std::function<void()> onIdle;
};

// A fresh headless screen with a plain host window at (100, 50) whose client area (and
// so the frame's window) starts there; the frame is 200 x 150 at first.
class ControlScreen : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::reset();
        current = this;
        host = platform::headless::createHostWindow(
            {"ControlTestHost", "Host", platform::kStyleVisible, {kOrigin.x, kOrigin.y, kOrigin.x + 400, kOrigin.y + 300},
             nullptr, &hostProcedure});
        ASSERT_NE(host, nullptr);
        platform::setFocus(host);
        frame = new CFrame(kFrameSize, host, &editor);
        editor.frame = frame;
        pump();
    }
    void TearDown() override {
        editor.frame = nullptr;
        if (frame != nullptr) frame->release();
        current = nullptr;
        platform::headless::reset();
    }

    static void pump() { platform::dispatchPendingMessages(); }
    // Runs what is due, then lets the clock run until the script is done.
    static void play() {
        pump();
        while (platform::headless::pendingInput() != 0) {
            platform::sleepMilliseconds(1);
            pump();
        }
        pump();
    }
    // The screen point of a point of the frame's window.
    static platform::PixelPoint at(std::int32_t x, std::int32_t y) { return {kOrigin.x + x, kOrigin.y + y}; }
    static platform::PixelPoint at(Point p) { return at(p.h, p.v); }
    // A click whose button stays down for `holdFor` ms, so that a control polling the
    // buttons while it handles the press finds it held.
    static platform::headless::InputScript& tap(platform::headless::InputScript& input, platform::PixelPoint where,
                                                platform::headless::Button button = platform::headless::Button::Left,
                                                std::uint32_t holdFor = 10) {
        return input.moveTo(where).press(button).after(holdFor).release(button);
    }

    // Hands the view (and the creator's reference) to the frame.
    template <class View>
    View* add(View* view) {
        frame->addChild(view);
        return view;
    }
    // Paints the whole frame into its window now; the window's pixels as a surface.
    platform::Surface paintFrame() {
        frame->paintNow(nullptr);
        return frame->getWindow()->clientBitmap()->surface();
    }
    platform::Surface windowSurface() { return frame->getWindow()->clientBitmap()->surface(); }

    // Gestures and changes only, in order.
    Log gestureLog() const {
        Log out;
        for (const std::string& line : log)
            if (line.rfind("begin", 0) == 0 || line.rfind("end", 0) == 0 || line.rfind("changed", 0) == 0)
                out.push_back(line);
        return out;
    }

    // The host's window passes the keys it gets to the frame, as a host hands them to the
    // editor: the arrows as the key record's virtual keys, shift as its modifier.
    static std::intptr_t hostProcedure(platform::Window* window, platform::Message message, std::uintptr_t first,
                                       std::intptr_t second) {
        if (message == platform::Message::KeyDown && current != nullptr && current->frame != nullptr) {
            EditorKeyRecord key{std::int32_t(first), virtualKeyOf(std::uint32_t(first)),
                                std::uint8_t(platform::isKeyDown(platform::InputKey::Shift) ? kKeyModifierShift : 0)};
            const std::int32_t answer = current->frame->onKeyPress(key);
            // The modifiers are keys as well; the tests look at the others.
            if (first < std::uint32_t(platform::KeyCode::Shift) || first > std::uint32_t(platform::KeyCode::Alt))
                current->keyAnswers.push_back(answer);
            return 0;
        }
        return platform::defaultWindowProcedure(window, message, first, second);
    }
    static std::uint8_t virtualKeyOf(std::uint32_t code) {
        switch (platform::KeyCode(code)) {
            case platform::KeyCode::Left: return kVirtualKeyLeft;
            case platform::KeyCode::Up: return kVirtualKeyUp;
            case platform::KeyCode::Right: return kVirtualKeyRight;
            case platform::KeyCode::Down: return kVirtualKeyDown;
            default: return 0;
        }
    }

    static constexpr platform::PixelPoint kOrigin{100, 50};
    static constexpr Rect kFrameSize{0, 0, 200, 150};
    static inline ControlScreen* current = nullptr;

    Log log;
    GestureEditor editor{&log};
    RecordingListener listener{&log};
    platform::Window* host = nullptr;
    CFrame* frame = nullptr;
    std::vector<std::int32_t> keyAnswers;
};

// An image of w x h whose pixel (x, y) is colorOf(x, y).
inline CImage* paintedImage(std::int32_t w, std::int32_t h,
                            const std::function<platform::PlatformColor(std::int32_t, std::int32_t)>& colorOf) {
    auto* image = new CImage(w, h);
    CBackBuffer painter(nullptr, image, true);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const platform::PlatformColor c = colorOf(x, y);
            painter.setPixelAt({x, y}, Color{platform::redOf(c), platform::greenOf(c), platform::blueOf(c), 255});
        }
    return image;
}

inline platform::PlatformColor pixelAt(const platform::Surface& s, std::int32_t x, std::int32_t y) {
    return platform::fromXrgb(s.row32(y)[x]);
}

// Whether `area` of the surface shows what `expected` says of each pixel; on a difference
// both pictures (of the area) are written as PNGs and named in the message.
inline ::testing::AssertionResult regionShows(
    const platform::Surface& s, const Rect& area,
    const std::function<platform::PlatformColor(std::int32_t, std::int32_t)>& expected) {
    Canvas actual(area.getWidth(), area.getHeight()), wanted(area.getWidth(), area.getHeight());
    for (std::int32_t y = area.top; y < area.bottom; ++y)
        for (std::int32_t x = area.left; x < area.right; ++x) {
            actual.surface().row32(y - area.top)[x - area.left] = s.row32(y)[x];
            wanted.surface().row32(y - area.top)[x - area.left] = platform::toXrgb(expected(x, y));
        }
    return surfacesEqual(actual.surface(), wanted.surface());
}

}  // namespace orbitone::testing
