// The frame-owning editor base on the headless screen: its answers with and without a
// frame, the idle throttle while the mouse is held (on the virtual clock), the guard
// against a nested idle, what it dispatches while tracking, and what reaches the host.
#include "gui_editor_base.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "component_services.h"
#include "effect_base_ex.h"
#include "frame.h"
#include "headless.h"
#include "view_fixture.h"
#include "windowing.h"

namespace orbitone {
namespace {

namespace pf = platform;
namespace hl = platform::headless;
using testing::Log;
using testing::Probe;

// The host's callback: records every call, and on hostOpIdle runs what the test asks
// (a host that idles its editors from inside its own idle, for one).
struct Host {
    std::vector<std::int32_t> opcodes;
    std::vector<std::int32_t> indices;
    std::function<void()> onIdle;

    static std::intptr_t callback(zyl::EffectRecord*, std::int32_t opcode, std::int32_t index,
                                  std::intptr_t, void*, float) {
        Host* host = active;
        if (host == nullptr) return 0;
        host->opcodes.push_back(opcode);
        host->indices.push_back(index);
        if (opcode == zyl::hostOpVersion) return 2300;
        if (opcode == zyl::hostOpIdle && host->onIdle) host->onIdle();
        return opcode == zyl::hostOpGestureBegin || opcode == zyl::hostOpGestureEnd ? 1 : 0;
    }
    int count(std::int32_t opcode) const {
        int n = 0;
        for (const std::int32_t o : opcodes) n += o == opcode;
        return n;
    }
    static inline Host* active = nullptr;
};

// A concrete editor as small as can be: a 352 x 262 frame with one probe view, and a
// count of its refreshes.
class PanelEditor : public GuiEditorBase {
public:
    PanelEditor(EffectBaseEx* effect, Log* log) : GuiEditorBase(effect), log(log) {
        bounds = {0, 0, 262, 352};
    }
    ~PanelEditor() override { closeEditor(); }

    bool openEditor(void* parent) override {
        GuiEditorBase::openEditor(parent);
        frame = new CFrame(testing::kPanel, parent, this);
        probe = new Probe({10, 10, 110, 60}, "probe", log);
        frame->addChild(probe);
        return true;
    }
    void closeEditor() override {
        GuiEditorBase::closeEditor();
        delete frame;
        frame = nullptr;
        probe = nullptr;
    }
    void refreshEditor() override { ++refreshes; }
    // As if the last full tracking pass had put its mark at `ticks`.
    void markAt(std::uint32_t ticks) { nextIdleTicks = ticks; }

    Log* log;
    Probe* probe = nullptr;
    int refreshes = 0;
};

class EditorBaseTest : public testing::HeadlessScreen {
protected:
    void SetUp() override {
        HeadlessScreen::SetUp();
        Host::active = &calls;
    }
    void TearDown() override {
        delete effect;  // deletes the editor
        Host::active = nullptr;
        HeadlessScreen::TearDown();
    }
    void* parent() const { return host; }
    void open() { ASSERT_TRUE(editor->openEditor(parent())); }

    Host calls;
    Log log;
    EffectBaseEx* effect = new EffectBaseEx(&Host::callback, 1, 17);
    PanelEditor* editor = new PanelEditor(effect, &log);
};

TEST_F(EditorBaseTest, AttachesItselfAndHoldsTheComponentServices) {
    EXPECT_EQ(effect->editor(), editor);
    EXPECT_NE(effect->effectRecord()->recordFlags & zyl::flagEditorAttached, 0);
    const std::int32_t holds = pf::componentServiceHolds();
    EXPECT_GE(holds, 1);
    for (int i = 0; i < 50; ++i) {
        auto* other = new EffectBaseEx(&Host::callback, 1, 17);
        new PanelEditor(other, nullptr);
        EXPECT_EQ(pf::componentServiceHolds(), holds + 1);
        delete other;
    }
    EXPECT_EQ(pf::componentServiceHolds(), holds);
}

TEST_F(EditorBaseTest, BoundsAreTheSameRecordBeforeAndAfterOpening) {
    zyl::EditorBounds* before = nullptr;
    ASSERT_TRUE(editor->getEditorBounds(&before));
    open();
    zyl::EditorBounds* after = nullptr;
    ASSERT_TRUE(editor->getEditorBounds(&after));
    EXPECT_EQ(before, after);
    EXPECT_EQ(after->top, 0);
    EXPECT_EQ(after->left, 0);
    EXPECT_EQ(after->bottom, 262);
    EXPECT_EQ(after->right, 352);
}

TEST_F(EditorBaseTest, WithoutAFrameEveryRequestIsHarmless) {
    EditorKeyRecord key{'a', 0, 0};
    EXPECT_EQ(editor->editorKeyDown(&key), -1);
    EXPECT_EQ(editor->editorKeyUp(&key), -1);
    EXPECT_FALSE(editor->editorWheel(1.0f));
    zyl::EditorBounds area{0, 0, 10, 10};
    editor->paintEditorArea(&area);
    editor->paintEditorArea(nullptr);
    EXPECT_FALSE(editor->isEditorOpen());
    // idle runs only the refresh hook
    editor->requestRefresh();
    editor->editorIdle();
    EXPECT_EQ(editor->refreshes, 1);
    editor->editorIdle();
    EXPECT_EQ(editor->refreshes, 1);
}

TEST_F(EditorBaseTest, OpeningAsksForARefreshAndIdleRepaintsThroughTheFrame) {
    open();
    EXPECT_TRUE(editor->isEditorOpen());
    pump();  // the window's first paint
    log.clear();
    editor->editorIdle();
    EXPECT_EQ(editor->refreshes, 1);
    editor->probe->setNeedsRedraw(true);
    editor->editorIdle();
    EXPECT_EQ(log, Log{"probe paint"});
    // every parameter store asks for a refresh, from any thread
    editor->parameterChanged(3, 0.5f);
    editor->editorIdle();
    EXPECT_EQ(editor->refreshes, 2);
}

TEST_F(EditorBaseTest, TheHostsIdleDispatchesWhatWaitsForTheFramesWindow) {
    open();
    // In a host nothing else dispatches the window's messages: its first paint and a
    // click come with the host's idle tick.
    log.clear();
    editor->editorIdle();
    EXPECT_EQ(log, Log{"probe paint"});
    ASSERT_TRUE(pf::postMessage(editor->getFrame()->getWindow(), pf::Message::LeftButtonDown,
                                pf::kHeldLeft, pf::packPoint(20, 20)));
    log.clear();
    editor->editorIdle();
    EXPECT_EQ(log, Log{"probe down 20,20 buttons 1"});
}

TEST_F(EditorBaseTest, KeysAndTheWheelReachTheFrame) {
    open();
    pump();
    editor->probe->keyAnswer = 1;
    EditorKeyRecord key{'a', 0, 0};
    EXPECT_EQ(editor->editorKeyDown(&key), 1);
    EXPECT_EQ(editor->editorKeyUp(&key), 1);
    EXPECT_EQ(editor->editorKeyDown(nullptr), -1);

    // the wheel turns at the mouse's place in the frame's window
    hl::script().moveTo({kFrameOrigin.x + 20, kFrameOrigin.y + 30});
    hl::advanceClock(1);
    log.clear();
    EXPECT_TRUE(editor->editorWheel(2.0f));
    EXPECT_EQ(log, Log{"probe wheel 20,30 2"});
    // nowhere near a view: not used
    hl::script().moveTo({kFrameOrigin.x + 300, kFrameOrigin.y + 200});
    hl::advanceClock(1);
    EXPECT_FALSE(editor->editorWheel(1.0f));
}

TEST_F(EditorBaseTest, PaintEditorAreaPaintsNow) {
    open();
    pump();
    log.clear();
    editor->paintEditorArea(nullptr);
    EXPECT_EQ(log, Log{"probe paint"});
}

TEST_F(EditorBaseTest, GesturesGoToTheHost) {
    open();
    editor->getFrame()->notifyEditBegin(7);
    editor->getFrame()->notifyEditEnd(7);
    ASSERT_EQ(calls.count(zyl::hostOpGestureBegin), 1);
    ASSERT_EQ(calls.count(zyl::hostOpGestureEnd), 1);
    EXPECT_EQ(calls.indices.end()[-2], 7);
    EXPECT_EQ(calls.indices.back(), 7);
}

TEST_F(EditorBaseTest, KnobDragModeIsOneForTheWholeProcess) {
    auto* otherEffect = new EffectBaseEx(&Host::callback, 1, 17);
    auto* other = new PanelEditor(otherEffect, nullptr);
    open();
    ASSERT_TRUE(other->openEditor(parent()));
    EXPECT_TRUE(other->setKnobDragMode(2));
    EXPECT_EQ(editor->getFrame()->getKnobDragMode(), 2);
    EXPECT_TRUE(editor->setKnobDragMode(0));
    EXPECT_EQ(other->getFrame()->getKnobDragMode(), 0);
    delete otherEffect;
}

// The throttle, on the virtual clock, with the mark where a full pass at `start` put it.
TEST_F(EditorBaseTest, TrackingIdleIsThrottled) {
    open();
    pump();
    hl::setEmptyPeekCost(0);  // the clock moves only by the editor's own sleep
    struct Case {
        const char* what;
        std::uint32_t start;  // the clock of the last full pass
        std::uint32_t later;  // how long after it the next call comes
        bool fullPass;
        std::uint32_t slept;
    };
    const Case cases[] = {
        {"10 ms later: a short sleep and nothing else", 1000, 10, false, 4},
        {"45 ms later: still short of 50 ms before the mark after the sleep", 1000, 45, false, 4},
        {"46 ms later: the sleep reaches 50 ms before the mark", 1000, 46, true, 4},
        {"99 ms later: after the sleep", 1000, 99, true, 4},
        {"at the mark", 1000, 100, true, 0},
        {"long after the mark", 1000, 5000, true, 0},
        {"across the 32-bit wrap, early", 0xFFFFFFF0u, 10, false, 4},
        {"across the 32-bit wrap, after the sleep", 0xFFFFFFF0u, 60, true, 4},
        {"across the 32-bit wrap, at the mark", 0xFFFFFFF0u, 100, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editor->markAt(c.start + kTrackingIdlePeriod);
        hl::setClock(c.start + c.later);
        const int idles = calls.count(zyl::hostOpIdle);
        editor->idleWhileTracking();
        EXPECT_EQ(calls.count(zyl::hostOpIdle) - idles, c.fullPass ? 1 : 0);
        EXPECT_EQ(hl::now() - (c.start + c.later), c.slept);
    }
}

TEST_F(EditorBaseTest, AnIdleFromInsideTheHostsIdleDoesNothing) {
    open();
    pump();
    int nestedRefreshes = -1;
    calls.onIdle = [&] {
        EXPECT_TRUE(editor->isInHostIdle());
        editor->requestRefresh();
        editor->probe->setNeedsRedraw(true);
        log.clear();
        effect->effectRecord()->dispatchProc(effect->effectRecord(), zyl::plugOpEditorIdle, 0, 0,
                                             nullptr, 0.0f);
        nestedRefreshes = editor->refreshes;
        EXPECT_TRUE(log.empty());
    };
    hl::setClock(100000);
    editor->idleWhileTracking();
    EXPECT_EQ(nestedRefreshes, 1);  // the open's refresh ran before the host's idle
    EXPECT_FALSE(editor->isInHostIdle());
    calls.onIdle = nullptr;
    // afterwards the refresh asked for inside is still due
    editor->editorIdle();
    EXPECT_EQ(editor->refreshes, 2);
}

TEST_F(EditorBaseTest, TrackingDispatchesOnePaintAndNoClick) {
    open();
    pump();
    // a click waits in the frame's queue, and two windows wait to be painted
    pf::Window* window = editor->getFrame()->getWindow();
    ASSERT_TRUE(pf::postMessage(window, pf::Message::LeftButtonDown, pf::kHeldLeft,
                                pf::packPoint(20, 20)));
    pf::invalidateRect(window);
    pf::invalidateRect(host);
    log.clear();
    hl::setClock(100000);
    editor->idleWhileTracking();
    const bool framePending = pf::getUpdateRect(window, nullptr);
    const bool hostPending = pf::getUpdateRect(host, nullptr);
    EXPECT_NE(framePending, hostPending) << "exactly one of the two was painted";
    EXPECT_EQ(log, framePending ? Log{} : Log{"probe paint"});  // and nothing was clicked
    pf::MessageRecord message;
    EXPECT_TRUE(pf::peekMessage(message, window, pf::MessageRange::only(pf::Message::LeftButtonDown),
                                pf::PeekMode::Keep))
        << "the click is still queued";
}

}  // namespace
}  // namespace orbitone
