// A frame at a device scale other than 1x on the headless screen: its window and back
// buffer are scale times its bounds, views keep their logical rectangles, and presses,
// polling, the wheel and drops reach them in logical pixels.
#include <gtest/gtest.h>

#include <functional>

#include "back_buffer.h"
#include "view_fixture.h"

namespace {

using namespace orbitone;
using namespace orbitone::testing;
namespace pf = orbitone::platform;
namespace hl = orbitone::platform::headless;

constexpr pf::DeviceScale k15x = pf::DeviceScale::fromHalves(3);
constexpr pf::DeviceScale k2x = pf::DeviceScale::fromHalves(4);
constexpr pf::DeviceScale k3x = pf::DeviceScale::fromHalves(6);

class ScaledFrameEditor : public RecordingFrameEditor {
public:
    using RecordingFrameEditor::RecordingFrameEditor;
    pf::DeviceScale getFrameDeviceScale() const override { return scale; }
    pf::DeviceScale scale = k2x;
};

// A host window without decoration at (100, 50), large enough for a panel at 3x.
class ScaledFrame : public ::testing::Test {
protected:
    void SetUp() override {
        hl::reset();
        host = hl::createHostWindow({"HostClass", "Host", pf::kStyleVisible,
                                     {kOrigin.x, kOrigin.y, kOrigin.x + 1100, kOrigin.y + 800}, nullptr, nullptr});
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override {
        if (frame != nullptr) frame->release();
        hl::reset();
    }
    void make(pf::DeviceScale scale) {
        editor.scale = scale;
        frame = new CFrame(kPanel, host, &editor);
        probe = new Probe({40, 30, 80, 60}, "probe", &log, Color{0, 0, 255, 255});
        frame->addChild(probe);
        pump();
        log.clear();
    }
    static void pump() { pf::dispatchPendingMessages(); }
    void play() {
        pump();
        while (hl::pendingInput() != 0) {
            pf::sleepMilliseconds(1);
            pump();
        }
    }
    static pf::PixelPoint device(std::int32_t x, std::int32_t y) { return {kOrigin.x + x, kOrigin.y + y}; }

    static constexpr pf::PixelPoint kOrigin{100, 50};
    Log log;
    ScaledFrameEditor editor{&log};
    CFrame* frame = nullptr;
    Probe* probe = nullptr;
    pf::Window* host = nullptr;
};

TEST_F(ScaledFrame, TheWindowAndTheBackBufferAreScaleTimesTheBounds) {
    struct Case {
        pf::DeviceScale scale;
        std::int32_t width, height;
    };
    for (const Case& c : {Case{k15x, 528, 393}, Case{k2x, 704, 524}, Case{k3x, 1056, 786}}) {
        SCOPED_TRACE(c.width);
        make(c.scale);
        Rect bounds;
        EXPECT_EQ(frame->getBounds(bounds), kPanel);
        pf::PixelRect place;
        ASSERT_TRUE(pf::getWindowRect(frame->getWindow(), place));
        EXPECT_EQ(place.width(), c.width);
        EXPECT_EQ(place.height(), c.height);
        ASSERT_NE(frame->getBackBuffer(), nullptr);
        ASSERT_NE(frame->getBackBuffer()->getPlatformBitmap(), nullptr);
        EXPECT_EQ(frame->getBackBuffer()->getPlatformBitmap()->width(), c.width);
        EXPECT_EQ(frame->getBackBuffer()->getPlatformBitmap()->height(), c.height);
        EXPECT_EQ(frame->getBackBuffer()->getWidth(), 352);  // the buffer's own size stays logical
        // The probe's device rectangle is its colour, and nothing outside it.
        const pf::PixelRect r = c.scale.toDevice(pf::PixelRect{40, 30, 80, 60});
        pf::Window* w = frame->getWindow();
        EXPECT_EQ(pixelOf(w, r.left, r.top), pf::makePlatformColor(0, 0, 255));
        EXPECT_EQ(pixelOf(w, r.right - 1, r.bottom - 1), pf::makePlatformColor(0, 0, 255));
        EXPECT_NE(pixelOf(w, r.right, r.bottom - 1), pf::makePlatformColor(0, 0, 255));
        EXPECT_NE(pixelOf(w, r.left - 1, r.top), pf::makePlatformColor(0, 0, 255));
        frame->release();
        frame = nullptr;
    }
}

// A press at device pixel (2x, 2y) reaches the view at logical (x, y); at 1.5x the
// device pixels of logical pixel 40 (60 and 61) reach it, the one before does not.
TEST_F(ScaledFrame, PressesReachTheViewAtTheLogicalPointOfTheirDevicePixel) {
    make(k2x);
    hl::script().click(device(2 * 50, 2 * 45));
    play();
    EXPECT_EQ(log, (Log{"probe down 50,45 buttons 1"}));
    frame->release();

    log.clear();
    make(k15x);
    hl::script().click(device(61, 46)).after(600).click(device(59, 46));
    play();
    EXPECT_EQ(log, (Log{"probe down 40,30 buttons 1"}));
}

// Polling while the button is held answers logical pixels: 200 device pixels at 2x are
// 100 logical ones; the wheel reaches the view at its logical place too.
TEST_F(ScaledFrame, PollingAndTheWheelAnswerInLogicalPixels) {
    make(k2x);
    std::vector<Point> polled;
    probe->onDown = [&](CPaintContext* context, Point) {
        while (context->getButtonState() & buttonLeft) {
            frame->idleHost();
            Point where;
            probe->getMousePosition(context, where);
            if (polled.empty() || !(polled.back() == where)) polled.push_back(where);
        }
        Point inWindow;
        frame->getMouseInWindow(inWindow);
        polled.push_back(inWindow);
    };
    hl::script()
        .moveTo(device(100, 100))
        .press(hl::Button::Left)
        .after(20)
        .moveTo(device(100, 300))
        .after(20)
        .moveTo(device(101, 301))
        .after(20)
        .release(hl::Button::Left)
        .after(20)
        .moveTo(device(120, 110))
        .wheel(1);
    play();
    ASSERT_GE(polled.size(), 3u);
    EXPECT_EQ(polled[0], (Point{50, 50}));
    EXPECT_EQ(polled[polled.size() - 2], (Point{50, 150}));  // 201 device pixels on: 100 logical
    EXPECT_EQ(polled.back(), (Point{50, 150}));
    EXPECT_EQ(log.back(), "probe wheel 60,55 1");
}

// A drop reaches the view under the pointer at its logical point.
TEST_F(ScaledFrame, ADropReachesTheViewAtTheLogicalPointOfThePointer) {
    make(k2x);
    ASSERT_TRUE(frame->isDropEnabled());
    auto step = [](const std::function<void(hl::InputScript&)>& write) {
        hl::InputScript s = hl::script();
        write(s);
        hl::advanceClock(1);
        pump();
    };
    step([](hl::InputScript& s) { s.dragStart(device(120, 100), {.text = "hello", .files = {}}); });
    step([](hl::InputScript& s) { s.dragTo(device(123, 103)); });
    step([](hl::InputScript& s) { s.dragDrop(); });
    EXPECT_EQ(log, (Log{"probe enter 60,50", "probe move 61,51", "probe drop 61,51", "probe leave"}));
}

// Repainting one view touches the device pixels of its rectangle and no other.
TEST_F(ScaledFrame, RepaintingOneViewTouchesOnlyItsDeviceRectangle) {
    make(k15x);
    auto* other = new Probe({81, 30, 120, 61}, "other", &log, Color{0, 255, 0, 255});
    frame->addChild(other);
    frame->paintNow(nullptr);
    pf::Window* w = frame->getWindow();
    const pf::Surface before = w->clientBitmap()->surface();
    std::vector<std::uint32_t> pixels(before.row32(0), before.row32(0) + std::size_t(before.width) * before.height);

    other->fill = Color{255, 0, 0, 255};
    other->setNeedsRedraw(true);
    frame->onIdle();

    const pf::PixelRect r = k15x.toDevice(pf::PixelRect{81, 30, 120, 61});
    const pf::Surface after = w->clientBitmap()->surface();
    std::int32_t changed = 0;
    for (std::int32_t y = 0; y < after.height; ++y)
        for (std::int32_t x = 0; x < after.width; ++x) {
            if (after.row32(y)[x] == pixels[std::size_t(y) * after.width + x]) continue;
            ++changed;
            EXPECT_TRUE(r.contains({x, y})) << x << "," << y;
        }
    EXPECT_EQ(changed, r.width() * r.height());
}

}  // namespace
