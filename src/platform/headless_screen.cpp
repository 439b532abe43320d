// The headless backend of the window services: a virtual screen of in-memory windows, a
// virtual clock and a scripted input timeline (headless.h).
#include <algorithm>
#include <cstring>
#include <deque>

#include "headless.h"
#include "menu_tracker.h"
#include "png_writer.h"
#include "window_backend.h"

namespace orbitone::platform {
namespace headless {
namespace {

// Values a fresh Screen starts with; reset restores them.
constexpr PixelSize kDefaultScreenSize{1920, 1080};
constexpr std::int32_t kDefaultDialogFrame = 3;
constexpr std::int32_t kDefaultCaptionHeight = 18;
constexpr std::uint32_t kDefaultDoubleClickTime = 500;
constexpr std::uint32_t kDefaultEmptyPeekCost = 1;
constexpr PlatformColor kFrameColor = makePlatformColor(160, 160, 160);
constexpr PlatformColor kCaptionColor = makePlatformColor(40, 60, 110);
constexpr PlatformColor kDesktopColor = makePlatformColor(58, 110, 165);

PlatformVersion defaultVersion() { return {1, 1, 0, kPlatformFamilyCurrent, "headless screen"}; }

// One scripted event. order is the scheduling sequence number and breaks ties, so events at the
// same time apply in the order they were scheduled.
struct TimedInput {
    enum class Kind : std::uint8_t {
        Move, Press, Release, Hold, LetGo, Key, Character, Wheel, DragStart, DragMove, DragDrop, DragCancel
    };
    std::uint64_t time;  // on the 64-bit clock
    std::uint64_t order;
    Kind kind;
    PixelPoint point;
    std::int32_t value;  // button, modifier, key code or notches
    // Shared, so copies of the input made while it moves through the timeline do not copy the
    // content.
    std::shared_ptr<const DragContent> content = {};  // DragStart
};

// The data of a scripted drag, as a source would hand it over.
class ScriptedDragData final : public DragData {
public:
    explicit ScriptedDragData(DragContent content) : content_(std::move(content)) {}
    // Each read of text or files bumps reads, which deliverDragSteps uses to count how often a
    // target read the data during one step.
    std::optional<std::string> text() override {
        ++reads;
        return content_.text;
    }
    std::optional<std::vector<std::string>> files() override {
        ++reads;
        return content_.files;
    }
    // The effect the source allows: it is the starting answer of every move and the offer passed
    // on drop.
    DropEffect offered() const { return content_.offered; }
    std::uint32_t reads = 0;

private:
    DragContent content_;
};

// A step of a drag waiting for the message loop.
struct DragStep {
    TimedInput::Kind kind;
    PixelPoint point;
    std::uint32_t keys;
    std::shared_ptr<ScriptedDragData> data;  // of the drag the step belongs to
};

struct Insets {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class HeadlessWindow;

// The whole virtual screen. buttons is indexed by physical button (0 left, 1 middle, 2 right) and
// modifiers by Shift, Control, Alt, the order modifierKey uses.
struct Screen {
    PixelSize size = kDefaultScreenSize;
    // 64 bits, so the clock itself never wraps; tickCount and now report its low 32 bits.
    std::uint64_t clock = 0;  // the tick count is its low 32 bits
    std::uint32_t emptyPeekCost = kDefaultEmptyPeekCost;
    std::deque<TimedInput> timeline;  // sorted by (time, order)
    std::uint64_t nextOrder = 0;
    PixelPoint pointer;
    bool buttons[3] = {};
    bool modifiers[3] = {};
    bool swapButtons = false;
    std::int32_t dialogFrameWidth = kDefaultDialogFrame;
    std::int32_t dialogFrameHeight = kDefaultDialogFrame;
    std::int32_t captionHeight = kDefaultCaptionHeight;
    std::uint32_t doubleClickTime = kDefaultDoubleClickTime;
    std::optional<PlatformVersion> version = defaultVersion();
    Cursor cursor = Cursor::Arrow;
    // The last entry is frontmost; deepestAt searches from the back and compose paints from the
    // front.
    std::vector<HeadlessWindow*> topLevel;  // bottom to top
    // Drags: the one going on (its data), the steps not delivered yet, what was answered.
    std::shared_ptr<ScriptedDragData> drag;
    std::deque<DragStep> dragSteps;
    // Set while deliverDragSteps runs, so a nested call returns at once.
    bool deliveringDrag = false;
    DragReport dragReport;
    // File dialogs.
    std::deque<FileDialogScript> dialogScripts;
    std::vector<ShownFileDialog> shownDialogs;
};

Screen& screen() {
    // Created on first use and never destroyed.
    static Screen& s = *new Screen;
    return s;
}

// rect is relative to the parent's client origin, or to the screen for a top-level window;
// presents counts present calls for presentCount.
class HeadlessWindow : public detail::WindowObject {
public:
    HeadlessWindow(detail::WindowBackend& backend, PixelRect rect, HeadlessWindow* treeParent)
        : WindowObject(backend, true), rect(rect), treeParent(treeParent) {}
    PixelRect rect;  // in the parent's client coordinates
    HeadlessWindow* treeParent;
    std::vector<HeadlessWindow*> children;  // bottom to top
    std::uint64_t presents = 0;
};

// With a dialog frame of 3 and a caption of 18: left, right and bottom are 3 and top is 21.
Insets insetsOf(WindowStyle style) {
    const Screen& s = screen();
    Insets in;
    if (style & kStyleDialogFrame) {
        in.left = in.right = s.dialogFrameWidth;
        in.top = in.bottom = s.dialogFrameHeight;
    }
    if (style & kStyleCaption) in.top += s.captionHeight;
    return in;
}

PixelPoint clientOrigin(const HeadlessWindow& w);

// screenRect and clientOrigin recurse into each other up the parent chain. A top-level window at
// {100,100,...} with frame 3 and caption 18 has its client origin at (103,121), so a child at
// {10,10,...} starts on screen at (113,131).
PixelRect screenRect(const HeadlessWindow& w) {
    PixelPoint base{};
    if (w.treeParent) base = clientOrigin(*w.treeParent);
    return {w.rect.left + base.x, w.rect.top + base.y, w.rect.right + base.x, w.rect.bottom + base.y};
}

PixelPoint clientOrigin(const HeadlessWindow& w) {
    const PixelRect r = screenRect(w);
    const Insets in = insetsOf(w.style);
    return {r.left + in.left, r.top + in.top};
}

PixelSize clientSize(const HeadlessWindow& w) {
    const Insets in = insetsOf(w.style);
    // Clamped at zero: a window 4 wide with frames of 3 on each side gets width 0, not -2.
    return {std::max<std::int32_t>(0, std::int32_t(w.rect.width()) - in.left - in.right),
            std::max<std::int32_t>(0, std::int32_t(w.rect.height()) - in.top - in.bottom)};
}

std::vector<HeadlessWindow*>& siblingsOf(HeadlessWindow& w) {
    return w.treeParent ? w.treeParent->children : screen().topLevel;
}

void unlink(HeadlessWindow& w) {
    auto& siblings = siblingsOf(w);
    // Removes every occurrence and does nothing when the window is not listed.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &w), siblings.end());
}

// The held-button bits of messages: the user's buttons, as swapping says.
std::uint32_t heldBits() {
    const Screen& s = screen();
    // With buttons swapped, the physical right button reports as kHeldLeft; the middle button is
    // never swapped.
    const bool primary = s.swapButtons ? s.buttons[2] : s.buttons[0];
    const bool secondary = s.swapButtons ? s.buttons[0] : s.buttons[2];
    return (primary ? kHeldLeft : 0) | (s.buttons[1] ? kHeldMiddle : 0) | (secondary ? kHeldRight : 0) |
           (s.modifiers[0] ? kHeldShift : 0) | (s.modifiers[1] ? kHeldControl : 0) |
           (s.modifiers[2] ? kHeldAlt : 0);
}

// Scans from the frontmost window, skipping dead, hidden and missed ones. It descends into
// children only when the point is in the client area, so a point on a frame or caption, or in a
// client area with no child there, returns the window itself.
HeadlessWindow* deepestAt(std::vector<HeadlessWindow*>& windows, PixelPoint p) {
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        HeadlessWindow* w = *it;
        if (!w->alive() || !(w->style & kStyleVisible) || !screenRect(*w).contains(p)) continue;
        const PixelPoint origin = clientOrigin(*w);
        const PixelSize size = clientSize(*w);
        const PixelRect client{origin.x, origin.y, origin.x + size.width, origin.y + size.height};
        if (client.contains(p))
            if (HeadlessWindow* inner = deepestAt(w->children, p)) return inner;
        return w;
    }
    return nullptr;
}

// The window under the pointer when its client area holds the point.
HeadlessWindow* clientUnderPointer(PixelPoint& local) {
    const Screen& s = screen();
    HeadlessWindow* w = deepestAt(screen().topLevel, s.pointer);
    if (w == nullptr) return nullptr;
    const PixelPoint origin = clientOrigin(*w);
    const PixelSize size = clientSize(*w);
    local = {s.pointer.x - origin.x, s.pointer.y - origin.y};
    if (local.x < 0 || local.y < 0 || local.x >= size.width || local.y >= size.height) return nullptr;
    return w;
}

void post(Window* window, Message message, std::uintptr_t first, std::intptr_t second,
          std::uint64_t time) {
    // The message time is the low 32 bits of the scripted time, and the point is the pointer at
    // posting.
    detail::postInput({window, message, first, second, std::uint32_t(time), screen().pointer});
}

void pressed(std::int32_t physical, std::uint64_t time) {
    Screen& s = screen();
    // The button counts as held even when no client area is under the pointer, so pollInput still
    // sees it.
    s.buttons[physical] = true;
    PixelPoint local;
    HeadlessWindow* target = clientUnderPointer(local);
    if (target == nullptr) return;
    Message message = Message::MiddleButtonDown;
    if (physical != 1) {
        // Physical 0 is primary unless swapped: with swapping on, the left button posts
        // RightButtonDown.
        const bool primary = (physical == 0) != s.swapButtons;
        message = primary ? Message::LeftButtonDown : Message::RightButtonDown;
    }
    post(target, message, heldBits(), packPoint(local.x, local.y), time);
}

void keyToFocus(Message message, std::uint32_t code, std::uint64_t time) {
    // Posts only when the focus is a live headless window; keys for other windows or no focus are
    // dropped.
    if (Window* focus = getFocus())
        if (isHeadlessWindow(focus)) post(focus, message, code, packKey(1, heldBits()), time);
}

// The key that types a character: letters are their upper-case character.
std::uint32_t keyOfCharacter(unsigned char c) {
    // 'a' gives 65, the code of 'A'; any other byte keeps its value, so '1' gives 49.
    return c >= 'a' && c <= 'z' ? std::uint32_t(c - 'a' + 'A') : std::uint32_t(c);
}

KeyCode modifierKey(std::int32_t modifier) {
    constexpr KeyCode keys[] = {KeyCode::Shift, KeyCode::Control, KeyCode::Alt};
    return keys[modifier];
}

// Runs one due input. Drag inputs only queue steps; drop targets get them later, when
// collectPending calls deliverDragSteps.
void apply(const TimedInput& input) {
    Screen& s = screen();
    switch (input.kind) {
        case TimedInput::Kind::Move: s.pointer = input.point; break;
        case TimedInput::Kind::Press: pressed(input.value, input.time); break;
        // Release only clears the held state.
        case TimedInput::Kind::Release: s.buttons[input.value] = false; break;
        case TimedInput::Kind::Hold:
            s.modifiers[input.value] = true;
            keyToFocus(Message::KeyDown, std::uint32_t(modifierKey(input.value)), input.time);
            break;
        case TimedInput::Kind::LetGo:
            s.modifiers[input.value] = false;
            keyToFocus(Message::KeyUp, std::uint32_t(modifierKey(input.value)), input.time);
            break;
        // A key is pressed and released at one instant: KeyDown then KeyUp.
        case TimedInput::Kind::Key:
            keyToFocus(Message::KeyDown, std::uint32_t(input.value), input.time);
            keyToFocus(Message::KeyUp, std::uint32_t(input.value), input.time);
            break;
        // Each character becomes KeyDown, Character and KeyUp, in that order.
        case TimedInput::Kind::Character: {
            const auto c = static_cast<unsigned char>(input.value);
            keyToFocus(Message::KeyDown, keyOfCharacter(c), input.time);
            keyToFocus(Message::Character, c, input.time);
            keyToFocus(Message::KeyUp, keyOfCharacter(c), input.time);
            break;
        }
        case TimedInput::Kind::Wheel: {
            PixelPoint local;
            if (HeadlessWindow* target = clientUnderPointer(local))
                post(target, Message::MouseWheel, packWheel(input.value * kWheelNotch, heldBits()),
                     packPoint(s.pointer.x, s.pointer.y), input.time);
            break;
        }
        case TimedInput::Kind::DragStart:
            s.pointer = input.point;
            // A second DragStart while a drag is going on only moves the pointer.
            if (s.drag) break;
            s.drag = std::make_shared<ScriptedDragData>(*input.content);
            s.dragSteps.push_back({input.kind, s.pointer, heldBits(), s.drag});
            break;
        case TimedInput::Kind::DragMove:
            s.pointer = input.point;
            if (s.drag) s.dragSteps.push_back({input.kind, s.pointer, heldBits(), s.drag});
            break;
        case TimedInput::Kind::DragDrop:
        case TimedInput::Kind::DragCancel:
            // The final step takes the data so targets can still read it after the drag ends here.
            if (s.drag) s.dragSteps.push_back({input.kind, s.pointer, heldBits(), std::move(s.drag)});
            s.drag.reset();
            break;
    }
}

detail::DragDelivery& dragDelivery() {
    static detail::DragDelivery& delivery = *new detail::DragDelivery;
    return delivery;
}

// Hands the waiting drag steps to the drop targets, in order; a target's own peeks meanwhile
// deliver nothing.
void deliverDragSteps() {
    Screen& s = screen();
    if (s.deliveringDrag) return;
    s.deliveringDrag = true;
    while (!s.dragSteps.empty()) {
        // Copied before the pop, since the reference to the front would not survive it.
        const DragStep step = s.dragSteps.front();
        s.dragSteps.pop_front();
        HeadlessWindow* under = deepestAt(s.topLevel, step.point);
        DragReport& report = s.dragReport;
        const std::uint32_t readsBefore = step.data->reads;
        switch (step.kind) {
            case TimedInput::Kind::DragStart:
            case TimedInput::Kind::DragMove: {
                // A new drag starts with an empty report; moves keep its reads and result.
                if (step.kind == TimedInput::Kind::DragStart) report = {};
                report.active = true;
                DropEffect effect = step.data->offered();
                dragDelivery().moved(under, step.data.get(), step.keys, step.point, effect);
                // Holds the effect after moved has seen it, starting from the source's offer.
                report.answer = effect;
                break;
            }
            case TimedInput::Kind::DragDrop:
                report.dropResult =
                    dragDelivery().dropped(under, step.data.get(), step.keys, step.point, step.data->offered());
                report.active = false;
                break;
            default:
                dragDelivery().left();
                report.active = false;
                break;
        }
        report.over = dragDelivery().current();
        // Counts only the reads made during this step, added to the running total.
        report.dataReads += step.data->reads - readsBefore;
    }
    s.deliveringDrag = false;
}

// Applies, in timeline order, every input whose time has come; later inputs wait for a clock that
// reaches them.
void applyDueInput() {
    Screen& s = screen();
    while (!s.timeline.empty() && s.timeline.front().time <= s.clock) {
        const TimedInput input = s.timeline.front();
        s.timeline.pop_front();
        apply(input);
    }
}

// A 32-bit time of a script as a time on the 64-bit clock: the nearest one, so that times
// a little before the wrap and a little after it keep their order.
std::uint64_t onClock(std::uint32_t time) {
    const std::uint64_t clock = screen().clock;
    const auto delta = static_cast<std::int32_t>(time - static_cast<std::uint32_t>(clock));
    const std::int64_t at = static_cast<std::int64_t>(clock) + delta;
    return at < 0 ? 0 : static_cast<std::uint64_t>(at);
}

void schedule(std::uint32_t time, TimedInput::Kind kind, PixelPoint point, std::int32_t value) {
    Screen& s = screen();
    const TimedInput input{onClock(time), s.nextOrder++, kind, point, value};
    // A new input has the highest order, so upper_bound puts it after every input at the same
    // time.
    auto it = std::upper_bound(s.timeline.begin(), s.timeline.end(), input,
                               [](const TimedInput& a, const TimedInput& b) {
                                   return a.time != b.time ? a.time < b.time : a.order < b.order;
                               });
    s.timeline.insert(it, input);
}

class HeadlessBackend final : public detail::WindowBackend {
public:
    std::unique_ptr<detail::WindowObject> createWindow(const WindowCreation& creation,
                                                       detail::WindowObject* parent) override {
        // Every parent this backend sees is one of its own HeadlessWindow objects.
        auto* treeParent = static_cast<HeadlessWindow*>(parent);
        const PixelRect rect{creation.position.x, creation.position.y,
                             creation.position.x + creation.size.width,
                             creation.position.y + creation.size.height};
        auto window = std::make_unique<HeadlessWindow>(*this, rect, treeParent);
        window->style = creation.style;  // the client size depends on it
        siblingsOf(*window).push_back(window.get());
        return window;
    }

    void destroyNative(detail::WindowObject& window) override {
        auto& w = static_cast<HeadlessWindow&>(window);
        unlink(w);
        // Drops the child list without walking it; the children are not unlinked or destroyed
        // here.
        w.children.clear();
    }

    void released(detail::WindowObject& window) override {
        auto& w = static_cast<HeadlessWindow&>(window);
        // Destroyed windows were already unlinked by destroyNative, so only live ones are unlinked
        // here.
        if (w.alive()) unlink(w);  // a host window released by a reset
    }

    detail::WindowObject* parentOf(const detail::WindowObject& window) override {
        return static_cast<const HeadlessWindow&>(window).treeParent;
    }

    bool windowRect(const detail::WindowObject& window, PixelRect& rect) override {
        rect = screenRect(static_cast<const HeadlessWindow&>(window));
        return true;
    }

    bool clientArea(const detail::WindowObject& window, PixelPoint& origin, PixelSize& size) override {
        const auto& w = static_cast<const HeadlessWindow&>(window);
        origin = clientOrigin(w);
        size = clientSize(w);
        return true;
    }

    // Keeps the top-left corner and sets the size.
    bool resize(detail::WindowObject& window, PixelSize size) override {
        auto& w = static_cast<HeadlessWindow&>(window);
        w.rect.right = w.rect.left + size.width;
        w.rect.bottom = w.rect.top + size.height;
        return true;
    }

    // Keeps the size and moves the top-left corner.
    bool move(detail::WindowObject& window, PixelPoint position) override {
        auto& w = static_cast<HeadlessWindow&>(window);
        w.rect = {position.x, position.y, position.x + std::int32_t(w.rect.width()),
                  position.y + std::int32_t(w.rect.height())};
        return true;
    }

    // Moves the window and each of its ancestors to the end of its sibling list, so the whole
    // chain becomes frontmost.
    bool raise(detail::WindowObject& window) override {
        for (auto* w = static_cast<HeadlessWindow*>(&window); w != nullptr; w = w->treeParent) {
            unlink(*w);
            siblingsOf(*w).push_back(w);
        }
        return true;
    }

    std::string foreignClassName(const detail::WindowObject& window) override {
        return window.className;
    }
    WindowStyle foreignStyle(const detail::WindowObject& window) override { return window.style; }
    std::uintptr_t nativeHandle(const detail::WindowObject& window) override {
        // The handle is the object's address; windowForNativeHandle never maps one back.
        return reinterpret_cast<std::uintptr_t>(&window);
    }
    detail::WindowObject* windowForNativeHandle(std::uintptr_t) override { return nullptr; }

    void present(detail::WindowObject& window) override {
        ++static_cast<HeadlessWindow&>(window).presents;
    }
    void focusChanged(detail::WindowObject*) override {}
    void showCursor(Cursor cursor) override { screen().cursor = cursor; }

    void collectPending() override {
        // Due input goes first, so drag steps it queues are delivered in the same call.
        applyDueInput();
        deliverDragSteps();
    }
    // Each empty peek advances the virtual clock by emptyPeekCost (1 ms by default), so a loop
    // that keeps peeking reaches scripted times; with a cost of 0 the clock stays put.
    void peekFoundNothing() override { sleep(screen().emptyPeekCost); }

    // Reports physical buttons, without the swapping heldBits applies.
    InputState pollInput() override {
        applyDueInput();
        const Screen& s = screen();
        InputState state;
        state.cursor = s.pointer;
        state.left = s.buttons[0];
        state.middle = s.buttons[1];
        state.right = s.buttons[2];
        state.shift = s.modifiers[0];
        state.control = s.modifiers[1];
        state.alt = s.modifiers[2];
        return state;
    }

    std::uint32_t tickCount() override { return static_cast<std::uint32_t>(screen().clock); }

    // Advancing the clock applies due input but delivers no drag steps.
    void sleep(std::uint32_t milliseconds) override {
        screen().clock += milliseconds;
        applyDueInput();
    }

    std::uint32_t doubleClickTime() override { return screen().doubleClickTime; }

    std::int32_t systemMetric(SystemMetric metric) override {
        const Screen& s = screen();
        switch (metric) {
            case SystemMetric::SwapButtons: return s.swapButtons ? 1 : 0;
            case SystemMetric::DialogFrameWidth: return s.dialogFrameWidth;
            case SystemMetric::DialogFrameHeight: return s.dialogFrameHeight;
            case SystemMetric::CaptionHeight: return s.captionHeight;
            case SystemMetric::ScreenWidth: return s.size.width;
            case SystemMetric::ScreenHeight: return s.size.height;
        }
        // Any metric not listed reads as 0.
        return 0;
    }

    bool platformVersion(PlatformVersion& version) override {
        if (!screen().version) return false;
        version = *screen().version;
        return true;
    }

    void trackMenu(detail::MenuTracker& tracker) override { detail::trackHeadlessMenu(tracker); }

    FileDialogResult runFileDialog(const FileDialogRequest& request, std::vector<std::string>& paths) override;

    // True while scripted input or undelivered drag steps remain; otherwise whether a message is
    // already waiting.
    bool inputMayArrive() override {
        const Screen& s = screen();
        if (!s.timeline.empty() || !s.dragSteps.empty()) return true;
        MessageRecord waiting;
        return peekMessage(waiting, nullptr, MessageRange::all(), PeekMode::Keep);
    }
};

// The scripted chooser: a window of its own on the screen while it "shows" its folders.
FileDialogResult HeadlessBackend::runFileDialog(const FileDialogRequest& request, std::vector<std::string>& paths) {
    Screen& s = screen();
    if (s.dialogScripts.empty()) return FileDialogResult::Unavailable;
    const FileDialogScript script = std::move(s.dialogScripts.front());
    s.dialogScripts.pop_front();
    ShownFileDialog shown{request.kind, request.owner != nullptr, request.title, request.initialDirectory,
                          request.filters, request.filterIndex, request.defaultExtension, {}};
    // The caption by kind is used only when the request has no title.
    const char* caption = request.kind == FileDialogKind::Save        ? kSaveDialogCaption
                          : request.kind == FileDialogKind::Directory ? kFolderDialogCaption
                                                                      : kOpenDialogCaption;
    Window* dialog = createHostWindow({"FileDialog", request.title.empty() ? caption : request.title,
                                       kStyleVisible | kStyleCaption | kStyleDialogFrame, {40, 40, 640, 460},
                                       nullptr, nullptr});
    for (const std::string& folder : script.folders) {
        if (request.folderChanged) request.folderChanged(dialog, folder);
        char text[1024] = {};
        sendMessage(dialog, Message::GetText, sizeof text, reinterpret_cast<std::intptr_t>(text));
        shown.captions.push_back(text);
    }
    destroyWindow(dialog);
    s.shownDialogs.push_back(std::move(shown));
    // paths is written only for Chosen; other results leave it as it was.
    if (script.result == FileDialogResult::Chosen) paths = script.paths;
    return script.result;
}

// Null for dead windows and for live windows of another backend.
HeadlessWindow* liveHeadless(const Window* window) {
    detail::WindowObject* w = detail::liveWindow(window);
    return w && &w->backend() == &detail::headlessBackend() ? static_cast<HeadlessWindow*>(w) : nullptr;
}

// ---------------------------------------------------------------------------------
// Pictures of the screen

void fill(const Surface& target, PixelRect r, PlatformColor color) {
    // Clipped to the target first, so any rect may be passed.
    r = r.intersect(target.bounds());
    if (r.isEmpty()) return;
    for (std::int32_t y = r.top; y < r.bottom; ++y) std::fill(target.row32(y) + r.left, target.row32(y) + r.right, toXrgb(color));
}

// Paints the frame color over the whole window, then the caption band, then the client bitmap,
// then the children clipped to the client area, front ones last. Client pixels beyond the bitmap
// keep the frame color. With frame 3 and caption 18 the band covers rows 3 to 21 of the window.
void compose(const Surface& target, HeadlessWindow& w, PixelRect clip) {
    if (!w.alive() || !(w.style & kStyleVisible)) return;
    const PixelRect outer = screenRect(w).intersect(clip);
    if (outer.isEmpty()) return;
    const PixelPoint origin = clientOrigin(w);
    const PixelSize size = clientSize(w);
    const PixelRect client = PixelRect{origin.x, origin.y, origin.x + size.width, origin.y + size.height}.intersect(clip);
    fill(target, outer, kFrameColor);
    if (w.style & kStyleCaption) {
        const Insets in = insetsOf(w.style);
        const PixelRect r = screenRect(w);
        fill(target, PixelRect{r.left + in.left, r.top + in.top - screen().captionHeight, r.right - in.right, r.top + in.top}.intersect(clip), kCaptionColor);
    }
    if (Bitmap* bitmap = w.clientBitmap()) {
        const Surface& from = bitmap->surface();
        const PixelRect r = client.intersect(target.bounds());
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            for (std::int32_t x = r.left; x < r.right; ++x)
                if (x - origin.x < from.width && y - origin.y < from.height)
                    target.row32(y)[x] = from.row32(y - origin.y)[x - origin.x];
    }
    for (HeadlessWindow* child : w.children) compose(target, *child, client);
}

}  // namespace

// Menus, drag delivery and windows are reset before the screen itself; then every field returns to
// its default, dropping the timeline, scripts, clock and reports.
void reset() {
    detail::resetHeadlessMenus();
    dragDelivery() = {};
    detail::resetHeadlessWindows();
    Screen& s = screen();
    s.topLevel.clear();
    s = Screen{};
}

// A parent that is not a live headless window gives null. The rect is normalized, a missing
// procedure becomes defaultWindowProcedure, and the client bitmap is sized to the client area.
Window* createHostWindow(const HostWindowOptions& options) {
    HeadlessWindow* parent = nullptr;
    if (options.parent != nullptr) {
        parent = liveHeadless(options.parent);
        if (parent == nullptr) return nullptr;
    }
    auto window = std::make_unique<HeadlessWindow>(detail::headlessBackend(), options.rect.normalized(), parent);
    window->className = options.className;
    window->title = options.title;
    window->style = options.style;
    window->procedure = options.procedure ? options.procedure : &defaultWindowProcedure;
    window->parent = parent;
    window->resizeClientBitmap(clientSize(*window));
    siblingsOf(*window).push_back(window.get());
    return detail::adoptHostWindow(std::move(window));
}

bool isHeadlessWindow(const Window* window) { return liveHeadless(window) != nullptr; }

std::uint32_t now() { return static_cast<std::uint32_t>(screen().clock); }
// Goes through the backend's sleep so inputs that become due are applied.
void advanceClock(std::uint32_t milliseconds) { detail::headlessBackend().sleep(milliseconds); }

// Each input keeps only the low 32 bits of its time and is placed by onClock around the new clock;
// a stable sort on (time, order) rebuilds the order, then due input is applied. An input at 1000
// stays at 1000 when the clock is set to 500.
void setClock(std::uint32_t time) {
    Screen& s = screen();
    // Scripted times keep their 32-bit values: re-anchor them around the new clock.
    std::vector<std::pair<std::uint32_t, TimedInput>> kept;
    for (const TimedInput& input : s.timeline) kept.push_back({std::uint32_t(input.time), input});
    s.clock = time;
    s.timeline.clear();
    for (auto& [at, input] : kept) {
        input.time = onClock(at);
        s.timeline.push_back(input);
    }
    std::stable_sort(s.timeline.begin(), s.timeline.end(), [](const TimedInput& a, const TimedInput& b) {
        return a.time != b.time ? a.time < b.time : a.order < b.order;
    });
    applyDueInput();
}

void setEmptyPeekCost(std::uint32_t milliseconds) { screen().emptyPeekCost = milliseconds; }

// Inputs are scheduled at time_; at sets it and after moves it forward.
InputScript& InputScript::at(std::uint32_t time) {
    time_ = time;
    return *this;
}
InputScript& InputScript::after(std::uint32_t milliseconds) {
    time_ += milliseconds;
    return *this;
}
InputScript& InputScript::moveTo(PixelPoint screenPoint) {
    schedule(time_, TimedInput::Kind::Move, screenPoint, 0);
    return *this;
}
InputScript& InputScript::press(Button button) {
    schedule(time_, TimedInput::Kind::Press, {}, std::int32_t(button));
    return *this;
}
InputScript& InputScript::release(Button button) {
    schedule(time_, TimedInput::Kind::Release, {}, std::int32_t(button));
    return *this;
}
InputScript& InputScript::hold(Modifier modifier) {
    schedule(time_, TimedInput::Kind::Hold, {}, std::int32_t(modifier));
    return *this;
}
InputScript& InputScript::letGo(Modifier modifier) {
    schedule(time_, TimedInput::Kind::LetGo, {}, std::int32_t(modifier));
    return *this;
}
InputScript& InputScript::key(std::uint32_t code) {
    schedule(time_, TimedInput::Kind::Key, {}, std::int32_t(code));
    return *this;
}
InputScript& InputScript::type(std::string_view text) {
    // All characters share one time; their order numbers keep them in sequence.
    for (const char c : text) schedule(time_, TimedInput::Kind::Character, {}, static_cast<unsigned char>(c));
    return *this;
}
InputScript& InputScript::wheel(std::int32_t notches) {
    schedule(time_, TimedInput::Kind::Wheel, {}, notches);
    return *this;
}
InputScript& InputScript::click(PixelPoint screenPoint, Button button) {
    // Move, press and release all happen at the same instant, in that order.
    return moveTo(screenPoint).press(button).release(button);
}
// Same placement as schedule, with the drag content attached.
InputScript& InputScript::dragStart(PixelPoint screenPoint, DragContent content) {
    Screen& s = screen();
    TimedInput input{onClock(time_), s.nextOrder++, TimedInput::Kind::DragStart, screenPoint, 0,
                     std::make_shared<const DragContent>(std::move(content))};
    auto it = std::upper_bound(s.timeline.begin(), s.timeline.end(), input,
                               [](const TimedInput& a, const TimedInput& b) {
                                   return a.time != b.time ? a.time < b.time : a.order < b.order;
                               });
    s.timeline.insert(it, std::move(input));
    return *this;
}
InputScript& InputScript::dragTo(PixelPoint screenPoint) {
    schedule(time_, TimedInput::Kind::DragMove, screenPoint, 0);
    return *this;
}
InputScript& InputScript::dragDrop() {
    schedule(time_, TimedInput::Kind::DragDrop, {}, 0);
    return *this;
}
InputScript& InputScript::dragCancel() {
    schedule(time_, TimedInput::Kind::DragCancel, {}, 0);
    return *this;
}

DragReport dragReport() { return screen().dragReport; }

void scriptFileDialog(FileDialogScript script) { screen().dialogScripts.push_back(std::move(script)); }
std::vector<ShownFileDialog> shownFileDialogs() { return screen().shownDialogs; }

// A script starts at the current clock time.
InputScript script() { return InputScript(now()); }
std::size_t pendingInput() { return screen().timeline.size(); }

void setScreenSize(PixelSize size) { screen().size = size; }
void setSwapButtons(bool swapped) { screen().swapButtons = swapped; }
void setDialogFrame(std::int32_t width, std::int32_t height) {
    screen().dialogFrameWidth = width;
    screen().dialogFrameHeight = height;
}
void setCaptionHeight(std::int32_t height) { screen().captionHeight = height; }
void setDoubleClickTime(std::uint32_t milliseconds) { screen().doubleClickTime = milliseconds; }
void setPlatformVersion(std::optional<PlatformVersion> version) { screen().version = std::move(version); }

Window* windowAt(PixelPoint screenPoint) { return deepestAt(screen().topLevel, screenPoint); }

std::uint64_t presentCount(const Window* window) {
    const HeadlessWindow* w = liveHeadless(window);
    return w ? w->presents : 0;
}

// While a drag is over a target whose answer allows a move, the move cursor shows; otherwise the
// cursor last set by the application.
Cursor shownCursor() {
    const Screen& s = screen();
    if (s.dragReport.active && s.dragReport.over != nullptr && (s.dragReport.answer & kDropEffectMove))
        return Cursor::Move;
    return s.cursor;
}

bool writeWindowPng(const Window* window, const std::string& path) {
    HeadlessWindow* w = liveHeadless(window);
    if (w == nullptr || w->clientBitmap() == nullptr) return false;
    return writePng(w->clientBitmap()->surface(), path);
}

// Desktop color first, then each top-level window from back to front.
bool writeScreenPng(const std::string& path) {
    const Screen& s = screen();
    std::unique_ptr<Bitmap> picture = Bitmap::create(s.size.width, s.size.height, PixelFormat::Xrgb32);
    if (!picture) return false;
    const Surface& target = picture->surface();
    fill(target, target.bounds(), kDesktopColor);
    for (HeadlessWindow* w : s.topLevel) compose(target, *w, target.bounds());
    return writePng(target, path);
}

}  // namespace headless

namespace detail {
WindowBackend& headlessBackend() {
    // Created on first use and never destroyed.
    static WindowBackend& backend = *new headless::HeadlessBackend;
    return backend;
}
}  // namespace detail

}  // namespace orbitone::platform
