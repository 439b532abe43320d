// Drops on the frame's window, on the headless screen: the payload's items and reference
// count, the drop target's calls turned into view operations routed to the child under the
// pointer, the answers the source gets (the move cursor, a refused drop), registration and
// revocation, and random drag sequences.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "component_services.h"
#include "drop_target.h"
#include "view_fixture.h"

namespace {

using namespace orbitone;
using namespace orbitone::testing;
namespace pf = orbitone::platform;
namespace hl = orbitone::platform::headless;
namespace fs = std::filesystem;

// A view that notes the drag calls, what the payload held at the drop, and answers the
// drop as told.
class DropProbe : public CView {
public:
    // takes sets what onDropItems returns, that is, whether this view accepts the drop.
    DropProbe(const Rect& size, std::string name, Log* log, bool takes = true)
        : CView(size), name(std::move(name)), log(log), takes(takes) {}
    void onDragEntering(CPaintContext* context, CDropPayload* payload, Point where) override {
        // Logs the point, whether a paint context came, and the payload's item count, so a test
        // sees the payload reached the view.
        note("enter " + pointText(where) + (context ? "" : " no context") + count(payload));
    }
    void onDragMoving(CPaintContext*, CDropPayload* payload, Point where) override {
        note("move " + pointText(where) + count(payload));
    }
    void onDragLeaving(CPaintContext*, CDropPayload*, Point) override { note("leave"); }
    // Reads every item from getFirstItem to the null that ends getNextItem. Each item is logged as
    // [type:bytes] using the returned size, so the logs show 1 for text and 0 for files.
    bool onDropItems(CPaintContext*, CDropPayload* payload, Point where) override {
        std::string items;
        std::int32_t size = 0, type = 0;
        for (const char* item = payload->getFirstItem(size, type); item != nullptr;
             item = payload->getNextItem(size, type))
            items += " [" + std::to_string(type) + ":" + std::string(item, std::size_t(size)) + "]";
        note("drop " + pointText(where) + items);
        return takes;
    }

private:
    // Tells a missing payload apart from an empty one in the log.
    static std::string count(CDropPayload* payload) {
        return payload ? " items " + std::to_string(payload->getItemCount()) : " no payload";
    }
    // Each line starts with the view's name, which the random-drag test splits off.
    void note(const std::string& what) { log->push_back(name + " " + what); }
    std::string name;
    Log* log;
    bool takes;
};

// The data of a drag, made by the test.
class TestDragData final : public pf::DragData {
public:
    // An empty optional means the drag carries no text (or no files below).
    std::optional<std::string> text() override { return textItem; }
    std::optional<std::vector<std::string>> files() override { return fileItems; }
    std::optional<std::string> textItem;
    std::optional<std::vector<std::string>> fileItems;
};

// A folder of files made for the test, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        // The folder is named per process under the test temp directory, and any leftover from an
        // earlier run is removed first.
        path = fs::path(::testing::TempDir()) / ("drops-" + std::to_string(getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchFolder() { fs::remove_all(path); }
    // Writes the file's own name as its content and returns the full path.
    std::string file(const std::string& name) const {
        std::ofstream(path / name) << name;
        return (path / name).string();
    }
    fs::path path;
};

class Drops : public HeadlessScreen {
protected:
    // A frame on the headless host with the recording editor; drops must be enabled from the
    // start.
    void SetUp() override {
        HeadlessScreen::SetUp();
        frame = new CFrame(kPanel, host, &editor);
        ASSERT_TRUE(frame->isDropEnabled());
    }
    void TearDown() override {
        // After the frame is released, no drop payload may remain.
        if (frame != nullptr) frame->release();
        EXPECT_EQ(currentDropPayload(), nullptr);
        HeadlessScreen::TearDown();
    }
    // Frame point to screen pixel: add the frame's origin on the screen.
    static pf::PixelPoint onScreen(Point p) { return {kFrameOrigin.x + p.h, kFrameOrigin.y + p.v}; }
    DropProbe* add(const Rect& r, const char* name, bool takes = true) {
        auto* view = new DropProbe(r, name, &log, takes);
        frame->addChild(view);
        return view;
    }
    // Each step of a drag, handed to the targets by a pass of the message loop.
    void step(const std::function<void(hl::InputScript&)>& write) {
        hl::InputScript s = hl::script();
        write(s);
        hl::advanceClock(1);
        pump();
    }

    Log log;
    RecordingFrameEditor editor;
    CFrame* frame = nullptr;
};

// ---------------------------------------------------------------------------------
// The payload

TEST(DropPayload, ATextIsOneItemReturnedOnceThenNull) {
    TestDragData data;
    // A tab and one non-ASCII byte are kept as given: R,i,n,g, tab, m,o,d, space and the byte make
    // 10.
    data.textItem = "Ring\tmod \xE9";
    // Files are set as well, but when text is present the text is the only item.
    data.fileItems = std::vector<std::string>{"/not/asked"};  // a text comes first
    auto* payload = new CDropPayload(&data);
    // A new payload starts with one reference, held by its creator.
    EXPECT_EQ(payload->getReferenceCount(), 1);
    EXPECT_EQ(payload->getItemCount(), 1);
    EXPECT_EQ(payload->getItemType(0), kDropItemText);
    // Index 7 is past the single item and still reports the text type.
    EXPECT_EQ(payload->getItemType(7), kDropItemText);
    // size and type start at -5 so the test can see that the calls write them.
    std::int32_t size = -5, type = -5;
    // On a fresh payload getNextItem returns the first item.
    const char* item = payload->getNextItem(size, type);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item, "Ring\tmod \xE9");
    EXPECT_EQ(size, 10);
    EXPECT_EQ(type, kDropItemText);
    // Past the last item: null, size 0 and type none, and the same again on a further call.
    EXPECT_EQ(payload->getNextItem(size, type), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(type, kDropItemNone);
    EXPECT_EQ(payload->getNextItem(size, type), nullptr);
    // getFirstItem starts again.
    EXPECT_STREQ(payload->getFirstItem(size, type), "Ring\tmod \xE9");
    // retain takes the count to 2; the two releases bring it to zero, and the last one frees the
    // payload.
    payload->retain();
    EXPECT_EQ(payload->getReferenceCount(), 2);
    payload->release();
    payload->release();
}

TEST(DropPayload, FilesComeOneByOneWithALinkAsItsTarget) {
    ScratchFolder folder;
    const std::string take = folder.file("take 1.wav");
    const std::string other = folder.file("\xC3\xA9t\xC3\xA9 \"b\".aif");
    const std::string target = folder.file("target.wav");
    fs::create_directories(folder.path / "links");
    // shortcut.wav is a relative link from links/ up to target.wav.
    fs::create_symlink("../target.wav", folder.path / "links" / "shortcut.wav");
    // chain links to the link, so two hops lead to target.wav.
    fs::create_symlink(folder.path / "links" / "shortcut.wav", folder.path / "chain");
    // Points to a file that is never made.
    fs::create_symlink(folder.path / "gone.wav", folder.path / "dangling");

    TestDragData data;
    data.fileItems = std::vector<std::string>{take, (folder.path / "links" / "shortcut.wav").string(), other,
                                              (folder.path / "chain").string(), (folder.path / "dangling").string()};
    auto* payload = new CDropPayload(&data);
    EXPECT_EQ(payload->getItemCount(), 5);
    EXPECT_EQ(payload->getItemType(0), kDropItemFile);
    std::vector<std::string> items;
    std::int32_t size = 0, type = 0;
    for (const char* item = payload->getFirstItem(size, type); item != nullptr; item = payload->getNextItem(size, type)) {
        EXPECT_EQ(type, kDropItemFile);
        // The size excludes the terminator.
        EXPECT_EQ(std::size_t(size), std::strlen(item));
        items.push_back(item);
    }
    // A dangling link stays as it is.
    EXPECT_EQ(items, (std::vector<std::string>{take, target, other, target, (folder.path / "dangling").string()}));
    // After the loop ends, the type reads none.
    EXPECT_EQ(type, kDropItemNone);
    payload->release();
}

TEST(DropPayload, ADragWithNeitherTextNorFilesHasNoItems) {
    TestDragData data;
    // No text and no files: the payload has no items.
    auto* payload = new CDropPayload(&data);
    std::int32_t size = 3, type = 3;
    EXPECT_EQ(payload->getItemCount(), 0);
    EXPECT_EQ(payload->getFirstItem(size, type), nullptr);
    EXPECT_EQ(type, kDropItemNone);
    payload->release();
    // Null drag data also gives an empty payload.
    auto* empty = new CDropPayload(nullptr);
    EXPECT_EQ(empty->getItemCount(), 0);
    EXPECT_EQ(empty->getNextItem(size, type), nullptr);
    empty->release();
    // An empty text is one empty item.
    data.textItem = "";
    auto* blank = new CDropPayload(&data);
    EXPECT_EQ(blank->getItemCount(), 1);
    EXPECT_STREQ(blank->getNextItem(size, type), "");
    EXPECT_EQ(type, kDropItemText);
    blank->release();
}

// ---------------------------------------------------------------------------------
// Drags over the frame

TEST_F(Drops, ATextDragReachesTheChildUnderThePointerWhichReadsItOnce) {
    // a spans 10,10 to 60,60 of the frame; inner spans 20,20 to 80,80 of a box at 100,50, which is
    // 120,70 to 180,130 of the frame.
    add({10, 10, 60, 60}, "a");
    auto* box = new CViewContainer({100, 50, 300, 200}, frame);
    frame->addChild(box);
    box->addChild(new DropProbe({20, 20, 80, 80}, "inner", &log));
    // Logged points are in the view's parent coordinates: for a, whose parent is the frame, the
    // start is 20,30.
    step([](auto& s) { s.dragStart(onScreen({20, 30}), {.text = "hello"}); });
    step([](auto& s) { s.dragTo(onScreen({25, 30})); });
    // Frame 130,80 is box point 30,30, inside inner, so a gets leave and inner gets enter at
    // 30,30.
    step([](auto& s) { s.dragTo(onScreen({130, 80})); });  // into the box, onto inner
    step([](auto& s) { s.dragTo(onScreen({131, 81})); });
    EXPECT_TRUE(hl::dragReport().active);
    EXPECT_EQ(hl::dragReport().over, frame->getWindow());
    // Over a view the target answers move, and the move cursor shows.
    EXPECT_EQ(hl::dragReport().answer, pf::kDropEffectMove);
    EXPECT_EQ(hl::shownCursor(), pf::Cursor::Move);
    // inner gets the drop at 31,31 with the text as [1:hello], then leave.
    step([](auto& s) { s.dragDrop(); });
    EXPECT_EQ(log, (Log{"a enter 20,30 items 1", "a move 25,30 items 1", "a leave", "inner enter 30,30 items 1",
                        "inner move 31,31 items 1", "inner drop 31,31 [1:hello]", "inner leave"}));
    EXPECT_FALSE(hl::dragReport().active);
    // Taken: the answer is what the source offered.
    EXPECT_EQ(hl::dragReport().dropResult, pf::kDropEffectCopy | pf::kDropEffectMove);
    // After the drop, no payload remains and the arrow cursor is back.
    EXPECT_EQ(currentDropPayload(), nullptr);
    EXPECT_EQ(hl::shownCursor(), pf::Cursor::Arrow);
}

TEST_F(Drops, ThreeFilesWithALinkGiveThreePathsTheLinksAsItsTarget) {
    ScratchFolder folder;
    // Three files, with the middle one dragged through a link to t.aif.
    const std::string a = folder.file("a.wav"), b = folder.file("b b.wav"), target = folder.file("t.aif");
    fs::create_symlink(target, folder.path / "link.aif");
    // One view covering the whole 352 by 262 panel.
    add({0, 0, 352, 262}, "panel");
    step([&](auto& s) {
        s.dragStart(onScreen({40, 40}), {.files = std::vector<std::string>{a, (folder.path / "link.aif").string(), b}});
    });
    step([](auto& s) { s.dragDrop(); });
    // The items come in the order given, the link replaced by its target.
    EXPECT_EQ(log, (Log{"panel enter 40,40 items 3", "panel drop 40,40 [0:" + a + "] [0:" + target + "] [0:" + b + "]",
                        "panel leave"}));
}

TEST_F(Drops, OverNoViewTheMoveCursorShowsAndTheDropIsRefusedChangingNothing) {
    // far lies away from the drag path, so the pointer is over no view.
    add({200, 200, 250, 250}, "far");
    step([](auto& s) { s.dragStart(onScreen({20, 20}), {.files = std::vector<std::string>{"/tmp/x.wav"}}); });
    step([](auto& s) { s.dragTo(onScreen({30, 20})); });
    // Even over no view, the answer is move and the move cursor shows.
    EXPECT_EQ(hl::dragReport().answer, pf::kDropEffectMove);
    EXPECT_EQ(hl::shownCursor(), pf::Cursor::Move);
    step([](auto& s) { s.dragDrop(); });
    // No view heard anything, and the source is told the drop was refused.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(hl::dragReport().dropResult, pf::kDropEffectNone);
    // A view that does not take the drop: refused as well.
    add({0, 0, 100, 100}, "refuses", false);
    step([](auto& s) { s.dragStart(onScreen({20, 20}), {.text = "t"}); });
    step([](auto& s) { s.dragDrop(); });
    // The view gets the drop but returns false, so the source sees none.
    EXPECT_EQ(log, (Log{"refuses enter 20,20 items 1", "refuses drop 20,20 [1:t]", "refuses leave"}));
    EXPECT_EQ(hl::dragReport().dropResult, pf::kDropEffectNone);
}

TEST_F(Drops, ADragThatLeavesTheWindowOrIsCancelledTellsTheViewItLeft) {
    add({0, 0, 352, 262}, "panel");
    step([](auto& s) { s.dragStart(onScreen({5, 5}), {.text = "x"}); });
    // Two pixels left of the frame's origin is outside our window, so the view gets leave and the
    // payload goes.
    step([](auto& s) { s.dragTo({kFrameOrigin.x - 2, kFrameOrigin.y + 5}); });  // onto the host's frame
    EXPECT_EQ(hl::dragReport().over, nullptr);
    EXPECT_EQ(hl::dragReport().answer, pf::kDropEffectNone);
    EXPECT_NE(hl::shownCursor(), pf::Cursor::Move);
    EXPECT_EQ(currentDropPayload(), nullptr);
    // Coming back in gives a fresh enter and a new payload.
    step([](auto& s) { s.dragTo(onScreen({7, 7})); });
    EXPECT_NE(currentDropPayload(), nullptr);
    step([](auto& s) { s.dragCancel(); });
    step([](auto& s) { s.dragDrop(); });  // no drag any more: nothing
    // Each entry is matched by a leave, and the drop sent after the cancel reaches no view.
    EXPECT_EQ(log, (Log{"panel enter 5,5 items 1", "panel leave", "panel enter 7,7 items 1", "panel leave"}));
    // Let go outside: refused, nobody told.
    log.clear();
    step([](auto& s) { s.dragStart({5, 5}, {.text = "x"}); });
    step([](auto& s) { s.dragDrop(); });
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(hl::dragReport().dropResult, pf::kDropEffectNone);
}

TEST_F(Drops, DragOverOrLeaveOrDropWithoutAnEnterDoNothing) {
    add({0, 0, 352, 262}, "panel");
    // The calls below go straight to the registered target, not through the input script.
    pf::DropTarget* target = pf::registeredDropTarget(frame->getWindow());
    ASSERT_NE(target, nullptr);
    TestDragData data;
    data.textItem = "t";
    pf::DropEffect effect = pf::kDropEffectCopy;
    // With no enter before it, dragOver leaves the effect unchanged and logs nothing; leave and
    // drop do the same.
    target->dragOver(0, {0, 0}, effect);
    EXPECT_EQ(effect, pf::kDropEffectCopy);
    target->dragLeave();
    target->drop(&data, 0, {0, 0}, effect);
    EXPECT_EQ(effect, pf::kDropEffectCopy);
    // An enter with no data is refused.
    target->dragEnter(nullptr, 0, {0, 0}, effect);
    // An enter with no data is refused: effect none, nothing logged, no payload.
    EXPECT_EQ(effect, pf::kDropEffectNone);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(currentDropPayload(), nullptr);
    // The positions come from the cursor, not from the point passed.
    hl::script().moveTo(onScreen({12, 13}));
    hl::advanceClock(1);
    effect = pf::kDropEffectCopy;
    target->dragEnter(&data, 0, {900, 900}, effect);
    // With data and a view under the cursor, the answer becomes move.
    EXPECT_EQ(effect, pf::kDropEffectMove);
    target->dragLeave();
    EXPECT_EQ(log, (Log{"panel enter 12,13 items 1", "panel leave"}));
}

TEST_F(Drops, TheTargetIsHeldByItsRegistrationAloneAndRevokingEndsTheDrops) {
    // The registration is the target's only reference, so the count is 1.
    auto* target = static_cast<CDropTarget*>(pf::registeredDropTarget(frame->getWindow()));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getReferenceCount(), 1);
    EXPECT_EQ(target->getFrame(), frame);
    // Asking again keeps the one target there.
    EXPECT_TRUE(frame->setDropEnabled(true));
    EXPECT_EQ(pf::registeredDropTarget(frame->getWindow()), target);
    EXPECT_EQ(target->getReferenceCount(), 1);

    add({0, 0, 352, 262}, "panel");
    // Disabling revokes the target, so drags reach no view and are refused.
    EXPECT_TRUE(frame->setDropEnabled(false));
    EXPECT_FALSE(frame->isDropEnabled());
    EXPECT_EQ(pf::registeredDropTarget(frame->getWindow()), nullptr);
    step([](auto& s) { s.dragStart(onScreen({5, 5}), {.text = "x"}); });
    step([](auto& s) { s.dragDrop(); });
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(hl::dragReport().dropResult, pf::kDropEffectNone);

    // Enabling again registers a target, and drops work once more.
    EXPECT_TRUE(frame->setDropEnabled(true));
    step([](auto& s) { s.dragStart(onScreen({5, 5}), {.text = "x"}); });
    step([](auto& s) { s.dragDrop(); });
    EXPECT_EQ(log, (Log{"panel enter 5,5 items 1", "panel drop 5,5 [1:x]", "panel leave"}));
    // The first revoke succeeds; the second finds nothing registered.
    EXPECT_EQ(pf::revokeDropTarget(frame->getWindow()), pf::DropRegistration::Done);
    EXPECT_EQ(pf::revokeDropTarget(frame->getWindow()), pf::DropRegistration::NotRegistered);
}

TEST_F(Drops, RegistrationNeedsTheComponentServicesOfTheThread) {
    // The fixture's frame goes first, and frame is nulled so TearDown skips it.
    frame->release();
    frame = nullptr;
    {
        // No editor holds them.
        while (pf::componentServiceHolds() > 0) pf::releaseComponentServices();
        // Without the services the frame still gets a window but cannot register a target:
        // enabling fails, while disabling succeeds.
        auto* bare = new CFrame(kPanel, host, nullptr);
        EXPECT_NE(bare->getWindow(), nullptr);
        EXPECT_FALSE(bare->isDropEnabled());
        EXPECT_FALSE(bare->setDropEnabled(true));
        EXPECT_TRUE(bare->setDropEnabled(false));
        bare->release();
        (void)pf::initializeComponentServices();  // the editor's hold again
    }
    // registerDropTarget checks the window before the target.
    EXPECT_EQ(pf::registerDropTarget(nullptr, nullptr), pf::DropRegistration::NotAWindow);
    EXPECT_EQ(pf::registerDropTarget(host, nullptr), pf::DropRegistration::NoTarget);
}

TEST_F(Drops, AFrameGoneMidDragLeavesNoPayloadAndLaterStepsDoNothing) {
    add({0, 0, 352, 262}, "panel");
    step([](auto& s) { s.dragStart(onScreen({5, 5}), {.text = "x"}); });
    EXPECT_NE(currentDropPayload(), nullptr);
    // Releasing the frame mid-drag frees the payload at once; later steps reach no target, and the
    // view never hears leave or drop.
    frame->release();
    frame = nullptr;
    EXPECT_EQ(currentDropPayload(), nullptr);
    step([](auto& s) { s.dragTo(onScreen({6, 6})); });
    step([](auto& s) { s.dragDrop(); });
    EXPECT_EQ(log, (Log{"panel enter 5,5 items 1"}));
    EXPECT_EQ(hl::dragReport().dropResult, pf::kDropEffectNone);
}

TEST_F(Drops, AHostDestroyingTheFramesWindowEndsItsRegistration) {
    add({0, 0, 352, 262}, "panel");
    step([](auto& s) { s.dragStart(onScreen({5, 5}), {.text = "x"}); });
    // The frame's registration ends with its window, so the payload goes and the view gets neither
    // leave nor drop.
    pf::destroyWindow(host);  // the frame's window goes with it
    EXPECT_EQ(pf::registeredDropTarget(frame->getWindow()), nullptr);
    EXPECT_EQ(currentDropPayload(), nullptr);
    step([](auto& s) { s.dragDrop(); });
    EXPECT_EQ(log, (Log{"panel enter 5,5 items 1"}));
}

// ---------------------------------------------------------------------------------
// Random drags

// Every view hears of a drag in the order enter, moves, at most one drop, leave; at the end
// no drag is left anywhere.
TEST_F(Drops, RandomDragSequencesKeepEveryViewsCallsInOrder) {
    std::map<std::string, DropProbe*> views;
    views["a"] = add({0, 0, 100, 100}, "a");
    // b overlaps a from 80,80 to 100,100 and refuses drops.
    views["b"] = add({80, 80, 200, 180}, "b", false);  // overlaps a, refuses drops
    auto* box = new CViewContainer({150, 20, 340, 250}, frame);
    frame->addChild(box);
    // c and d lie inside the box, so the drag also moves between containers.
    box->addChild(new DropProbe({10, 10, 90, 90}, "c", &log));
    box->addChild(new DropProbe({100, 100, 180, 220}, "d", &log));

    // A fixed seed, so a failing sequence repeats on every run.
    std::mt19937 random(20240611);
    // kind 0 starts, 1 drops, 2 cancels, and 3 to 9 move, so seven in ten steps are moves. x and y
    // reach 30 pixels past each edge of the 352 by 262 panel, so the pointer also leaves the
    // window.
    std::uniform_int_distribution<int> kind(0, 9), x(-30, 380), y(-30, 290);
    bool dragging = false;
    for (int i = 0; i < 3000; ++i) {
        const pf::PixelPoint p = onScreen({x(random), y(random)});
        const int k = kind(random);
        step([&](auto& s) {
            if (k == 0) {
                hl::DragContent content;
                // Either a text or zero to three copies of one path; zero files gives a drag with
                // no items.
                if (random() % 2) content.text = "t" + std::to_string(i);
                else content.files = std::vector<std::string>(random() % 4, "/f" + std::to_string(i));
                // A start during a drag starts a new one, so dragging stays true.
                s.dragStart(p, content);
                dragging = true;
            } else if (k == 1) {
                s.dragDrop();
                dragging = false;
            } else if (k == 2) {
                s.dragCancel();
                dragging = false;
            } else {
                s.dragTo(p);
            }
        });
        // After each step the headless drag matches the test's own tracking, and a payload exists
        // only while a drag is over our window.
        EXPECT_EQ(hl::dragReport().active, dragging);
        EXPECT_EQ(currentDropPayload() != nullptr, dragging && hl::dragReport().over != nullptr);
    }
    // Cancels any drag still running, so every view that was entered gets its leave.
    step([](auto& s) { s.dragCancel(); });
    EXPECT_EQ(currentDropPayload(), nullptr);

    std::map<std::string, std::string> state;  // "" outside a drag, "in" inside, "dropped"
    int drops = 0;
    for (const std::string& line : log) {
        // Splits each line into the view's name and the first word after it; 'c move 5,7 items 1'
        // gives c and move.
        const std::string name = line.substr(0, line.find(' '));
        const std::string what = line.substr(name.size() + 1, line.find(' ', name.size() + 1) - name.size() - 1);
        std::string& s = state[name];
        // Enter is allowed only outside a drag.
        if (what == "enter") {
            ASSERT_EQ(s, "") << line;
            s = "in";
        } else if (what == "move") {
            // Moves are allowed only between enter and a drop.
            ASSERT_EQ(s, "in") << line;
        } else if (what == "drop") {
            // At most one drop per entry, counted whether the view accepted it or not.
            ASSERT_EQ(s, "in") << line;
            s = "dropped";
            ++drops;
        } else {
            ASSERT_EQ(what, "leave") << line;
            // A leave must follow an enter, with or without a drop in between.
            ASSERT_NE(s, "") << line;
            s = "";
        }
    }
    // Every view ended outside a drag.
    for (const auto& [name, s] : state) EXPECT_EQ(s, "") << name;
    // More than 20 drops reached views, so the drop path was actually exercised.
    EXPECT_GT(drops, 20);
}

}  // namespace
