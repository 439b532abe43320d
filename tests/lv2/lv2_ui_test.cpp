// The LV2 UI in-process on the headless screen, as a host drives it: instantiation in the
// host's window with the features a host offers, port events shown on the panel and never
// written back, the user's changes written to the control ports inside ui:touch, refusals
// that leave nothing behind, and random host and user sequences.
#include "lv2_ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include "anim_knob.h"
#include "effect_base.h"
#include "effect_base_ex.h"
#include "frame.h"
#include "headless.h"
#include "knob.h"
#include "lv2_ports.h"
#include "modulator_editor.h"
#include "on_off_button.h"
#include "panel_views.h"
#include "parameters.h"
#include "slider.h"
#include "text_edit.h"
#include "value_text.h"
#include "window_backend.h"
#include "windowing.h"
#include "zyl_abi.h"

namespace orbitone::lv2 {
namespace {

namespace hl = platform::headless;
namespace pf = platform;

// The host window's top-left corner on the headless screen; the panel fills that window from its
// origin, so at() turns panel coordinates into screen points by adding this.
constexpr pf::PixelPoint kOrigin{100, 50};
constexpr std::uint32_t kIdlePeriod = 20;  // ms between the host's idle ticks

// What the host heard from the UI, in order.
struct HostEvent {
    // Only a write carries a value; grab and release leave it at 0, which the defaulted == still
    // compares.
    enum Kind { write, grab, release } kind;
    std::uint32_t port;
    float value = 0.0f;
    bool operator==(const HostEvent&) const = default;
};

// Indexes the names by the enumerator's value, so the array must follow the order write, grab,
// release.
std::string describe(const HostEvent& e) {
    const char* kinds[] = {"write", "grab", "release"};
    return std::string(kinds[e.kind]) + " " + std::to_string(e.port) +
           (e.kind == HostEvent::write ? " " + std::to_string(e.value) : "");
}

// A host: its window on the headless screen, the features it offers and what it heard.
class UiHost {
public:
    // The window is exactly the panel's 352 by 262. The resize and touch handles are this, so a
    // UiHost must stay where it was built; the fixture emplaces it in a std::optional and never
    // moves it.
    UiHost() {
        window = hl::createHostWindow({"Lv2TestHost", "Host", pf::kStyleVisible,
                                       {kOrigin.x, kOrigin.y, kOrigin.x + 352, kOrigin.y + 262},
                                       nullptr, nullptr});
        resize = {this, &UiHost::onResize};
        touch = {this, &UiHost::onTouch};
    }

    // The features, each one left out when asked.
    std::vector<const LV2_Feature*> features(bool withResize = true, bool withTouch = true) {
        // Each call refills the member features and returns pointers to them, so a list stays
        // valid only while this host lives. The idle feature carries no data, and the list ends
        // with a null entry as LV2 requires.
        parentFeature = {LV2_UI__parent, window};
        resizeFeature = {LV2_UI__resize, &resize};
        touchFeature = {LV2_UI__touch, &touch};
        idleFeature = {LV2_UI__idleInterface, nullptr};
        std::vector<const LV2_Feature*> list = {&parentFeature, &idleFeature};
        if (withResize) list.push_back(&resizeFeature);
        if (withTouch) list.push_back(&touchFeature);
        list.push_back(nullptr);
        return list;
    }

    // Every call counts in writes, malformed ones too. A write that is not one float in protocol 0
    // keeps only its port and reaches neither heard nor onEachWrite.
    static void onWrite(LV2UI_Controller controller, uint32_t port, uint32_t size,
                        uint32_t protocol, const void* buffer) {
        auto* host = static_cast<UiHost*>(controller);
        ++host->writes;
        if (size != sizeof(float) || protocol != 0) {
            host->malformed.push_back(port);
            return;
        }
        float value = 0;
        std::memcpy(&value, buffer, sizeof value);
        host->heard.push_back({HostEvent::write, port, value});
        if (host->onEachWrite) host->onEachWrite(port, value);
    }
    // Returning 0 tells the UI the resize was accepted.
    static int onResize(LV2UI_Feature_Handle handle, int width, int height) {
        static_cast<UiHost*>(handle)->sizes.emplace_back(width, height);
        return 0;
    }
    static void onTouch(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
        static_cast<UiHost*>(handle)->heard.push_back(
            {grabbed ? HostEvent::grab : HostEvent::release, port});
    }

    // The host's top-level window, handed to the UI as its ui:parent.
    pf::Window* window = nullptr;
    // Backing storage for the pointers that features() returns.
    LV2_Feature parentFeature{}, resizeFeature{}, touchFeature{}, idleFeature{};
    LV2UI_Resize resize{};
    LV2UI_Touch touch{};
    std::vector<HostEvent> heard;
    std::vector<std::uint32_t> malformed;  // ports of writes that were not one float
    std::vector<std::pair<int, int>> sizes;
    int writes = 0;
    // When set, runs after each well-formed write is recorded, so a test can check the effect's
    // state at that moment.
    std::function<void(std::uint32_t, float)> onEachWrite;
};

// The headless windows that are alive, the host's among them.
int liveWindows() {
    int count = 0;
    // isWindow converts to 0 or 1, so only windows the headless screen still accepts are counted.
    for (pf::Window* w : pf::detail::allWindows()) count += pf::isWindow(w);
    return count;
}

class Lv2UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The screen is reset before the host is built, so each test starts with the host's window
        // as the only live one.
        hl::reset();
        host.emplace();
        ASSERT_NE(host->window, nullptr);
    }
    void TearDown() override {
        // The UI is deleted while the host's window and features still exist; only then is the
        // host destroyed and the screen reset.
        delete ui;
        ui = nullptr;
        host.reset();
        hl::reset();
    }

    // The feature structs live in the host, so the list built here can go out of scope once create
    // returns; the knob mode is set only after create succeeds, because the record comes from the
    // UI's own panel model.
    void instantiate(bool withResize = true, bool withTouch = true) {
        const auto features = host->features(withResize, withTouch);
        ui = Lv2Ui::create(kPluginUri, &UiHost::onWrite, &*host, &widget, features.data());
        ASSERT_NE(ui, nullptr);
        // The knobs follow a straight drag (the mode is the process's, so it is set here).
        zyl::EffectRecord* record = ui->panelModel()->effectRecord();
        // Linear mode makes a vertical drag of N pixels move a knob by N over kLinearDragPixels,
        // which is what the expected values below are derived from.
        record->dispatchProc(record, zyl::plugOpKnobMode, 0, kKnobDragModeLinear, nullptr, 0);
    }

    ModulatorEditor* editor() const {
        auto* effect = dynamic_cast<EffectBaseEx*>(ui->panelModel());
        // Null when the model is not an EffectBaseEx or its editor is not a ModulatorEditor.
        return effect ? dynamic_cast<ModulatorEditor*>(effect->editor()) : nullptr;
    }
    float parameter(std::int32_t index) const { return ui->panelModel()->readParameter(index); }

    void portEvent(std::uint32_t port, float value) {
        // Four bytes in protocol 0 form the control-port event the UI accepts; the other forms are
        // tested for refusal below.
        ui->portEvent(port, sizeof value, 0, &value);
    }
    // The host's loop: an idle tick every 20 ms until the scripted input has happened.
    void play() {
        // Each idle returning 0 means the UI is still open. The sleeps between ticks let the
        // script's after() delays elapse, and the last tick handles whatever the final input
        // caused.
        EXPECT_EQ(ui->idle(), 0);
        while (hl::pendingInput() != 0) {
            pf::sleepMilliseconds(kIdlePeriod);
            EXPECT_EQ(ui->idle(), 0);
        }
        EXPECT_EQ(ui->idle(), 0);
    }

    static pf::PixelPoint at(std::int32_t x, std::int32_t y) { return {kOrigin.x + x, kOrigin.y + y}; }
    // The midpoint is integer-averaged, so for bounds 19..61 it is 40.
    static pf::PixelPoint centreOf(CView* view) {
        Rect r;
        view->getBounds(r);
        return at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    // An optional, so SetUp can build the host after the screen reset and TearDown can destroy it
    // before the next one.
    std::optional<UiHost> host;
    Lv2Ui* ui = nullptr;
    // Receives the panel's native handle from create.
    LV2UI_Widget widget = nullptr;
};

TEST_F(Lv2UiTest, OpensThePanelInTheHostsWindowAndTellsItsSize) {
    instantiate();
    ASSERT_NE(editor(), nullptr);
    CFrame* frame = editor()->getFrame();
    ASSERT_NE(frame, nullptr);
    pf::Window* panel = frame->getWindow();
    ASSERT_TRUE(pf::isWindow(panel));
    EXPECT_EQ(pf::getParent(panel), host->window);
    // The widget handed to the host is the panel window's native handle, not a pointer to a UI
    // object.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(widget), pf::nativeHandleOf(panel));
    pf::PixelRect r;
    ASSERT_TRUE(pf::getClientRect(panel, r));
    EXPECT_EQ(r, (pf::PixelRect{0, 0, 352, 262}));
    // The resize feature is called exactly once, with the panel's size at scale 1.
    EXPECT_EQ(host->sizes, (std::vector<std::pair<int, int>>{{352, 262}}));
    // Opening reports nothing: the host's values come in as port events.
    EXPECT_TRUE(host->heard.empty());
    EXPECT_EQ(ui->idle(), 0);
}

TEST_F(Lv2UiTest, CleanupClosesThePanelAndLeavesOnlyTheHostsWindow) {
    // Before instantiation only the host's window exists.
    EXPECT_EQ(liveWindows(), 1);
    instantiate();
    EXPECT_GT(liveWindows(), 1);
    // One frame window for the one panel, none after the UI is deleted.
    const int framesBefore = frameWindowCount();
    EXPECT_EQ(framesBefore, 1);
    delete ui;
    ui = nullptr;
    EXPECT_EQ(liveWindows(), 1);
    EXPECT_EQ(frameWindowCount(), 0);
    EXPECT_TRUE(pf::isWindow(host->window));
    // A second UI in the same window works as the first did.
    instantiate();
    EXPECT_EQ(frameWindowCount(), 1);
}

TEST_F(Lv2UiTest, RefusesWhatItCannotShowAndLeavesNothingBehind) {
    // An X window id larger than any the server gives: refused before a display is opened.
    void* const noSuchWindow = reinterpret_cast<void*>(std::uintptr_t{1} << 40);
    const LV2_Feature parent{LV2_UI__parent, host->window};
    const LV2_Feature nullParent{LV2_UI__parent, nullptr};
    const LV2_Feature badParent{LV2_UI__parent, noSuchWindow};
    const LV2_Feature idle{LV2_UI__idleInterface, nullptr};
    // Only the first list has the idle feature with a parent; the null and bad parent lists hold
    // the parent alone, so those cases are refused on the parent itself.
    const LV2_Feature* withParent[] = {&idle, &parent, nullptr};
    const LV2_Feature* withoutParent[] = {&idle, nullptr};
    const LV2_Feature* withNullParent[] = {&nullParent, nullptr};
    const LV2_Feature* withBadParent[] = {&badParent, nullptr};
    const struct {
        const char* what;
        const char* uri;
        const LV2_Feature* const* features;
    } cases[] = {
        {"another plug-in", "urn:tarvane:other", withParent},
        {"no plug-in", nullptr, withParent},
        {"no features", kPluginUri, nullptr},
        {"no parent", kPluginUri, withoutParent},
        {"a null parent", kPluginUri, withNullParent},
        {"a parent that is no window", kPluginUri, withBadParent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LV2UI_Widget shown = nullptr;
        // For each case, create must return null and leave the widget untouched; deleting a null
        // pointer does nothing.
        Lv2Ui* refused = Lv2Ui::create(c.uri, &UiHost::onWrite, &*host, &shown, c.features);
        EXPECT_EQ(refused, nullptr);
        delete refused;
        EXPECT_EQ(shown, nullptr);
        // After each refusal the host's window is still the only live one.
        EXPECT_EQ(liveWindows(), 1);
        EXPECT_EQ(frameWindowCount(), 0);
    }
    // No refused instantiation called the write function.
    EXPECT_EQ(host->writes, 0);
}

TEST_F(Lv2UiTest, PortEventsMoveTheControlsAndAreNotWrittenBack) {
    instantiate();
    ModulatorEditor& panel = *editor();
    const struct {
        std::uint32_t port;
        float value;
        std::function<void()> check;
    } cases[] = {
        {2, 0.25f, [&] { EXPECT_EQ(panel.knobFor(2)->getValue(), 0.25f); }},
        {3, 0.0f, [&] {
             char text[kTextEditMaxLength + 1];
             panel.valueBoxFor(3)->getText(text);
             EXPECT_STREQ(text, "-100%");
         }},
        {9, 0.4f, [&] { EXPECT_EQ(panel.outputSliderControl()->getValue(), 0.4f); }},
        {10, 1.0f, [&] { EXPECT_EQ(panel.lockButtonControl()->getValue(), 1.0f); }},
        {12, 1.0f, [&] { EXPECT_EQ(panel.invertButton()->getValue(), 1.0f); }},
        {14, 0.8f, [&] { EXPECT_EQ(panel.waveButton(14, 3)->getValue(), 1.0f); }},
        {15, 0.5f, [&] { EXPECT_EQ(panel.rangeSlider()->getValue(), 2 * kRangeSliderStep); }},
        {16, 0.0f, [&] { EXPECT_EQ(panel.waveButton(16, 0)->getValue(), 1.0f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("port " + std::to_string(c.port));
        portEvent(c.port, c.value);
        // Port numbers double as parameter indices here, so each event must leave the effect
        // holding the exact value sent.
        EXPECT_EQ(parameter(static_cast<std::int32_t>(c.port)), c.value);
        c.check();
        // A port event must not make the UI write anything, even on the next idle tick.
        EXPECT_EQ(ui->idle(), 0);
    }
    EXPECT_EQ(host->writes, 0);
    EXPECT_TRUE(host->heard.empty());
}

TEST_F(Lv2UiTest, EventsOfOtherPortsFormatsOrSizesAreIgnored) {
    instantiate();
    float values[kParameterCount];
    // Snapshot of every parameter, compared after the malformed events.
    for (std::int32_t i = 0; i < kParameterCount; ++i) values[i] = parameter(i);
    const float value = 0.625f;
    const double wide = 0.625;
    ui->portEvent(2, sizeof value, 1, &value);         // not a float protocol
    ui->portEvent(2, sizeof wide, 0, &wide);           // not one float
    ui->portEvent(2, 0, 0, &value);                    // nothing
    ui->portEvent(2, sizeof value, 0, nullptr);        // no buffer
    // The audio ports and the out-of-range ports are not parameters and must change nothing.
    ui->portEvent(portInputLeft, sizeof value, 0, &value);   // audio
    ui->portEvent(portOutputRight, sizeof value, 0, &value);
    ui->portEvent(kPortCount, sizeof value, 0, &value);     // beyond the ports
    ui->portEvent(0xFFFFFFFFu, sizeof value, 0, &value);
    for (std::int32_t i = 0; i < kParameterCount; ++i) EXPECT_EQ(parameter(i), values[i]) << i;
    EXPECT_EQ(host->writes, 0);
}

// A user change on the panel, and what the host must hear of it.
struct UserChange {
    const char* what;
    std::uint32_t port;
    // The value of the final write the host hears before the release.
    float lastValue;
    void (*script)(Lv2UiTest&, ModulatorEditor&);
};

// Lets gtest print a parameter as its name in failure messages.
void PrintTo(const UserChange& change, std::ostream* out) { *out << change.what; }

class Lv2UiChanges : public Lv2UiTest, public ::testing::WithParamInterface<UserChange> {
public:
    // Presses at the knob's centre, moves up 10 pixels every 30 ms to 60 pixels above, then
    // releases; from a value of 0 in linear mode that ends at 60 over kLinearDragPixels.
    static void knobDragUp(Lv2UiTest& t, ModulatorEditor& panel) {
        const pf::PixelPoint middle = centreOf(panel.knobFor(2));
        auto input = hl::script();
        input.moveTo(middle).press(hl::Button::Left);
        for (int dy = 10; dy <= 60; dy += 10) input.after(30).moveTo({middle.x, middle.y - dy});
        input.after(30).release(hl::Button::Left);
    }
    // A click held for 40 ms, so the press and the release fall in different idle ticks.
    static void lockClick(Lv2UiTest&, ModulatorEditor& panel) {
        hl::script().moveTo(centreOf(panel.lockButtonControl())).press(hl::Button::Left).after(40).release(
            hl::Button::Left);
    }
    static void triangleClick(Lv2UiTest&, ModulatorEditor& panel) {
        hl::script().moveTo(centreOf(panel.waveButton(14, 3))).press(hl::Button::Left).after(40).release(
            hl::Button::Left);
    }
};

TEST_P(Lv2UiChanges, AreWrittenToTheControlPortInsideATouch) {
    const UserChange& change = GetParam();
    instantiate();
    // Puts the knob, lock and wave controls at known values first, so each script changes its
    // control from there.
    portEvent(2, 0.0f);
    portEvent(10, 0.0f);
    portEvent(14, 0.3f);
    host->onEachWrite = [this](std::uint32_t port, float value) {
        // The effect holds the value before the host hears of it.
        EXPECT_EQ(parameter(static_cast<std::int32_t>(port)), value);
    };
    change.script(*this, *editor());
    play();

    const std::vector<HostEvent>& heard = host->heard;
    // At least a grab, one write and a release.
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard.front(), (HostEvent{HostEvent::grab, change.port}));
    EXPECT_EQ(heard.back(), (HostEvent{HostEvent::release, change.port}));
    // Starts below every value these writes can take, so the first write always passes the
    // non-decreasing check.
    float previous = -1.0f;
    for (std::size_t i = 1; i + 1 < heard.size(); ++i) {
        SCOPED_TRACE(describe(heard[i]));
        EXPECT_EQ(heard[i].kind, HostEvent::write);
        EXPECT_EQ(heard[i].port, change.port);
        EXPECT_GE(heard[i].value, previous);
        previous = heard[i].value;
    }
    // The last write before the release carries the expected end value; the size check above
    // ensures at least one write exists.
    EXPECT_FLOAT_EQ(previous, change.lastValue);
    EXPECT_TRUE(host->malformed.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Controls, Lv2UiChanges,
    ::testing::Values(UserChange{"knob", 2, 60.0f / kLinearDragPixels, &Lv2UiChanges::knobDragUp},
                      UserChange{"lock", 10, 1.0f, &Lv2UiChanges::lockClick},
                      UserChange{"wave", 14, kWaveButtonValues[3], &Lv2UiChanges::triangleClick}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Lv2UiTest, WithoutTouchOrResizeTheChangesStillReachTheHost) {
    instantiate(false, false);
    // Without the resize feature the UI reports no size.
    EXPECT_TRUE(host->sizes.empty());
    portEvent(2, 0.0f);
    Lv2UiChanges::knobDragUp(*this, *editor());
    play();
    ASSERT_FALSE(host->heard.empty());
    // Without the touch feature there is no grab or release, only writes.
    for (const HostEvent& e : host->heard) EXPECT_EQ(e.kind, HostEvent::write) << describe(e);
    EXPECT_FLOAT_EQ(host->heard.back().value, 60.0f / kLinearDragPixels);
}

TEST_F(Lv2UiTest, AHostWithoutAWriteFunctionLosesNothingElse) {
    const auto features = host->features();
    // A null write function and controller: the UI must still open, change the effect and use the
    // touch feature.
    ui = Lv2Ui::create(kPluginUri, nullptr, nullptr, &widget, features.data());
    ASSERT_NE(ui, nullptr);
    Lv2UiChanges::lockClick(*this, *editor());
    play();
    EXPECT_EQ(parameter(10), 1.0f);
    // Touch still reaches the host, while no write is recorded.
    EXPECT_EQ(host->heard, (std::vector<HostEvent>{{HostEvent::grab, 10}, {HostEvent::release, 10}}));
}

TEST_F(Lv2UiTest, IdleAnswersOneOnceTheHostsWindowIsGone) {
    instantiate();
    EXPECT_EQ(ui->idle(), 0);
    ASSERT_TRUE(pf::destroyWindow(host->window));
    // Once the parent is gone, idle answers 1 on every call.
    EXPECT_EQ(ui->idle(), 1);
    EXPECT_EQ(ui->idle(), 1);
    portEvent(2, 0.5f);  // still stored, nothing to show it on
    EXPECT_EQ(parameter(2), 0.5f);
    delete ui;
    ui = nullptr;
    // With the host's window destroyed too, nothing is left after the UI is deleted.
    EXPECT_EQ(liveWindows(), 0);
    EXPECT_EQ(frameWindowCount(), 0);
}

// Random host and user sequences: port events of any value (NaN and values outside 0..1
// among them) and of any port, idle ticks, clicks and drags anywhere on the panel. Every
// write is one float on a parameter port, the value the effect holds at that moment; no
// port event is ever written back; touches pair up on one port at a time.
TEST_F(Lv2UiTest, RandomHostAndUserSequencesKeepThePanelAndTheHostInStep) {
    instantiate();
    // A fixed seed, so every run plays the same 1500 steps.
    std::mt19937 random(20240611);
    // Set only around a port event, so any write arriving during one is a write back.
    bool inPortEvent = false;
    host->onEachWrite = [&](std::uint32_t port, float value) {
        EXPECT_FALSE(inPortEvent) << "port event written back on port " << port;
        // An ASSERT here only leaves the lambda; the loop notices it through HasFatalFailure
        // below.
        ASSERT_TRUE(isParameterPort(port));
        const float held = parameter(static_cast<std::int32_t>(port));
        EXPECT_TRUE(held == value || (std::isnan(held) && std::isnan(value))) << port;
    };
    // Both bounds are inclusive.
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const float specials[] = {0.0f, 1.0f, -0.5f, 2.0f, std::numeric_limits<float>::quiet_NaN(), 0.1f, 0.55f};
    for (int step = 0; step < 1500; ++step) {
        // Of the six outcomes, two send a port event, one plays a gesture and three sleep and
        // idle.
        switch (uniform(0, 5)) {
        case 0:
        case 1: {
            // Ports up to kPortCount + 2, so events past the last port are also sent.
            const auto port = static_cast<std::uint32_t>(uniform(0, kPortCount + 2));
            // One time in five the value is one of the specials, out-of-range values and NaN among
            // them.
            const float value = uniform(0, 4) == 0 ? specials[uniform(0, 6)]
                                                   : std::uniform_real_distribution<float>(0, 1)(random);
            inPortEvent = true;
            portEvent(port, value);
            inPortEvent = false;
            if (isParameterPort(port)) {
                const float held = parameter(static_cast<std::int32_t>(port));
                // Parameter ports keep the value exactly as sent, NaN included; NaN is compared
                // through isnan since NaN never equals itself.
                EXPECT_TRUE(held == value || (std::isnan(held) && std::isnan(value)));
            }
            break;
        }
        case 2: {
            auto input = hl::script();
            // The press is always on the panel, while later moves may go up to 20 pixels past its
            // edges.
            input.moveTo(at(uniform(0, 351), uniform(0, 261))).press(hl::Button::Left);
            for (int moves = uniform(0, 4); moves > 0; --moves)
                input.after(uniform(5, 40)).moveTo(at(uniform(-20, 370), uniform(-20, 280)));
            input.after(uniform(5, 60)).release(hl::Button::Left);
            play();
            break;
        }
        default:
            pf::sleepMilliseconds(static_cast<std::uint32_t>(uniform(0, 30)));
            EXPECT_EQ(ui->idle(), 0);
            break;
        }
        // Stops the run at the first fatal failure, including one raised in the write callback.
        if (HasFatalFailure()) return;
    }
    // Touches: grab and release alternate, each release on the port grabbed.
    std::optional<std::uint32_t> grabbed;
    for (const HostEvent& e : host->heard) {
        if (e.kind == HostEvent::grab) {
            EXPECT_FALSE(grabbed) << describe(e);
            grabbed = e.port;
        } else if (e.kind == HostEvent::release) {
            EXPECT_EQ(grabbed, e.port) << describe(e);
            grabbed.reset();
        }
    }
    EXPECT_FALSE(grabbed);
    EXPECT_TRUE(host->malformed.empty());
    // At least one random gesture must have changed a control.
    EXPECT_GT(host->writes, 0);
}

}  // namespace
}  // namespace orbitone::lv2

namespace orbitone::lv2 {
namespace {

// A URID map of the test's own, numbering URIs as they come.
struct TestUridMap {
    // Searches the URIs already seen; a known URI gets its old number, a new one is appended and
    // numbered from 1, since URID 0 means no URID.
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) {
        auto* self = static_cast<TestUridMap*>(handle);
        for (std::size_t i = 0; i < self->uris.size(); ++i)
            if (self->uris[i] == uri) return LV2_URID(i + 1);
        self->uris.emplace_back(uri);
        return LV2_URID(self->uris.size());
    }
    LV2_URID id(const char* uri) { return mapUri(this, uri); }
    std::vector<std::string> uris;
    // The map's handle is this, so a TestUridMap must stay where it was built while the map is in
    // use.
    LV2_URID_Map map{this, &TestUridMap::mapUri};
};

// The host's options with one ui:scaleFactor (and an option of another key before it).
struct ScaleOptions {
    template <typename T>
    ScaleOptions(TestUridMap& urids, const char* type, T value) : bytes(sizeof(T)) {
        std::memcpy(bytes.data(), &value, sizeof(T));
        list[0] = {LV2_OPTIONS_INSTANCE, 0, urids.id(LV2_UI__updateRate), sizeof(float), urids.id(LV2_ATOM__Float),
                   &rate};
        list[1] = {LV2_OPTIONS_INSTANCE, 0, urids.id(LV2_UI__scaleFactor), std::uint32_t(sizeof(T)), urids.id(type),
                   bytes.data()};
        // An all-zero option ends the list.
        list[2] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        // The feature points at list, so a ScaleOptions must stay in place while its feature is in
        // use.
        feature = {LV2_OPTIONS__options, list};
    }
    float rate = 60.0f;
    std::vector<std::uint8_t> bytes;
    LV2_Options_Option list[3]{};
    LV2_Feature feature{};
};

TEST(Lv2UiScale, TheHostsScaleFactorIsReadAsTheNearestSupportedScale) {
    struct Case {
        const char* name;
        std::function<std::optional<pf::DeviceScale>(TestUridMap&)> read;
        // The expected scale in half steps, so 2.0 is 4 and 1.5 is 3.
        std::int32_t halves;  // 0: none
    };
    // With withMap false the map's slot holds null, which ends the list right after the options.
    auto with = [](auto value, const char* type, bool withMap = true) {
        return [=](TestUridMap& urids) {
            ScaleOptions options(urids, type, value);
            const LV2_Feature mapFeature{LV2_URID__map, &urids.map};
            const LV2_Feature* features[] = {&options.feature, withMap ? &mapFeature : nullptr, nullptr};
            return hostScaleFactor(features);
        };
    };
    const Case cases[] = {
        {"float 2", with(2.0f, LV2_ATOM__Float), 4},
        {"float 1.75", with(1.75f, LV2_ATOM__Float), 3},
        {"double 1.5", with(1.5, LV2_ATOM__Double), 3},
        {"int 3", with(std::int32_t{3}, LV2_ATOM__Int), 6},
        {"float 1", with(1.0f, LV2_ATOM__Float), 2},
        {"float NaN", with(std::numeric_limits<float>::quiet_NaN(), LV2_ATOM__Float), 0},
        {"float -2", with(-2.0f, LV2_ATOM__Float), 0},
        {"a string", with(std::int32_t{2}, LV2_ATOM__String), 0},
        {"a float of the wrong size", with(2.0, LV2_ATOM__Float), 0},
        {"no URID map", with(2.0f, LV2_ATOM__Float, false), 0},
        {"no options", [](TestUridMap& urids) {
             const LV2_Feature mapFeature{LV2_URID__map, &urids.map};
             const LV2_Feature* features[] = {&mapFeature, nullptr};
             return hostScaleFactor(features);
         }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestUridMap urids;
        const auto scale = c.read(urids);
        if (c.halves == 0) {
            EXPECT_FALSE(scale.has_value());
        } else {
            ASSERT_TRUE(scale.has_value());
            EXPECT_EQ(scale->halves(), c.halves);
        }
    }
    // A null feature list gives no scale.
    EXPECT_FALSE(hostScaleFactor(nullptr).has_value());
}

// At the host's factor of 2 the panel's window is twice the panel, and the host is told
// that size; ORBITONE_UI_SCALE overrides the host.
TEST_F(Lv2UiTest, TheHostsScaleFactorSizesThePanelAndTheEnvironmentOverridesIt) {
    ::unsetenv(kUiScaleVariable);
    struct Case {
        const char* environment;  // null: unset
        std::int32_t width, height;
    };
    // Unset, the host's factor of 2 doubles the window to 704 by 524; with 1.5 in the environment
    // it is 528 by 393, 262 times 1.5 being 393.
    for (const Case& c : {Case{nullptr, 704, 524}, Case{"1.5", 528, 393}}) {
        SCOPED_TRACE(c.environment ? c.environment : "unset");
        if (c.environment != nullptr) ::setenv(kUiScaleVariable, c.environment, 1);
        host->sizes.clear();
        TestUridMap urids;
        ScaleOptions options(urids, LV2_ATOM__Float, 2.0f);
        const LV2_Feature mapFeature{LV2_URID__map, &urids.map};
        std::vector<const LV2_Feature*> features = host->features();
        // The options and the URID map go in front of the host's usual features.
        features.insert(features.begin(), {&options.feature, &mapFeature});
        ui = Lv2Ui::create(kPluginUri, &UiHost::onWrite, &*host, &widget, features.data());
        ::unsetenv(kUiScaleVariable);
        ASSERT_NE(ui, nullptr);
        pf::PixelRect r;
        ASSERT_TRUE(pf::getClientRect(editor()->getFrame()->getWindow(), r));
        EXPECT_EQ(r, (pf::PixelRect{0, 0, c.width, c.height}));
        EXPECT_EQ(host->sizes, (std::vector<std::pair<int, int>>{{c.width, c.height}}));
        Rect logical;
        // The frame's logical bounds stay 352 by 262 at any scale; only the window grows.
        EXPECT_EQ(editor()->getFrame()->getBounds(logical), (Rect{0, 0, 352, 262}));
        // Deleted inside the loop so the next case creates its own UI, leaving TearDown nothing to
        // delete.
        delete ui;
        ui = nullptr;
    }
}

}  // namespace
}  // namespace orbitone::lv2
