// The buttons, switches, display controls and option menus under long random sequences of
// calls and input (fixed seeds): odd values and ranges, odd frame geometry, entries added
// and removed, sub-menus, menus answered with any id (or none, or with their window gone),
// clicks, drags, the wheel, removal from the frame and paints. Nothing may crash or trip the
// sanitizers; gestures stay paired and a menu's current entry always names an entry.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <random>

#include "buttons.h"
#include "control_fixture.h"
#include "drawing_fixture.h"
#include "movie_bitmap.h"
#include "option_menu.h"
#include "special_digit.h"
#include "switches.h"
#include "vu_meter.h"

namespace {

using namespace orbitone;
using namespace orbitone::testing;
namespace pf = orbitone::platform;
namespace hl = orbitone::platform::headless;

class CatalogueRobustness : public ControlScreen, public ::testing::WithParamInterface<std::uint32_t> {
protected:
    void SetUp() override {
        ControlScreen::SetUp();
        // Seeding with the suite parameter makes each run repeat the same sequence of calls and
        // input for that seed.
        random.seed(GetParam());
        // The strip is 20 pixels wide and 120 tall, six 20 x 20 squares stacked. Pixels where (x +
        // y) % 5 is 0 are white, the rest take their red from y * 2 and their blue from x * 11,
        // which stay within 0..238 and 0..209.
        strip = paintedImage(20, 20 * 6, [](std::int32_t x, std::int32_t y) {
            return (x + y) % 5 == 0 ? kWhite : pf::makePlatformColor(std::uint8_t(y * 2), 80, std::uint8_t(x * 11));
        });
        // Digit positions for CSpecialDigit; x -5, x 300 and y -40 lie outside the 200 x 150
        // frame.
        const std::int32_t xs[] = {100, 108, 116, -5, 300}, ys[] = {120, 120, 120, 0, -40};
        // The renderer is attached to the second menu below and released by this fixture in
        // TearDown.
        renderer = new CMenuItemRenderer;
        // add hands each control, with the creator's reference, to the frame, so the fixture keeps
        // these pointers without owning them.
        controls = {
            add(new CKickButton({10, 10, 30, 30}, &listener, 1, strip, {0, 20})),
            add(new CMovieButton({40, 10, 60, 30}, &listener, 2, 0, strip, {})),
            add(new CVerticalSwitch({70, 10, 80, 50}, &listener, 3, strip, {})),
            add(new CHorizontalSwitch({90, 10, 110, 30}, &listener, 4, 6, 20, 0, strip, {})),
            add(new CRockerSwitch({120, 10, 140, 30}, &listener, 5, strip, {}, rockerVertical)),
            add(new CRockerSwitch({150, 10, 171, 30}, &listener, 6, -7, strip, {3, 900}, rockerHorizontal)),
            add(new CMovieBitmap({10, 60, 30, 80}, &listener, 7, strip, {})),
            add(new CAutoAnimation({40, 60, 60, 80}, &listener, 8, strip, {})),
            add(new CSpecialDigit({100, 120, 124, 140}, &listener, 9, 42, 5, xs, ys, 8, 20, strip)),
            add(new CVuMeter({70, 60, 90, 120}, strip, nullptr, 6, meterVertical)),
        };
        auto* buffered = new CVuMeter({10, 90, 60, 100}, strip, strip, 0, meterHorizontal);
        buffered->setUseBackBuffer(true);
        controls.push_back(add(buffered));
        // Two menus side by side at x 100..140 and 150..190. The first has the strip and
        // styleCheckCurrent; the second has no image, styleMultipleCheck and the custom renderer.
        // Both also go into controls, so someCall reaches them too.
        for (int i = 0; i < 2; ++i) {
            auto* menu = add(new COptionMenu({100 + 50 * i, 60, 140 + 50 * i, 76}, &listener, 20 + i, nullptr,
                                             i == 0 ? strip : nullptr, i == 0 ? styleCheckCurrent : styleMultipleCheck));
            menus.push_back(menu);
            controls.push_back(menu);
        }
        menus[1]->setItemRenderer(renderer);
        paintFrame();
    }
    void TearDown() override {
        // Only the strip and the renderer were created here; the controls go with the frame in
        // ControlScreen::TearDown.
        strip->release();
        renderer->release();
        ControlScreen::TearDown();
    }

    // Uniform in 0..n-1; n must be at least 1, since n - 1 wraps for 0.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); }
    // One time in three this gives a value just outside 0..1. Otherwise it picks from NaN, both
    // infinities, near-float-max values, signed zeros and values far past any normal range.
    float oddValue() {
        constexpr float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), 3e38f, -3e38f, -0.0f, 0.0f, 1.0f, -1.0f,
                                 2.5f, 1e9f, 7.0f, 40.0f};
        if (pick(3) == 0) return std::uniform_real_distribution<float>(-0.5f, 1.5f)(random);
        return odd[pick(std::size(odd))];
    }
    // w and h are the width and height plus one, so the right and bottom edges can be hit, and a
    // negative size still gives pick at least 1. For example, an area with left 10 and right 30
    // gives w 21, x 10..30, and screen x 110..130 after at().
    pf::PixelPoint onAControl() {
        Rect area;
        controls[pick(controls.size())]->getMouseArea(area);
        const std::int32_t w = std::max(area.getWidth(), 0) + 1, h = std::max(area.getHeight(), 0) + 1;
        return at(area.left + std::int32_t(pick(std::size_t(w))), area.top + std::int32_t(pick(std::size_t(h))));
    }

    // Appending has two of the nine cases. The texts include separators, prefixed strings, an
    // empty string, a tab and nullptr, and the indices run from -2 to 9.
    void someMenuCall(COptionMenu* menu) {
        static const char* texts[] = {"a", "-", "-Gg", "-Tt", "-Mm", "", "b\tc", nullptr};
        switch (pick(9)) {
            case 0:
            case 1: menu->appendItem(texts[pick(std::size(texts))], std::int32_t(pick(12)) - 2); break;
            case 2: menu->removeItem(std::int32_t(pick(12)) - 1); break;
            case 3:
                // Sub-menus are capped at three per menu. Each one gets zero to three entries, and
                // the creator's reference is dropped once the sub-menu is handed over.
                if (menu->getSubMenuCount() < 3) {
                    auto* sub = new COptionMenu({0, 0, 10, 10}, &listener, 30, nullptr, nullptr, std::int32_t(pick(2)));
                    for (std::size_t i = pick(4); i > 0; --i) sub->appendItem(texts[pick(std::size(texts))]);
                    menu->addSubMenu(sub, "sub");
                    sub->release();
                }
                break;
            case 4: menu->setSelectedIndex(std::int32_t(pick(12)) - 1, pick(2) == 0); break;
            case 5: menu->setPrefixWidth(std::int32_t(pick(6))); break;
            case 6: menu->setItemsPerColumn(std::int32_t(pick(5)) - 1); break;
            case 7: menu->markItem(std::int32_t(pick(10)) - 1, pick(2) == 0); break;
            default: {
                char text[kDisplayTextSize];
                menu->getSelectedIndex(text, pick(2) == 0);
                menu->setItemText(std::int32_t(pick(10)) - 1, pick(2) ? "x" : "-Mx");
                break;
            }
        }
    }

    // A menu takes a menu-specific call half the time and a generic control call otherwise.
    void someCall(CControl* control) {
        if (auto* menu = dynamic_cast<COptionMenu*>(control); menu != nullptr && pick(2) == 0) {
            someMenuCall(menu);
            return;
        }
        switch (pick(8)) {
            case 0:
            case 1: control->setValue(oddValue()); break;
            case 2: control->setMin(oddValue()); break;
            case 3: control->setMax(oddValue()); break;
            case 4: control->setTransparent(pick(2) == 0); break;
            case 5:
                // Case 5 acts only on animations and meters; for any other control it does
                // nothing.
                if (auto* animation = dynamic_cast<CAutoAnimation*>(control)) {
                    pick(2) ? animation->nextFrame() : animation->previousFrame();
                    if (pick(3) == 0) animation->startAnimation();
                } else if (auto* meter = dynamic_cast<CVuMeter*>(control)) {
                    meter->setDecayStep(oddValue());
                }
                break;
            case 6: {
                // A control holding the frame's exclusive view is left in place. Otherwise the
                // retain keeps it alive across removeChild(…, false), it is added back at the end
                // of the child order, and the release balances the retain.
                if (frame->getExclusiveView() == control) break;
                control->retain();
                frame->removeChild(control, false);
                frame->addChild(control);
                control->release();
                break;
            }
            default: {
                // The paint context is acquired only for this wheel turn at (0, 0) and released
                // right after.
                CPaintContext* context = frame->acquirePaintContext();
                control->onWheelTurn(context, {0, 0}, oddValue());
                context->release();
                break;
            }
        }
    }

    // Three menu answers are queued first: a quarter are none, the rest any id from 0 to 19. Each
    // of the three modifiers is held with chance 1/5, and the right button is used a quarter of
    // the time.
    void someInput() {
        // Whatever menu opens gets an answer: any id, none.
        for (int i = 0; i < 3; ++i)
            hl::scriptMenuChoice(pick(4) == 0 ? std::nullopt : std::optional<std::uint32_t>(std::uint32_t(pick(20))));
        hl::InputScript input = hl::script();
        std::vector<hl::Modifier> held;
        for (int i = 0; i < 3; ++i)
            if (pick(5) == 0) held.push_back(hl::Modifier(i));
        for (hl::Modifier m : held) input.hold(m);
        const hl::Button button = pick(4) == 0 ? hl::Button::Right : hl::Button::Left;
        switch (pick(3)) {
            case 0:
                input.moveTo(onAControl()).press(button);
                // A drag makes zero to five moves 1..15 ms apart, then releases 1..20 ms after the
                // last move.
                for (std::size_t i = pick(6); i > 0; --i) input.after(std::uint32_t(1 + pick(15))).moveTo(onAControl());
                input.after(std::uint32_t(1 + pick(20))).release(button);
                break;
            case 1: input.moveTo(onAControl()).press(button).after(std::uint32_t(1 + pick(5))).release(button); break;
            default: input.moveTo(onAControl()).after(1).wheel(std::int32_t(pick(5)) - 2); break;
        }
        input.after(1);
        // All three modifiers are let go whether held or not, so none stays down into the next
        // step.
        for (hl::Modifier m : {hl::Modifier::Shift, hl::Modifier::Control, hl::Modifier::Alt}) input.letGo(m);
        play();
        while (hl::pendingInput() > 0) play();
    }

    std::mt19937 random;
    CImage* strip = nullptr;
    CMenuItemRenderer* renderer = nullptr;
    std::vector<CControl*> controls;
    std::vector<COptionMenu*> menus;
};

// Each of the 3000 steps is a call (2 in 6), input (2 in 6), an idle pass or a full paint.
TEST_P(CatalogueRobustness, RandomCallsInputAndPaintsLeaveEveryControlWhole) {
    constexpr int kSteps = 3000;
    for (int step = 0; step < kSteps; ++step) {
        SCOPED_TRACE(step);
        switch (pick(6)) {
            case 0:
            case 1: someCall(controls[pick(controls.size())]); break;
            case 2:
            case 3: someInput(); break;
            case 4: frame->onIdle(); break;
            default: frame->paintNow(nullptr); break;
        }
        // After every step, each menu's current index must lie in -1..entryCount-1 and no menu
        // handle may remain open.
        for (COptionMenu* menu : menus) {
            const std::int32_t current = menu->getCurrentIndex();
            ASSERT_TRUE(current >= -1 && current < menu->getEntryCount()) << current;
            ASSERT_EQ(menu->getMenuHandle(), nullptr);
        }
    }
    // Running begin/end counts per tag must never go negative and must all be zero at the end, so
    // every begin is paired with a later end.
    std::map<std::string, int> open;
    for (const std::string& line : log) {
        if (line.rfind("begin ", 0) == 0) ++open[line.substr(6)];
        if (line.rfind("end ", 0) == 0) --open[line.substr(4)];
        for (const auto& [tag, count] : open) ASSERT_GE(count, 0) << tag;
    }
    for (const auto& [tag, count] : open) EXPECT_EQ(count, 0) << tag;
    EXPECT_GT(hl::shownMenus().size(), 50u);  // the run did open menus
    // idles counts only the passes made while the mouse is held, so this number shows that drags
    // took place.
    EXPECT_GT(editor.idles, 300);             // and drag the controls
}

// Three fixed seeds, each a separate reproducible run.
INSTANTIATE_TEST_SUITE_P(Seeds, CatalogueRobustness, ::testing::Values(3u, 17u, 20240612u));

}  // namespace
