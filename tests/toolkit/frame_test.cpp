// The frame on the headless screen: its window and class, the messages it handles, idle
// repaints, clicks with the key focus and the exclusive view, keys, the wheel, the cursor,
// the editor's requests, and what it leaves behind when destroyed.
#include <gtest/gtest.h>

#include <cstring>

#include "key_focus_services.h"
#include "module.h"
#include "view_fixture.h"

namespace {

using namespace orbitone;
using namespace orbitone::testing;
namespace pf = orbitone::platform;
namespace hl = orbitone::platform::headless;

// Platform colours the probes are expected to leave in the window: red is the default fill of
// probe(), and blue is used where a test refills a probe.
constexpr pf::PlatformColor kRedPixel = pf::makePlatformColor(255, 0, 0);
constexpr pf::PlatformColor kBluePixel = pf::makePlatformColor(0, 0, 255);

// Fixture that builds frames on the HeadlessScreen host window. It keeps every frame it makes in
// frames so TearDown can release whatever a test did not destroy itself. The probes and the
// recording editor all write into one log, so tests can check a single ordered sequence of events.
class Frame : public HeadlessScreen {
protected:
    // Only frames still listed are released here, and they go before the base fixture's own
    // teardown runs.
    void TearDown() override {
        for (CFrame* f : frames) f->release();
        HeadlessScreen::TearDown();
    }
    // A null editor or parent falls back to the fixture's recording editor and host window, so
    // this helper can never make a frame without an editor. Tests that need a null editor
    // construct CFrame directly. Every frame spans kPanel.
    CFrame* makeFrame(FrameEditor* frameEditor = nullptr, pf::Window* parent = nullptr) {
        frames.push_back(new CFrame(kPanel, parent ? parent : host, frameEditor ? frameEditor : &editor));
        return frames.back();
    }
    // Erasing the frame from the list first keeps TearDown from releasing it a second time.
    void destroy(CFrame* f) {
        std::erase(frames, f);
        f->release();
    }
    // The caller holds the new probe's only reference until it is added somewhere. It reports to
    // the shared log under the given name.
    Probe* probe(const Rect& r, const char* name, Color fill = colorRed) { return new Probe(r, name, &log, fill); }
    // The screen point of a point of the frame's window.
    static pf::PixelPoint onScreen(Point p) { return {kFrameOrigin.x + p.h, kFrameOrigin.y + p.v}; }

    // Shared by every probe and by editor, so entries from both interleave in the order they
    // happened.
    Log log;
    RecordingFrameEditor editor{&log};
    std::vector<CFrame*> frames;
};

// ---------------------------------------------------------------------------------
// Window and class

TEST_F(Frame, ItsWindowIsAVisibleChildOfTheHostsWindowNamedAfterTheModule) {
    // The frame's window must be a child of the host, carry the frame in its user data and use the
    // module's class.
    CFrame* frame = makeFrame();
    pf::Window* w = frame->getWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(pf::getParent(w), host);
    EXPECT_EQ(frame->getParentWindow(), host);
    EXPECT_EQ(pf::getClassName(w), frameWindowClassName());
    // rfind with position 0 succeeds only at the start, so this checks that the class name begins
    // with "Plugin".
    EXPECT_EQ(frameWindowClassName().rfind("Plugin", 0), 0u);
    char expected[32];
    // The full class name is "Plugin" followed by the module handle in lowercase hex with no
    // prefix, e.g. a handle of 0x1a2b gives "Plugin1a2b".
    std::snprintf(expected, sizeof expected, "Plugin%lx", reinterpret_cast<unsigned long>(pf::moduleHandle()));
    EXPECT_EQ(frameWindowClassName(), expected);
    EXPECT_EQ(pf::getWindowStyle(w), pf::kStyleChild | pf::kStyleVisible);
    EXPECT_EQ(pf::windowUserData(w), frame);
    pf::PixelRect r;
    ASSERT_TRUE(pf::getWindowRect(w, r));
    // Screen rectangle of the window: left 103 and top 71, 352 wide and 262 tall.
    EXPECT_EQ(r, (pf::PixelRect{103, 71, 103 + 352, 71 + 262}));
    EXPECT_TRUE(frame->isWindowOpen());
    EXPECT_TRUE(frame->getWindowOpen());
    EXPECT_TRUE(frame->isDropEnabled());
    // A frame is its own owning frame. The owning editor is the one handed to the constructor,
    // here the fixture's recording editor.
    EXPECT_EQ(frame->getOwningFrame(), frame);
    EXPECT_EQ(frame->getOwningEditor(), &editor);
    EXPECT_FALSE(frame->isHostWindowMode());
    EXPECT_EQ(frame->getHostWindowDescriptor(), nullptr);
}

TEST_F(Frame, TwoFramesRegisterTheClassOnceAndTheSecondToGoUnregistersIt) {
    // Counts are compared against a snapshot, so class registrations made by earlier tests do not
    // matter.
    const pf::WindowClassCounts before = pf::windowClassCounts();
    CFrame* first = makeFrame();
    CFrame* second = makeFrame();
    // Two frames, one registration: the class is shared by every frame window.
    EXPECT_EQ(pf::windowClassCounts().registrations, before.registrations + 1);
    EXPECT_EQ(frameWindowCount(), 2);
    // While any frame window remains, the class stays registered and no unregistration is counted.
    destroy(first);
    EXPECT_TRUE(pf::isWindowClassRegistered(frameWindowClassName()));
    EXPECT_EQ(pf::windowClassCounts().unregistrations, before.unregistrations);
    destroy(second);
    EXPECT_FALSE(pf::isWindowClassRegistered(frameWindowClassName()));
    EXPECT_EQ(pf::windowClassCounts().unregistrations, before.unregistrations + 1);
    EXPECT_EQ(frameWindowCount(), 0);
    // And once more from the start.
    makeFrame();
    EXPECT_EQ(pf::windowClassCounts().registrations, before.registrations + 2);
}

TEST_F(Frame, WithoutAParentThereIsNoWindowAndNothingBreaks) {
    // Built directly, not through makeFrame, because makeFrame would substitute the host for a
    // null parent.
    auto* frame = new CFrame(kPanel, nullptr, &editor);
    EXPECT_EQ(frame->getWindow(), nullptr);
    // The frame counts as open even though it has no window at all.
    EXPECT_TRUE(frame->isWindowOpen());
    EXPECT_FALSE(frame->isDropEnabled());
    // Turning drops on needs a window and fails here, while turning them off succeeds regardless.
    EXPECT_FALSE(frame->setDropEnabled(true));
    EXPECT_TRUE(frame->setDropEnabled(false));
    // None of these calls may fail or paint without a window, and the added probe is released
    // along with the frame.
    frame->addChild(probe({0, 0, 10, 10}, "p"));
    frame->onIdle();
    frame->paintNow(nullptr);
    frame->paintRect(nullptr, kPanel);
    std::int32_t x = 0, y = 0;
    EXPECT_FALSE(frame->getWindowPosition(x, y));
    Rect r;
    EXPECT_FALSE(frame->getHostRect(r));
    EXPECT_EQ(frameWindowCount(), 0);
    frame->release();
    // A handle that names no window is no parent either.
    int notAWindow = 0;
    // The address of a plain int is passed as the parent handle. Since it names no window, no
    // frame window is created.
    auto* lost = new CFrame(kPanel, &notAWindow, &editor);
    EXPECT_EQ(lost->getWindow(), nullptr);
    lost->release();
}

TEST_F(Frame, TheHostDestroyingItsWindowClosesTheFrame) {
    CFrame* frame = makeFrame();
    frame->addChild(probe({0, 0, 10, 10}, "p"));
    pump();
    // Destroying the host also takes the frame's child window with it, and the frame notices.
    EXPECT_TRUE(pf::destroyWindow(host));
    EXPECT_FALSE(frame->isWindowOpen());
    EXPECT_EQ(frame->getParentWindow(), nullptr);
    log.clear();
    // A dirty frame with a closed window paints nothing on idle and refuses to resize.
    frame->setNeedsRedraw(true);
    frame->onIdle();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(frame->resizeWindow(400, 300));
    // The last frame window is already gone, so releasing the frame also unregisters the class.
    destroy(frame);
    EXPECT_EQ(frameWindowCount(), 0);
    EXPECT_FALSE(pf::isWindowClassRegistered(frameWindowClassName()));
}

TEST_F(Frame, DestructionReleasesTheExclusiveViewToItsCreatorRestoresTheCursorThenLetsGoOfViews) {
    // The cursor set before the frame exists is the one the frame must put back when it goes.
    pf::setCursor(pf::Cursor::Move);
    CFrame* frame = makeFrame();
    Probe* modal = probe({0, 0, 10, 10}, "modal");
    frame->addChild(probe({0, 0, 10, 10}, "a"));
    ASSERT_TRUE(frame->setExclusiveView(modal));
    frame->setMouseCursor(kCursorWait);
    pf::Window* w = frame->getWindow();
    log.clear();
    destroy(frame);
    // The exclusive view is removed first and is not destroyed, because the test still holds it.
    // The children are then removed and destroyed in turn.
    EXPECT_EQ(log, (Log{"modal removed", "a removed", "a destroyed"}));
    // Only the test's own reference is left; the frame gave its reference back when it was
    // destroyed.
    EXPECT_EQ(modal->getReferenceCount(), 1);
    EXPECT_EQ(pf::getCursor(), pf::Cursor::Move);
    EXPECT_FALSE(pf::isWindow(w));
    // Drops the creation reference the test kept.
    modal->release();
}

TEST_F(Frame, FramesLookUpTheImageLibrarysFunctionsForThePlatformTheyRunOn) {
    struct Case {
        std::optional<pf::PlatformVersion> version;
        bool keyedCopy;
    };
    // blendCopy is expected on every listed platform, keyedCopy only on the "current" version. An
    // unknown version (nullopt) gets no keyedCopy.
    const Case cases[] = {
        {pf::PlatformVersion{5, 1, 0, pf::kPlatformFamilyCurrent, "current"}, true},
        {pf::PlatformVersion{4, 0, 950, pf::kPlatformFamilyEarly, "early"}, false},
        {std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version ? c.version->description : "unknown");
        hl::setPlatformVersion(c.version);
        CFrame* frame = makeFrame();
        EXPECT_NE(optionalBlendFunctions().blendCopy, nullptr);
        EXPECT_EQ(optionalBlendFunctions().keyedCopy != nullptr, c.keyedCopy);
        // Each case destroys its frame, so the next makeFrame looks the functions up again under
        // the new platform version.
        destroy(frame);
    }
    // With these library contents neither function is found, whatever the platform.
    pf::setImageLibraryContents({false, false, false});
    CFrame* frame = makeFrame();
    EXPECT_EQ(optionalBlendFunctions().blendCopy, nullptr);
    EXPECT_EQ(optionalBlendFunctions().keyedCopy, nullptr);
    destroy(frame);
    // Restores the default library contents so later tests find the functions again.
    pf::setImageLibraryContents({});
}

// ---------------------------------------------------------------------------------
// Painting and idle

TEST_F(Frame, IdleBeforeTheFirstPaintRepaintsNothingAndAfterItOnlyDirtyViews) {
    CFrame* frame = makeFrame();
    Probe* a = probe({10, 10, 20, 20}, "a");
    Probe* b = probe({30, 10, 40, 20}, "b");
    frame->addChild(a);
    frame->addChild(b);
    log.clear();
    // Before the window's first paint, idle draws nothing and presents nothing, even though both
    // new children are dirty.
    frame->onIdle();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(hl::presentCount(frame->getWindow()), 0u);

    pump();  // the window's first paint
    // The first paint draws the children in the order they were added.
    EXPECT_EQ(log, (Log{"a paint", "b paint"}));
    log.clear();
    frame->onIdle();
    EXPECT_TRUE(log.empty());  // nothing is dirty
    b->fill = colorBlue;
    b->setNeedsRedraw(true);
    frame->onIdle();
    EXPECT_EQ(log, (Log{"b paint"}));
    // (30,10) is b's top-left corner and now shows blue. (10,10) belongs to a, which was not
    // repainted and keeps its red.
    EXPECT_EQ(pixelOf(frame->getWindow(), 30, 10), kBluePixel);
    EXPECT_EQ(pixelOf(frame->getWindow(), 10, 10), kRedPixel);

    // The frame's own mark repaints the whole frame.
    log.clear();
    frame->setNeedsRedraw(true);
    frame->onIdle();
    EXPECT_EQ(log, (Log{"a paint", "b paint"}));
    // Idle clears the frame's own mark once it has repainted.
    EXPECT_FALSE(frame->needsRedraw());
}

TEST_F(Frame, PaintNowPaintsADirectChildAloneAndAnythingElseAsTheWholeFrame) {
    CFrame* frame = makeFrame();
    Probe* a = probe({10, 10, 20, 20}, "a");
    // The container is not a Probe, so it writes nothing to the log itself.
    auto* container = new CViewContainer({50, 50, 100, 100}, nullptr);
    Probe* nested = probe({0, 0, 5, 5}, "nested");
    container->addChild(nested);
    frame->addChild(a);
    frame->addChild(container);
    pump();
    log.clear();
    // a is a direct child, so only a is painted.
    frame->paintNow(a);
    EXPECT_EQ(log, (Log{"a paint"}));
    log.clear();
    // nested lies inside the container, not directly in the frame, so the whole frame is
    // repainted. That shows up as a and nested, in order.
    frame->paintNow(nested);
    EXPECT_EQ(log, (Log{"a paint", "nested paint"}));
}

TEST_F(Frame, MarkDirtyInRectMarksChildrenThatOnlyTouchTheRectangle) {
    CFrame* frame = makeFrame();
    Probe* inside = probe({0, 0, 10, 10}, "inside");
    Probe* touching = probe({20, 0, 30, 10}, "touching");
    Probe* corner = probe({15, 15, 18, 18}, "corner");
    Probe* away = probe({21, 11, 30, 20}, "away");
    for (Probe* p : {inside, touching, corner, away}) {
        frame->addChild(p);
        // Cleared so that only markDirtyInRect can set the flag again.
        p->setNeedsRedraw(false);
    }
    // With the rectangle {5,5,20,15}: touching starts at x 20, the rectangle's right edge, and
    // still counts. away starts at 21,11, one past both right and bottom edges, so it stays clean.
    frame->markDirtyInRect({5, 5, 20, 15});
    EXPECT_TRUE(inside->needsRedraw());
    EXPECT_TRUE(touching->needsRedraw());
    EXPECT_TRUE(corner->needsRedraw());
    EXPECT_FALSE(away->needsRedraw());
}

// A picture to look at: a frame with a background image and a few views, as painted into
// its window, which shows exactly the frame's back buffer.
TEST_F(Frame, APaintedFrameShowsItsBackgroundImageAndViewsAsItsBackBufferHolds) {
    // Same size as the frame window, so the background covers every pixel.
    auto* background = new CImage(352, 262);
    {
        // Paints into the image itself. Squares 3 wide are stamped every 2 pixels, so neighbouring
        // squares overlap.
        CBackBuffer draw(nullptr, background, true);
        for (std::int32_t y = 0; y < 262; y += 2)
            for (std::int32_t x = 0; x < 352; x += 2) {
                // Lines fall on multiples of 32. Elsewhere the colour rises with position: at x
                // 40, y 8 it is (70, 72, 120), and the largest x, 350, gives a red of 147, which
                // still fits a byte.
                const bool grid = x % 32 == 0 || y % 32 == 0;
                const Color c = grid ? Color{30, 30, 36, 255}
                                     : Color{std::uint8_t(60 + x / 4), std::uint8_t(70 + y / 4), 120, 255};
                draw.setBrushColor(c);
                draw.fillRectInterior({x - 1, y - 1, x + 2, y + 2});
            }
    }
    auto* badge = new CImage(40, 40);  // a disc on white, shown keyed
    {
        CBackBuffer draw(nullptr, badge, true);
        draw.setBrushColor(colorWhite);
        // Starting at -1 makes the white fill reach the image's first row and column as well.
        draw.fillRectInterior({-1, -1, 40, 40});
        draw.setBrushColor(colorYellow);
        draw.fillEllipseInterior({2, 2, 37, 37});
    }
    CFrame* frame = makeFrame();
    frame->setBackgroundImage(background);
    // The frame keeps its own reference to the image, because the test reads it back later through
    // getBackgroundImage.
    background->release();
    frame->addChild(probe({20, 20, 80, 60}, "red", colorRed));
    frame->addChild(probe({60, 40, 120, 90}, "blue", colorBlue));
    auto* group = new CViewContainer({150, 100, 330, 240}, nullptr);
    group->setBackgroundFill(Color{0, 15, 67, 255});
    group->addChild(probe({10, 10, 50, 50}, "green", colorGreen));
    auto* keyed = new CViewContainer({70, 30, 110, 70}, nullptr, badge);
    // Transparent and not back-buffered, so the badge's keyed white lets whatever lies beneath
    // show through.
    keyed->setTransparent(true);
    keyed->setBackBuffered(false);
    // The badge stays alive after this release because keyed holds a reference, which is why
    // floating can still use it below.
    badge->release();
    group->addChild(keyed);
    frame->addChild(group);
    auto* floating = new CViewContainer({200, 20, 240, 60}, nullptr, badge);
    floating->setTransparent(true);
    floating->setBackBuffered(false);
    frame->addChild(floating);
    pump();

    const pf::Surface shown = frame->getWindow()->clientBitmap()->surface();
    ASSERT_NE(frame->getBackBuffer(), nullptr);
    const pf::Surface composed = frame->getBackBuffer()->getPlatformBitmap()->surface();
    // What the window shows must match the frame's back buffer pixel for pixel.
    EXPECT_TRUE(surfacesEqual(shown, composed));
    EXPECT_FALSE(saveTestImage(shown, "").empty());
    // The blue view over the red one; the disc keyed over the background and the group.
    EXPECT_EQ(pixelOf(frame->getWindow(), 70, 50), kBluePixel);
    // (220,40) is the centre of floating {200,20,240,60}, where the yellow disc is.
    EXPECT_EQ(pixelOf(frame->getWindow(), 220, 40), pf::makePlatformColor(255, 255, 0));
    const pf::Surface picture = frame->getBackgroundImage()->getPlatformBitmap()->surface();
    // (201,21) is badge point (1,1), white outside the disc and keyed away, so the background
    // image's own pixel shows there.
    EXPECT_EQ(pixelOf(frame->getWindow(), 201, 21), pf::fromXrgb(picture.row32(21)[201]));
    // keyed sits at group offset 150,100 plus 70,30. Its badge point (1,1) is keyed away too and
    // shows the group's fill.
    EXPECT_EQ(pixelOf(frame->getWindow(), 150 + 70 + 1, 100 + 30 + 1), pf::makePlatformColor(0, 15, 67));
    // Group point (90,50) is keyed's point (20,20), the disc's centre.
    EXPECT_EQ(pixelOf(frame->getWindow(), 150 + 90, 100 + 50), pf::makePlatformColor(255, 255, 0));
}

// ---------------------------------------------------------------------------------
// Clicks, key focus, exclusive view

TEST_F(Frame, AButtonPressReachesTheViewUnderItWithTheButtonsOfThePress) {
    CFrame* frame = makeFrame();
    frame->addChild(probe({10, 10, 60, 60}, "p"));
    pump();
    log.clear();
    struct Case {
        hl::Button button;
        bool shift;
        std::int32_t buttons;
    };
    // The expected buttons value ORs the modifier bits into the button bit, e.g. buttonRight |
    // modShift for the shifted right press.
    for (const Case& c : {Case{hl::Button::Left, false, buttonLeft}, Case{hl::Button::Middle, false, buttonMiddle},
                          Case{hl::Button::Right, true, buttonRight | modShift}}) {
        hl::InputScript input = hl::script().moveTo(onScreen({20, 30}));
        if (c.shift) input.hold(hl::Modifier::Shift);
        input.press(c.button).after(50).release(c.button);
        if (c.shift) input.letGo(hl::Modifier::Shift);
        pump();
        EXPECT_EQ(log, (Log{"p down 20,30 buttons " + std::to_string(c.buttons)}));
        log.clear();
        // Waits past the 50 ms after which the scripted release was due, so one case's input
        // cannot overlap the next.
        pf::sleepMilliseconds(60);
    }
    // A quick click taken in after its button went up (as from a busy host) still
    // carries its button and modifiers.
    hl::script().moveTo(onScreen({20, 30})).hold(hl::Modifier::Control).press(hl::Button::Left)
        .release(hl::Button::Left).letGo(hl::Modifier::Control);
    pf::sleepMilliseconds(30);
    // The button is already up by the time the press is pumped. The logged buttons must therefore
    // come from the press itself, Control included, and not from the current state.
    EXPECT_FALSE(pf::isKeyDown(pf::InputKey::LeftButton));
    pump();
    EXPECT_EQ(log, (Log{"p down 20,30 buttons " + std::to_string(buttonLeft | modControl)}));
}

TEST_F(Frame, AClickEndsTheKeyFocusBeforeItIsRouted) {
    CFrame* frame = makeFrame();
    Probe* focused = probe({0, 0, 10, 10}, "focused");
    Probe* other = probe({20, 20, 30, 30}, "other");
    frame->addChild(focused);
    frame->addChild(other);
    frame->setKeyFocusView(focused);
    EXPECT_EQ(frame->getKeyFocusView(), focused);
    log.clear();
    frame->onMouseDown(nullptr, {25, 25}, buttonLeft);
    // The key focus ends and its view is told before the click reaches the view under it.
    EXPECT_EQ(log, (Log{"focused focusLost", "other down 25,25 buttons 1"}));
    EXPECT_EQ(frame->getKeyFocusView(), nullptr);
    // A click on no view ends it all the same.
    frame->setKeyFocusView(focused);
    log.clear();
    // (200,200) lies in no child, yet the focus still ends.
    frame->onMouseDown(nullptr, {200, 200}, buttonLeft);
    EXPECT_EQ(log, (Log{"focused focusLost"}));
}

TEST_F(Frame, AKeyFocusChangeTellsOnlyThePreviousView) {
    CFrame* frame = makeFrame();
    Probe* a = probe({0, 0, 10, 10}, "a");
    Probe* b = probe({0, 0, 10, 10}, "b");
    frame->addChild(a);
    frame->addChild(b);
    log.clear();
    frame->setKeyFocusView(a);
    frame->setKeyFocusView(b);
    frame->setKeyFocusView(nullptr);
    // Gaining focus logs nothing: only the view losing it is told, and clearing to nullptr tells
    // the last holder.
    EXPECT_EQ(log, (Log{"a focusLost", "b focusLost"}));
    // A view that leaves the frame is its key focus no more.
    frame->setKeyFocusView(a);
    // Removing the focused child clears the focus without any further call.
    frame->removeChild(a, true);
    EXPECT_EQ(frame->getKeyFocusView(), nullptr);
}

TEST_F(Frame, AKeyFocusViewThatLeavesTheTreeAtAnyDepthLosesTheFocus) {
    // outer (in the frame) holds inner, which holds the focused view; each case removes
    // one of them from its container, kept alive or released.
    struct Case {
        const char* what;
        int removed;  // 0: outer from the frame, 1: inner from outer, 2: the focused view from inner
        bool release;
    };
    const Case cases[] = {{"outer released", 0, true}, {"outer kept", 0, false}, {"inner released", 1, true},
                          {"inner kept", 1, false}, {"focused released", 2, true}};
    for (const Case& c : cases) {
        CFrame* frame = makeFrame();
        // Both containers are created with the frame, so focus bookkeeping reaches views nested
        // inside them.
        auto* outer = new CViewContainer({10, 10, 200, 200}, frame);
        frame->addChild(outer);
        auto* inner = new CViewContainer({5, 5, 100, 100}, frame);
        outer->addChild(inner);
        Probe* focused = probe({0, 0, 10, 10}, "focused");
        inner->addChild(focused);
        Probe* other = probe({250, 0, 260, 10}, "other");
        frame->addChild(other);
        frame->setKeyFocusView(focused);
        log.clear();
        // The arrays pair each container with the view it removes, indexed by c.removed.
        CViewContainer* containers[] = {frame, outer, inner};
        CView* views[] = {outer, inner, focused};
        CView* kept = views[c.removed];  // without release, the creator's reference keeps it
        containers[c.removed]->removeChild(views[c.removed], c.release);
        EXPECT_EQ(frame->getKeyFocusView(), nullptr) << c.what;
        ASSERT_FALSE(log.empty()) << c.what;
        // The focus loss comes first, ahead of any removal or destruction the removal logs.
        EXPECT_EQ(log.front(), "focused focusLost") << c.what;
        // The next click in the frame calls no view that left.
        log.clear();
        // (255,5) lies inside other {250,0,260,10}. No removed view may show up in the log.
        frame->onMouseDown(nullptr, {255, 5}, buttonLeft);
        EXPECT_EQ(log, (Log{"other down 255,5 buttons 1"})) << c.what;
        // A view removed without release still carries the test's creation reference, which is
        // dropped here.
        if (!c.release) kept->release();
        destroy(frame);
    }
    // Views leaving while the focus is elsewhere leave it alone.
    CFrame* frame = makeFrame();
    Probe* focused = probe({0, 0, 10, 10}, "focused");
    frame->addChild(focused);
    auto* box = new CViewContainer({10, 10, 200, 200}, frame);
    frame->addChild(box);
    box->addChild(probe({0, 0, 10, 10}, "boxed"));
    frame->setKeyFocusView(focused);
    // box holds only boxed, not the focused view, so the focus survives box leaving.
    frame->removeChild(box, true);
    EXPECT_EQ(frame->getKeyFocusView(), focused);
}

TEST_F(Frame, TheExclusiveViewAloneTakesClicksAndASecondOneWaitsUntilItIsCleared) {
    CFrame* frame = makeFrame();
    Probe* under = probe({0, 0, 50, 50}, "under");
    Probe* modal = probe({100, 100, 150, 150}, "modal");
    Probe* next = probe({0, 0, 5, 5}, "next");
    frame->addChild(under);
    ASSERT_TRUE(frame->setExclusiveView(modal));
    EXPECT_EQ(frame->getExclusiveView(), modal);
    // Setting an exclusive view adds it as a child. The frame then holds a second reference beside
    // the test's.
    EXPECT_TRUE(frame->hasChild(modal));
    EXPECT_EQ(modal->getReferenceCount(), 2);
    log.clear();
    frame->onMouseDown(nullptr, {10, 10}, buttonLeft);  // outside the modal view: dropped
    // (150,150), the modal view's bottom-right corner, still reaches it.
    frame->onMouseDown(nullptr, {150, 150}, buttonLeft);
    // The wheel goes to the exclusive view even though (10,10) lies outside it.
    EXPECT_TRUE(frame->onWheelTurn(nullptr, {10, 10}, 1.0f));  // wherever the mouse is
    EXPECT_EQ(log, (Log{"modal down 150,150 buttons 1", "modal wheel 10,10 1"}));

    // A second exclusive view is refused while one is set, and it is not added as a child.
    EXPECT_FALSE(frame->setExclusiveView(next));
    EXPECT_EQ(frame->getExclusiveView(), modal);
    EXPECT_FALSE(frame->hasChild(next));
    EXPECT_TRUE(frame->setExclusiveView(nullptr));
    EXPECT_FALSE(frame->hasChild(modal));
    // Clearing the exclusive view removes it and gives back the frame's reference.
    EXPECT_EQ(modal->getReferenceCount(), 1);
    log.clear();
    frame->onMouseDown(nullptr, {10, 10}, buttonLeft);
    EXPECT_EQ(log, (Log{"under down 10,10 buttons 1"}));
    // Once cleared, another exclusive view is accepted.
    EXPECT_TRUE(frame->setExclusiveView(next));
    EXPECT_TRUE(frame->setExclusiveView(nullptr));
    modal->release();
    next->release();
}

TEST_F(Frame, KeysGoToTheKeyFocusViewThenTheExclusiveViewThenTheChildren) {
    CFrame* frame = makeFrame();
    Probe* child = probe({0, 0, 1, 1}, "child");
    Probe* focus = probe({0, 0, 1, 1}, "focus");
    Probe* modal = probe({0, 0, 1, 1}, "modal");
    frame->addChild(child);
    frame->addChild(focus);
    frame->setKeyFocusView(focus);
    ASSERT_TRUE(frame->setExclusiveView(modal));
    EditorKeyRecord key{'k', 0, 0};
    log.clear();
    EXPECT_EQ(frame->onKeyPress(key), -1);
    // The focus view gets the key first, then the exclusive view, then the children from the last
    // added to the first. Because modal and focus are children as well, each appears twice. When
    // nobody takes the key, the result is -1.
    EXPECT_EQ(log, (Log{"focus key", "modal key", "modal key", "focus key", "child key"}));
    child->keyAnswer = 9;
    // Releases take the same route. The first non-default answer, child's 9, is returned.
    EXPECT_EQ(frame->onKeyRelease(key), 9);
    modal->keyAnswer = 4;
    log.clear();
    EXPECT_EQ(frame->onKeyPress(key), 4);
    // modal answering 4 stops the route before the children are asked.
    EXPECT_EQ(log, (Log{"focus key", "modal key"}));
    // Clearing the exclusive view first lets the frame drop its reference before the test drops
    // its own.
    frame->setExclusiveView(nullptr);
    modal->release();
}

// ---------------------------------------------------------------------------------
// Wheel, cursor, mouse

std::vector<pf::MessageRecord>& hostSaw() {
    // A function-local static, so the plain procedure below can record into it without captures.
    // Each test that uses it clears it first.
    static std::vector<pf::MessageRecord> seen;
    return seen;
}

std::intptr_t recordingHostProcedure(pf::Window* w, pf::Message m, std::uintptr_t first, std::intptr_t second) {
    // Each message is recorded before it goes to the default procedure.
    hostSaw().push_back({w, m, first, second, 0, {}});
    return pf::defaultWindowProcedure(w, m, first, second);
}

TEST_F(Frame, AWheelNotchTowardsTheUserIsMinusOneAndTheHostHearsOfItToo) {
    hostSaw().clear();
    pf::Window* listening = hl::createHostWindow({"Listening", "", pf::kStyleVisible, {600, 100, 1000, 400},
                                                  nullptr, &recordingHostProcedure});
    CFrame* frame = makeFrame(nullptr, listening);
    frame->addChild(probe({10, 10, 100, 100}, "p"));
    pump();
    log.clear();
    hostSaw().clear();
    // Screen point (640,130) is frame point (40,30), inside the probe. The second wheel turn is
    // scripted to arrive 10 ms after the first.
    hl::script().moveTo({600 + 40, 100 + 30}).wheel(-1).after(10).wheel(2);
    pump();
    // The wait makes the second, delayed turn due before the next pump.
    pf::sleepMilliseconds(10);
    pump();
    // The turn reaches the probe as a signed notch count: -1 towards the user, then 2.
    EXPECT_EQ(log, (Log{"p wheel 40,30 -1", "p wheel 40,30 2"}));
    ASSERT_EQ(hostSaw().size(), 2u);
    EXPECT_EQ(hostSaw()[0].message, pf::Message::MouseWheel);
    // The host receives the raw wheel message, with -kWheelNotch in the high word for one notch
    // towards the user.
    EXPECT_EQ(pf::signedHighWord(hostSaw()[0].first), -pf::kWheelNotch);
    // Outside every view: no view turns, the host still hears of it.
    log.clear();
    hl::script().moveTo({600 + 200, 100 + 200}).wheel(1);
    pump();
    EXPECT_TRUE(log.empty());
    // Turning outside every view logs nothing, but it still adds a third message at the host.
    EXPECT_EQ(hostSaw().size(), 3u);
}

TEST_F(Frame, CursorTypeZeroPutsBackTheCursorInEffectBeforeTheFirstChange) {
    CFrame* frame = makeFrame();
    // Set after the frame exists but before its first cursor change, so this is the cursor that
    // kCursorDefault must restore.
    pf::setCursor(pf::Cursor::Move);
    struct Case {
        std::int32_t type;
        pf::Cursor shown;
    };
    // After several changes, kCursorDefault still restores Move, the cursor from before the first
    // change. The unlisted type 17 shows Move as well.
    for (const Case& c : {Case{kCursorWait, pf::Cursor::Wait}, Case{kCursorResizeHorizontal, pf::Cursor::ResizeHorizontal},
                          Case{kCursorResizeVertical, pf::Cursor::ResizeVertical}, Case{kCursorMove, pf::Cursor::Move},
                          Case{kCursorResizeDiagonalRising, pf::Cursor::ResizeDiagonalRising},
                          Case{kCursorResizeDiagonalFalling, pf::Cursor::ResizeDiagonalFalling},
                          Case{kCursorDefault, pf::Cursor::Move}, Case{kCursorWait, pf::Cursor::Wait},
                          Case{17, pf::Cursor::Move}}) {
        frame->setMouseCursor(c.type);
        EXPECT_EQ(pf::getCursor(), c.shown) << c.type;
    }
    // The cursor actually shown ends as Move too.
    EXPECT_EQ(hl::shownCursor(), pf::Cursor::Move);
}

TEST_F(Frame, TheViewUnderTheMouseIsTheTopmostOneOrTheExclusiveView) {
    CFrame* frame = makeFrame();
    Probe* a = probe({0, 0, 50, 50}, "a");
    Probe* b = probe({40, 40, 90, 90}, "b");
    frame->addChild(a);
    frame->addChild(b);
    hl::script().moveTo(onScreen({45, 50}));
    Point p;
    // getMouseInWindow turns the scripted screen position back into frame coordinates.
    EXPECT_TRUE(frame->getMouseInWindow(p));
    EXPECT_EQ(p, (Point{45, 50}));
    // (45,50) lies in both a and b. b was added later and is on top.
    EXPECT_EQ(frame->getViewUnderMouse(), b);
    hl::script().moveTo(onScreen({10, 50}));
    EXPECT_EQ(frame->getViewUnderMouse(), a);
    hl::script().moveTo(onScreen({200, 50}));
    EXPECT_EQ(frame->getViewUnderMouse(), nullptr);
    Probe* modal = probe({300, 0, 310, 10}, "modal");
    frame->setExclusiveView(modal);
    // With an exclusive view set, that view is returned although the mouse, still at (200,50), is
    // nowhere near it.
    EXPECT_EQ(frame->getViewUnderMouse(), modal);
    frame->setExclusiveView(nullptr);
    modal->release();
}

// ---------------------------------------------------------------------------------
// What the frame asks of its editor

TEST_F(Frame, GesturesIdleAndTimeGoThroughTheEditor) {
    CFrame* frame = makeFrame();
    log.clear();
    // Edit gestures and idle while tracking are passed to the editor unchanged, in call order.
    frame->notifyEditBegin(2);
    frame->idleHost();
    frame->notifyEditEnd(2);
    EXPECT_EQ(log, (Log{"editor editBegin 2", "editor idleWhileTracking", "editor editEnd 2"}));
    pf::sleepMilliseconds(1234);
    // The frame's time is the headless clock's time.
    EXPECT_EQ(frame->getMilliseconds(), hl::now());
    // The knob drag mode is read from the process-wide setting. Resetting it to 0 keeps later
    // tests unaffected.
    setProcessKnobDragMode(2);
    EXPECT_EQ(frame->getKnobDragMode(), 2);
    setProcessKnobDragMode(0);

    // Built directly so its editor really is null: these calls do nothing, and the time reads 0.
    auto* alone = new CFrame(kPanel, host, nullptr);
    alone->notifyEditBegin(1);
    alone->idleHost();
    alone->notifyEditEnd(1);
    EXPECT_EQ(alone->getMilliseconds(), 0u);
    EXPECT_EQ(alone->getOwningEditor(), nullptr);
    alone->release();
}

TEST_F(Frame, DropsAreEnabledWithTheWindowAndCanBeTurnedOff) {
    CFrame* frame = makeFrame();
    EXPECT_TRUE(frame->isDropEnabled());
    EXPECT_TRUE(frame->setDropEnabled(false));
    EXPECT_FALSE(frame->isDropEnabled());
    // Turning drops off when they are already off still succeeds.
    EXPECT_TRUE(frame->setDropEnabled(false));
    EXPECT_TRUE(frame->setDropEnabled(true));
    EXPECT_TRUE(frame->isDropEnabled());
}

// ---------------------------------------------------------------------------------
// Owner-drawn menu items and the edit window's colours

class FocusControl : public CView, public MenuItemRenderer, public MenuItemRendererSource, public EditColorSource {
public:
    // A view that provides the menu-item renderer and the edit colours a key-focus view can offer.
    // Each call to the renderer is recorded in calls.
    FocusControl() : CView({0, 0, 10, 10}) {}
    void measureItem(const char* text, CPaintContext* context, Point& size) override {
        calls.push_back(std::string("measure ") + text + (context && context->getWindow() ? " window" : ""));
        // Width is 7 per character and height is always 18, so "Sine" measures 28 by 18.
        size = {std::int32_t(std::strlen(text)) * 7, 18};
    }
    void drawItem(const char* text, std::int32_t itemId, std::int32_t state, CPaintContext* context,
                  const Rect& rect) override {
        // Records the text, item id, state and the rect's bottom, plus whether a platform DC came
        // with the context.
        calls.push_back(std::string("draw ") + text + " " + std::to_string(itemId) + " " + std::to_string(state) +
                        " " + std::to_string(rect.bottom) + (context && context->getPlatformDC() ? " dc" : ""));
    }
    // owner switches the renderer off without removing the view.
    MenuItemRenderer* getMenuItemRenderer() override { return owner ? this : nullptr; }
    Color getValueTextColor() override { return colorYellow; }
    Color getBoxColor() override { return Color{0, 15, 67, 255}; }
    // Handed out by reference so the frame can replace the stored brush.
    std::unique_ptr<pf::Brush>& editBrush() override { return brush; }

    bool owner = true;
    std::vector<std::string> calls;
    std::unique_ptr<pf::Brush> brush;
};

TEST_F(Frame, OwnerDrawnMenuItemsAreDrawnAndMeasuredByTheKeyFocusViewsRenderer) {
    CFrame* frame = makeFrame();
    auto* control = new FocusControl;
    frame->addChild(control);
    // Static so the pointer stored in itemData stays valid for every message.
    static const char kEntry[] = "Sine";
    auto dc = pf::createMemoryDC(nullptr);
    pf::DrawItemRecord item{pf::OwnerDrawType::Menu, 0, 7, pf::kItemChecked | pf::kItemSelected, nullptr, dc.get(),
                            {0, 20, 100, 38}, reinterpret_cast<std::uintptr_t>(kEntry)};
    pf::MeasureItemRecord measure{pf::OwnerDrawType::Menu, 0, 7, 0, 0, reinterpret_cast<std::uintptr_t>(kEntry)};
    pf::Window* w = frame->getWindow();
    auto send = [&](pf::Message m, void* record) {
        return pf::sendMessage(w, m, 0, reinterpret_cast<std::intptr_t>(record));
    };

    // No key focus: not ours to draw.
    EXPECT_EQ(send(pf::Message::DrawItem, &item), 0);
    frame->setKeyFocusView(control);
    EXPECT_EQ(send(pf::Message::DrawItem, &item), 1);
    EXPECT_EQ(send(pf::Message::MeasureItem, &measure), 1);
    // The measured size from the renderer is written back into the record.
    EXPECT_EQ(measure.itemWidth, 28);
    EXPECT_EQ(measure.itemHeight, 18);
    item.itemState = pf::kItemDisabled;
    EXPECT_EQ(send(pf::Message::DrawItem, &item), 1);
    // Checked and selected arrive as state 5, disabled as 2. The rect's bottom, 38, arrives as 39.
    // Measuring passes a context with a window, while drawing passes one with the record's DC.
    EXPECT_EQ(control->calls, (std::vector<std::string>{"draw Sine 7 5 39 dc", "measure Sine window",
                                                        "draw Sine 7 2 39 dc"}));
    // Buttons, items without data and menus that are not owner-drawn are left alone.
    control->calls.clear();
    item.controlType = pf::OwnerDrawType::Button;
    // The frame draws only menu items that carry data and only while the focus view offers a
    // renderer. Buttons, null data and a withdrawn renderer each return 0 without calling it.
    EXPECT_EQ(send(pf::Message::DrawItem, &item), 0);
    item.controlType = pf::OwnerDrawType::Menu;
    item.itemData = 0;
    EXPECT_EQ(send(pf::Message::DrawItem, &item), 0);
    item.itemData = reinterpret_cast<std::uintptr_t>(kEntry);
    control->owner = false;
    EXPECT_EQ(send(pf::Message::DrawItem, &item), 0);
    EXPECT_EQ(send(pf::Message::MeasureItem, &measure), 0);
    EXPECT_TRUE(control->calls.empty());
    frame->setKeyFocusView(nullptr);
}

TEST_F(Frame, TheEditWindowGetsTheKeyFocusViewsColoursAndAFreshBrushEachTime) {
    CFrame* frame = makeFrame();
    auto* control = new FocusControl;
    frame->addChild(control);
    auto dc = pf::createMemoryDC(nullptr);
    pf::Window* w = frame->getWindow();
    // Without key focus the edit keeps its own colours, and the result is 0.
    EXPECT_EQ(pf::sendMessage(w, pf::Message::EditColor, reinterpret_cast<std::uintptr_t>(dc.get())), 0);

    frame->setKeyFocusView(control);
    const auto brushesBefore = pf::objectCounts();
    // The result is the brush the frame created and stored in the view, coloured with the box
    // colour. The DC gets the value text colour on the box colour.
    const std::intptr_t first = pf::sendMessage(w, pf::Message::EditColor, reinterpret_cast<std::uintptr_t>(dc.get()));
    ASSERT_NE(first, 0);
    EXPECT_EQ(first, reinterpret_cast<std::intptr_t>(control->brush.get()));
    EXPECT_EQ(control->brush->desc().color, pf::makePlatformColor(0, 15, 67));
    EXPECT_EQ(dc->textColor(), pf::makePlatformColor(255, 255, 0));
    EXPECT_EQ(dc->backgroundColor(), pf::makePlatformColor(0, 15, 67));
    const std::intptr_t second = pf::sendMessage(w, pf::Message::EditColor, reinterpret_cast<std::uintptr_t>(dc.get()));
    EXPECT_EQ(second, reinterpret_cast<std::intptr_t>(control->brush.get()));
    // The first brush was deleted when the second came.
    EXPECT_EQ(pf::objectCounts().liveOf(pf::ObjectKind::Brush), brushesBefore.liveOf(pf::ObjectKind::Brush) + 1);

    // A key-focus view without an edit window: the edit's own colours.
    Probe* plain = probe({0, 0, 1, 1}, "plain");
    frame->addChild(plain);
    frame->setKeyFocusView(plain);
    // A probe offers no edit colours, so the result is 0 again.
    EXPECT_EQ(pf::sendMessage(w, pf::Message::EditColor, reinterpret_cast<std::uintptr_t>(dc.get())), 0);
    frame->setKeyFocusView(nullptr);
}

}  // namespace
