// The portable core of the window services: classes, the handle registry, the message
// queue and dispatch, painting state, focus and the cursor. Everything that differs
// between the headless screen and X11 is asked of the window's backend.
#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_set>
#include <utility>

#include "window_backend.h"

namespace orbitone::platform {
namespace detail {

// x11Backend calls this after setting x11Tried, so a failed attempt is not retried until
// closeX11WhenUnused clears that flag; a null answer simply leaves the X11 backend absent, and
// every caller of x11Backend checks for null.
std::unique_ptr<WindowBackend> makeX11Backend();

namespace {

// One registered class with its bookkeeping. liveWindows goes up in createWindow and down in
// markDead, and unregisterWindowClass refuses while it is non-zero.
struct ClassEntry {
    WindowClass windowClass;
    std::size_t liveWindows = 0;
    // Built-in classes are there from the start and never unregistered.
    bool builtIn = false;
    // Read through classTakesKeys. Classes added by registerWindowClass get false here, because
    // their aggregate initializer stops after liveWindows.
    bool takesKeys = false;
    // When set, createWindow calls it with the caller's original WindowCreation and stores the
    // result as the window's classState; it is null for registered classes.
    std::unique_ptr<ClassState> (*makeState)(const WindowCreation&) = nullptr;
};

struct State {
    // Seeds the edit class as built in, so unregisterWindowClass refuses it and windowClassCounts
    // leaves it out of `registered`.
    State() {
        classes.push_back({{kEditClassName, &editWindowProcedure, Cursor::Arrow, kClassGlobal}, 0, true, true,
                           &makeEditState});
    }
    std::vector<ClassEntry> classes;
    // Only the two counters are kept up to date here; `registered` is recomputed from classes on
    // each windowClassCounts call.
    WindowClassCounts classCounts;
    // Owns every WindowObject, in the order they were added to the registry. Dead windows stay
    // here until releaseHandle erases them. This order also decides which waiting window
    // peekMessage reports first.
    std::vector<std::unique_ptr<WindowObject>> windows;  // creation order
    // Raw pointers of the registered windows. findWindow checks membership here before casting, so
    // an arbitrary or released pointer maps to null.
    std::unordered_set<const Window*> handles;
    std::deque<MessageRecord> queue;
    WindowObject* focus = nullptr;
    Cursor cursor = Cursor::Arrow;
    std::uint32_t messageTime = 0;
    std::unique_ptr<WindowBackend> x11;
    // Keeps x11Backend from calling makeX11Backend again after one attempt, whether or not it
    // succeeded.
    bool x11Tried = false;
    // Set when a window of ours is created on the X11 backend; from then on activeBackend answers
    // with X11 until closeX11WhenUnused clears it.
    bool x11Active = false;
    // Backends taking in their events: the X11 backend must not go meanwhile.
    int collecting = 0;
};

// Never destroyed: windows may be released by other objects' destructors at exit.
State& state() {
    // The static reference is initialised once, on first use; the heap object is never deleted.
    static State& s = *new State;
    return s;
}

// Linear search by exact name. The returned pointer points into the classes vector, so it stays
// valid only until that vector is pushed to or erased from.
ClassEntry* findClass(std::string_view name) {
    for (ClassEntry& entry : state().classes)
        if (entry.windowClass.name == name) return &entry;
    return nullptr;
}

// Headless always; X11 only when it already exists (x11Backend(false) never opens a display).
void forEachBackend(void (*action)(WindowBackend&)) {
    action(headlessBackend());
    if (WindowBackend* x11 = x11Backend(false)) action(*x11);
}

// While the counter is above zero, closeX11WhenUnused returns at once. An event handled during
// collection can therefore never reset the backend whose collectPending is still running. A
// counter rather than a flag lets nested collections balance.
void collectAllPending() {
    ++state().collecting;
    forEachBackend([](WindowBackend& b) { b.collectPending(); });
    --state().collecting;
}

void dropQueuedFor(const WindowObject* window) {
    auto& q = state().queue;
    q.erase(std::remove_if(q.begin(), q.end(),
                           [window](const MessageRecord& m) { return m.window == window; }),
            q.end());
}

// The windows made inside `window` (directly), in creation order.
std::vector<WindowObject*> childrenOf(const WindowObject* window) {
    // Scans every registered window, so collectTree costs time quadratic in the number of windows.
    // Dead children are left out.
    std::vector<WindowObject*> children;
    for (auto& w : state().windows)
        if (w->parent == window && w->alive()) children.push_back(w.get());
    return children;
}

// The window and the live windows made inside it, each before the windows inside it.
void collectTree(WindowObject& window, std::vector<WindowObject*>& tree) {
    tree.push_back(&window);
    for (WindowObject* child : childrenOf(&window)) collectTree(*child, tree);
}

void releaseHandle(WindowObject* window);

// Sends Destroy to each window of the tree (a window before the windows inside it, all of
// them still alive meanwhile), then marks them dead. An owner that destroys one of them
// from inside a Destroy message has its handle released once the whole tree is done, so
// nothing is freed while it is still being walked. Answers the tree.
std::vector<WindowObject*> destroyTree(WindowObject& root) {
    // The three passes are kept apart on purpose. First every window is flagged as destroying, so
    // destroyWindow, createWindow and destroyedOutside see the flag during any Destroy handler.
    // Next the Destroy messages are sent while every window is still alive, so sendMessage reaches
    // each one. Only then are the windows marked dead.
    std::vector<WindowObject*> tree;
    collectTree(root, tree);
    for (WindowObject* w : tree) w->destroying = true;
    for (WindowObject* w : tree) sendMessage(w, Message::Destroy);
    for (WindowObject* w : tree) markDead(*w);
    return tree;
}

// After destroyTree: releases the handles asked for meanwhile (and `also`); the others stay
// reserved for their owners.
void releaseRequested(const std::vector<WindowObject*>& tree, const WindowObject* also) {
    // destroying is cleared before any release, because releaseHandle frees the object.
    for (WindowObject* w : tree) {
        w->destroying = false;
        if (w == also || w->releaseRequested) releaseHandle(w);
    }
}

// The backend is told while the object is still alive. Erasing the unique_ptr then destroys the
// WindowObject, so `window` dangles once this returns.
void releaseHandle(WindowObject* window) {
    State& s = state();
    window->backend().released(*window);
    s.handles.erase(window);
    auto it = std::find_if(s.windows.begin(), s.windows.end(),
                           [window](const auto& w) { return w.get() == window; });
    if (it != s.windows.end()) s.windows.erase(it);
}

// Closes the X11 backend once no window of ours is registered on it (a dead one still
// belongs to its owner, who will release it): the host windows it was asked about are
// released, then the backend with its display connection. The next host window makes a
// new one.
void closeX11WhenUnused() {
    State& s = state();
    WindowBackend* x11 = s.x11.get();
    // Returns while a collection is running (see collecting), so the backend is never torn down
    // inside its own collectPending.
    if (x11 == nullptr || s.collecting > 0) return;
    std::vector<WindowObject*> hostWindows;
    for (auto& w : s.windows) {
        if (&w->backend() != x11) continue;
        // A window of ours keeps the connection open even when dead, since its owner still has to
        // call destroyWindow for it.
        if (w->ours()) return;
        hostWindows.push_back(w.get());
    }
    // Host windows are marked dead first, dropping their queued messages and focus, and only then
    // released, before the backend that made them goes away.
    for (WindowObject* w : hostWindows) markDead(*w);
    for (WindowObject* w : hostWindows) releaseHandle(w);
    s.x11.reset();
    // Clearing both flags lets the next windowFromHandle open a fresh connection and sends
    // activeBackend back to headless.
    s.x11Tried = false;
    s.x11Active = false;
}

WindowObject* addToRegistry(std::unique_ptr<WindowObject> window) {
    WindowObject* raw = window.get();
    state().handles.insert(raw);
    state().windows.push_back(std::move(window));
    return raw;
}

// The backend's origin is discarded: the client rectangle always starts at (0, 0). Null when the
// backend cannot tell the client area.
std::optional<PixelRect> clientBounds(const WindowObject& window) {
    PixelPoint origin;
    PixelSize size;
    if (!window.backend().clientArea(window, origin, size)) return std::nullopt;
    return PixelRect{0, 0, size.width, size.height};
}

// Bounding box, not an exact union. For example, (0,0,10,10) and (20,20,30,30) give (0,0,30,30),
// which also covers the gap between them.
PixelRect unite(const PixelRect& a, const PixelRect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// The update rectangle clipped to the client area; empty when there is none.
PixelRect pendingUpdate(const WindowObject& window) {
    // The stored rectangle may reach past the client area (invalidateRect stores it unclipped,
    // adoptHostWindow stores a huge one). It is clipped here each time it is read.
    if (!window.update) return {};
    const auto bounds = clientBounds(window);
    if (!bounds) return {};
    PixelRect r = window.update->intersect(*bounds);
    return r.isEmpty() ? PixelRect{} : r;
}

// A window waits for paint only while it is alive, has kStyleVisible and has a non-empty clipped
// update.
bool waitsForPaint(const WindowObject& window) {
    return window.alive() && (window.style & kStyleVisible) && !pendingUpdate(window).isEmpty();
}

}  // namespace

PixelPoint WindowObject::screenOrigin() const {
    PixelRect r;
    // Answers (0, 0) when the backend cannot report the rectangle.
    if (!backend_.windowRect(*this, r)) return {};
    return {r.left, r.top};
}

void WindowObject::deviceContextReleased() {
    // A context released after the window died shows nothing.
    if (alive_) backend_.present(*this);
}

// Negative sizes become 0. When the size is unchanged, the bitmap and its pixels are kept.
// Otherwise the overlapping top-left block is copied at 4 bytes per pixel (Xrgb32). For example,
// 100x50 resized to 80x60 copies 80 pixels of each of the first 50 rows. If Bitmap::create fails,
// the window is left with no bitmap.
void WindowObject::resizeClientBitmap(PixelSize size) {
    size.width = std::max(size.width, 0);
    size.height = std::max(size.height, 0);
    if (bitmap_ && bitmap_->width() == size.width && bitmap_->height() == size.height) return;
    std::unique_ptr<Bitmap> fresh = Bitmap::create(size.width, size.height, PixelFormat::Xrgb32);
    if (fresh && bitmap_) {
        const Surface& from = bitmap_->surface();
        const Surface& to = fresh->surface();
        const std::int32_t w = std::min(from.width, to.width);
        if (w > 0)
            for (std::int32_t y = 0; y < std::min(from.height, to.height); ++y)
                std::memcpy(to.row(y), from.row(y), std::size_t(w) * 4);
    }
    bitmap_ = std::move(fresh);
}

void markDead(WindowObject& window) {
    // Idempotent. Every later step assumes it runs only once per window, above all the liveWindows
    // decrement.
    if (!window.alive_) return;
    State& s = state();
    window.alive_ = false;
    // Only windows made by createWindow count toward their class. Adopted host and foreign windows
    // never touched the counter.
    if (window.registeredClass)
        if (ClassEntry* entry = findClass(window.className)) --entry->liveWindows;
    if (s.focus == &window) s.focus = nullptr;
    dropQueuedFor(&window);
    forgetDropTarget(window);
}

WindowBackend* x11Backend(bool create) {
    State& s = state();
    // Only a request with create set ever opens a display, and only once per attempt (see
    // x11Tried).
    if (!s.x11 && create && !s.x11Tried) {
        s.x11Tried = true;
        s.x11 = makeX11Backend();
    }
    return s.x11.get();
}

WindowBackend& activeBackend() {
    State& s = state();
    if (s.x11Active && s.x11) return *s.x11;
    return headlessBackend();
}

WindowObject* findWindow(const Window* window) {
    // Dead windows are still found here; callers that need a live one use liveWindow.
    if (window == nullptr || !state().handles.contains(window)) return nullptr;
    // The registry holds only WindowObjects, so the conversion is exact.
    return static_cast<WindowObject*>(const_cast<Window*>(window));
}

WindowObject* liveWindow(const Window* window) {
    WindowObject* w = findWindow(window);
    return w && w->alive() ? w : nullptr;
}

WindowObject* adoptForeignWindow(std::unique_ptr<WindowObject> window) {
    return addToRegistry(std::move(window));
}

WindowObject* adoptHostWindow(std::unique_ptr<WindowObject> window) {
    // A visible host window starts fully invalid. 1 << 30 is far larger than any client area, so
    // pendingUpdate clips it to the whole client area whatever size the window has.
    if (window->style & kStyleVisible) window->update = PixelRect{0, 0, 1 << 30, 1 << 30};
    return addToRegistry(std::move(window));
}

std::vector<WindowObject*> allWindows() {
    std::vector<WindowObject*> all;
    for (auto& w : state().windows) all.push_back(w.get());
    return all;
}

void postInput(const MessageRecord& message) {
    // Input for a dead or unknown window is dropped without notice.
    if (liveWindow(message.window)) state().queue.push_back(message);
}

bool classTakesKeys(std::string_view className) {
    const ClassEntry* entry = findClass(className);
    return entry != nullptr && entry->takesKeys;
}

void destroyedOutside(WindowObject& window) {
    // Returns early for a dead window or one already inside destroyTree, so a window can never be
    // destroyed twice. No handle is released unconditionally here, and the native window is not
    // destroyed again. The owner's destroyWindow releases the root later.
    if (!window.alive() || window.destroying) return;
    releaseRequested(destroyTree(window), nullptr);
}

void resetHeadlessWindows() {
    // Releases every window on the headless backend, ours included, whatever their owners still
    // hold. It then resets the queue, focus, cursor and message time to their start values; X11
    // state is left alone.
    State& s = state();
    WindowBackend& headless = headlessBackend();
    std::vector<WindowObject*> doomed;
    for (auto& w : s.windows)
        if (&w->backend() == &headless) doomed.push_back(w.get());
    for (WindowObject* w : doomed) markDead(*w);
    for (WindowObject* w : doomed) releaseHandle(w);
    s.queue.clear();
    s.focus = nullptr;
    s.cursor = Cursor::Arrow;
    s.messageTime = 0;
}

}  // namespace detail

namespace {
constexpr std::uintptr_t kLargestWindowId = 0x1FFFFFFF;
}

using detail::findWindow;
using detail::liveWindow;
using detail::State;
using detail::state;
using detail::WindowObject;

// ---------------------------------------------------------------------------------
// Classes

bool registerWindowClass(const WindowClass& windowClass) {
    // These checks run in this order, so an empty name or a null procedure is refused before the
    // class table is searched.
    if (windowClass.name.empty() || windowClass.procedure == nullptr) return false;
    if (detail::findClass(windowClass.name)) return false;
    state().classes.push_back({windowClass, 0});
    ++state().classCounts.registrations;
    return true;
}

bool unregisterWindowClass(std::string_view name) {
    auto& classes = state().classes;
    auto it = std::find_if(classes.begin(), classes.end(),
                           [name](const detail::ClassEntry& e) { return e.windowClass.name == name; });
    // The built-in edit class and classes with live windows stay registered.
    if (it == classes.end() || it->liveWindows != 0 || it->builtIn) return false;
    classes.erase(it);
    ++state().classCounts.unregistrations;
    return true;
}

bool isWindowClassRegistered(std::string_view name) { return detail::findClass(name) != nullptr; }

WindowClassCounts windowClassCounts() {
    WindowClassCounts counts = state().classCounts;
    // The built-in edit class is left out of the count.
    counts.registered = std::size_t(std::count_if(state().classes.begin(), state().classes.end(),
                                                  [](const detail::ClassEntry& e) { return !e.builtIn; }));
    return counts;
}

// ---------------------------------------------------------------------------------
// Windows

Window* createWindow(const WindowCreation& creation) {
    detail::ClassEntry* entry = detail::findClass(creation.className);
    if (entry == nullptr) return nullptr;
    WindowObject* parent = nullptr;
    if (creation.parent != nullptr) {
        parent = liveWindow(creation.parent);
        // A parent that is being destroyed cannot take new children, so destroyTree's list of
        // windows stays complete.
        if (parent == nullptr || parent->destroying) return nullptr;
    } else if (creation.style & kStyleChild) {
        return nullptr;
    }
    // An owner counts only for top-level windows; a child's owner is ignored.
    WindowObject* owner = parent == nullptr ? liveWindow(creation.owner) : nullptr;
    // An owner that was asked for but is dead fails the call instead of silently making an unowned
    // window.
    if (parent == nullptr && creation.owner != nullptr && owner == nullptr) return nullptr;
    // Backend choice: the parent's, else the owner's, else headless. A top-level window without an
    // owner is therefore always headless.
    detail::WindowBackend& backend = parent  ? parent->backend()
                                     : owner ? owner->backend()
                                             : detail::headlessBackend();
    WindowCreation adjusted = creation;
    adjusted.size = {std::max(creation.size.width, 0), std::max(creation.size.height, 0)};
    // The resolved owner: the same pointer when it is live, null for children.
    adjusted.owner = owner;

    std::unique_ptr<WindowObject> made = backend.createWindow(adjusted, parent);
    if (!made) return nullptr;
    made->className = std::string(creation.className);
    made->title = std::string(creation.title);
    made->style = creation.style;
    made->procedure = entry->windowClass.procedure;
    made->parent = parent;
    made->registeredClass = true;
    if (entry->makeState) made->classState = entry->makeState(creation);
    PixelPoint origin;
    PixelSize client;
    // The client bitmap and the initial update rectangle both come from the client area the
    // backend reports.
    if (backend.clientArea(*made, origin, client)) made->resizeClientBitmap(client);
    if (creation.style & kStyleVisible) made->update = PixelRect{0, 0, client.width, client.height};
    // Counted before the window enters the registry, matching the decrement in markDead.
    ++entry->liveWindows;
    // The first window of ours on X11 switches the process-wide services to that backend.
    if (&backend == detail::x11Backend(false)) state().x11Active = true;
    WindowObject* window = detail::addToRegistry(std::move(made));
    backend.showCursor(state().cursor);
    return window;
}

bool destroyWindow(Window* handle) {
    WindowObject* window = findWindow(handle);
    // Host and foreign windows are refused; only windows that ours() accepts can be destroyed
    // here.
    if (window == nullptr || !window->ours()) return false;
    // Inside this window's own destroyTree: the handle is released by releaseRequested once the
    // tree walk ends.
    if (window->destroying) {  // from inside its own destruction: released when that ends
        window->releaseRequested = true;
        return true;
    }
    // Already destroyed from outside: only the handle remains to release, which may also let the
    // display close.
    if (!window->alive()) {
        detail::releaseHandle(window);
        detail::closeX11WhenUnused();
        return true;
    }
    const std::vector<WindowObject*> tree = detail::destroyTree(*window);
    // The native window goes after every Destroy message has run. releaseRequested then frees the
    // root and any child whose owner asked for it during those messages.
    window->backend().destroyNative(*window);
    detail::releaseRequested(tree, window);
    detail::closeX11WhenUnused();
    return true;
}

bool isWindow(const Window* window) { return liveWindow(window) != nullptr; }

Window* windowFromHandle(void* hostHandle) {
    if (hostHandle == nullptr) return nullptr;
    // A registered headless window answers for itself, or null when dead. Any other pointer is
    // treated as an X window id.
    if (WindowObject* w = findWindow(static_cast<Window*>(hostHandle)))
        if (&w->backend() == &detail::headlessBackend()) return w->alive() ? w : nullptr;
    // X window ids have 29 bits; anything larger (a stale pointer, say) names nothing, and
    // is refused before a display is opened for it.
    const auto id = reinterpret_cast<std::uintptr_t>(hostHandle);
    if (id > kLargestWindowId) return nullptr;
    detail::WindowBackend* x11 = detail::x11Backend(true);
    return x11 ? x11->windowForNativeHandle(id) : nullptr;
}

void closeUnusedDisplay() { detail::closeX11WhenUnused(); }

std::uintptr_t nativeHandleOf(const Window* handle) {
    WindowObject* window = findWindow(handle);
    // Uses findWindow, so a dead window that is still registered still answers its native handle.
    return window ? window->backend().nativeHandle(*window) : 0;
}

void* setWindowUserData(Window* handle, void* data) {
    WindowObject* window = liveWindow(handle);
    if (window == nullptr) return nullptr;
    return std::exchange(window->userData, data);
}

void* windowUserData(const Window* handle) {
    WindowObject* window = liveWindow(handle);
    return window ? window->userData : nullptr;
}

WindowProcedure setWindowProcedure(Window* handle, WindowProcedure procedure) {
    WindowObject* window = liveWindow(handle);
    // Windows without a procedure (foreign ones) are refused, and so is a null replacement.
    if (window == nullptr || procedure == nullptr || window->procedure == nullptr) return nullptr;
    return std::exchange(window->procedure, procedure);
}

WindowProcedure windowProcedure(const Window* handle) {
    WindowObject* window = liveWindow(handle);
    return window ? window->procedure : nullptr;
}

// ---------------------------------------------------------------------------------
// Messages

std::intptr_t defaultWindowProcedure(Window* handle, Message message, std::uintptr_t first,
                                     std::intptr_t second) {
    WindowObject* window = liveWindow(handle);
    if (window == nullptr) return 0;
    switch (message) {
        case Message::Paint:
            // The default Paint only clears the update rectangle; without it, a procedure that
            // ignores Paint would be offered Paint again on every peek and pass.
            validateWindow(window);
            return 0;
        case Message::MouseWheel:
            // Forwarding repeats up the chain of parents until a window answers or the top is
            // reached; a top-level window answers 0.
            if (Window* parent = getParent(window)) return sendMessage(parent, message, first, second);
            return 0;
        case Message::SetText:
            window->title = second != 0 ? reinterpret_cast<const char*>(second) : "";
            return 1;
        case Message::GetText: {
            auto* buffer = reinterpret_cast<char*>(second);
            // The size check comes first, so first - 1 cannot wrap around. For example, first = 5
            // with the title "hello world" copies "hell", writes the zero and answers 4.
            if (buffer == nullptr || first == 0) return 0;
            const std::size_t n = std::min<std::size_t>(window->title.size(), first - 1);
            std::memcpy(buffer, window->title.data(), n);
            buffer[n] = '\0';
            return std::intptr_t(n);
        }
        case Message::GetTextLength:
            return std::intptr_t(window->title.size());
        default:
            return 0;
    }
}

std::intptr_t sendMessage(Window* handle, Message message, std::uintptr_t first, std::intptr_t second) {
    WindowObject* window = liveWindow(handle);
    // A dead window or one without a procedure answers 0, so callers cannot tell "not delivered"
    // from an answer of 0.
    if (window == nullptr || window->procedure == nullptr) return 0;
    return window->procedure(window, message, first, second);
}

bool postMessage(Window* handle, Message message, std::uintptr_t first, std::intptr_t second) {
    WindowObject* window = liveWindow(handle);
    if (window == nullptr || message == Message::Paint) return false;
    detail::WindowBackend& backend = window->backend();
    // The time and cursor come from the window's own backend, not from activeBackend.
    state().queue.push_back(
        {window, message, first, second, backend.tickCount(), backend.pollInput().cursor});
    return true;
}

bool peekMessage(MessageRecord& out, Window* filter, MessageRange range, PeekMode mode) {
    detail::collectAllPending();
    State& s = state();
    // With filter null, any window matches; range bounds are inclusive.
    const auto matches = [&](const MessageRecord& m) {
        return (filter == nullptr || m.window == filter) && range.contains(m.message);
    };
    auto it = std::find_if(s.queue.begin(), s.queue.end(), matches);
    if (it != s.queue.end()) {
        out = *it;
        // A Keep peek leaves both the queue and messageTime unchanged.
        if (mode == PeekMode::Remove) {
            s.messageTime = it->time;
            s.queue.erase(it);
        }
        return true;
    }
    // Paint is made up on demand after the queue is searched. It is never removed: the same window
    // keeps coming back until its update is validated.
    if (range.contains(Message::Paint)) {
        for (WindowObject* w : detail::allWindows()) {
            if ((filter != nullptr && w != filter) || !detail::waitsForPaint(*w)) continue;
            detail::WindowBackend& backend = w->backend();
            out = {w, Message::Paint, 0, 0, backend.tickCount(), backend.pollInput().cursor};
            if (mode == PeekMode::Remove) s.messageTime = out.time;
            return true;
        }
    }
    // Only the active backend is charged for the empty peek (clock cost or wait).
    detail::activeBackend().peekFoundNothing();
    return false;
}

std::intptr_t dispatchMessage(const MessageRecord& message) {
    return sendMessage(message.window, message.message, message.first, message.second);
}

std::size_t dispatchPendingMessages() {
    detail::collectAllPending();
    State& s = state();
    std::size_t dispatched = 0;
    // Messages posted while these are handled wait for the next pass.
    for (std::size_t n = s.queue.size(); n > 0 && !s.queue.empty(); --n) {
        MessageRecord m = s.queue.front();
        s.queue.pop_front();
        s.messageTime = m.time;
        dispatchMessage(m);
        ++dispatched;
    }
    // The windows waiting are collected first, because a Paint handler may release windows and so
    // change the windows vector during iteration.
    std::vector<Window*> painting;
    for (WindowObject* w : detail::allWindows())
        if (detail::waitsForPaint(*w)) painting.push_back(w);
    for (Window* w : painting) {
        // Each window is checked again through the handle set: an earlier Paint may have released
        // it, killed it or validated it.
        WindowObject* window = liveWindow(w);
        if (window == nullptr || !detail::waitsForPaint(*window)) continue;
        s.messageTime = window->backend().tickCount();
        sendMessage(window, Message::Paint);
        ++dispatched;
    }
    return dispatched;
}

std::uint32_t messageTime() { return state().messageTime; }

// ---------------------------------------------------------------------------------
// Painting

void invalidateRect(Window* handle, const PixelRect* rect) {
    WindowObject* window = liveWindow(handle);
    if (window == nullptr) return;
    PixelRect add;
    // Null means the whole client area; a given rectangle is normalized and stored without
    // clipping.
    if (rect == nullptr) {
        const auto bounds = detail::clientBounds(*window);
        if (!bounds) return;
        add = *bounds;
    } else {
        add = rect->normalized();
    }
    // Empty rectangles never grow the update area.
    if (add.isEmpty()) return;
    // An existing but empty update is replaced rather than united, so a leftover (0,0,0,0) cannot
    // stretch the box to the origin.
    window->update = window->update && !window->update->isEmpty() ? detail::unite(*window->update, add)
                                                                   : add;
}

void validateWindow(Window* handle) {
    if (WindowObject* window = liveWindow(handle)) window->update.reset();
}

bool getUpdateRect(Window* handle, PixelRect* rect) {
    WindowObject* window = liveWindow(handle);
    const PixelRect update = window ? detail::pendingUpdate(*window) : PixelRect{};
    if (rect != nullptr) *rect = update;
    return !update.isEmpty();
}

bool beginPaint(Window* handle, PaintRecord& paint) {
    // The record is reset first, so on failure the caller never sees a stale context.
    paint = {};
    WindowObject* window = liveWindow(handle);
    if (window == nullptr) return false;
    paint.paintRect = detail::pendingUpdate(*window);
    // The update is cleared before the context is asked for, so a failed beginPaint still counts
    // as painted and Paint is not offered again.
    window->update.reset();
    paint.dc = getWindowDC(window);
    if (paint.dc == nullptr) return false;
    paint.dc->selectClipRect(paint.paintRect);
    return true;
}

void endPaint(Window* handle, PaintRecord& paint) {
    if (paint.dc != nullptr) releaseWindowDC(handle, paint.dc);
    // Clearing the context makes a second endPaint with the same record do nothing.
    paint.dc = nullptr;
}

// ---------------------------------------------------------------------------------
// Geometry and stacking

bool getWindowRect(const Window* handle, PixelRect& rect) {
    WindowObject* window = liveWindow(handle);
    return window && window->backend().windowRect(*window, rect);
}

bool getClientRect(const Window* handle, PixelRect& rect) {
    WindowObject* window = liveWindow(handle);
    if (window == nullptr) return false;
    const auto bounds = detail::clientBounds(*window);
    if (!bounds) return false;
    rect = *bounds;
    return true;
}

Window* getParent(const Window* handle) {
    WindowObject* window = liveWindow(handle);
    if (window == nullptr) return nullptr;
    // The parent is asked of the backend, not read from the stored parent field, so host windows
    // answer too; a dead parent answers null.
    WindowObject* parent = window->backend().parentOf(*window);
    return parent && parent->alive() ? parent : nullptr;
}

std::string getClassName(const Window* handle) {
    WindowObject* window = liveWindow(handle);
    if (window == nullptr) return {};
    // Host and foreign windows get their name and style from the backend.
    return window->ours() ? window->className : window->backend().foreignClassName(*window);
}

WindowStyle getWindowStyle(const Window* handle) {
    WindowObject* window = liveWindow(handle);
    if (window == nullptr) return 0;
    return window->ours() ? window->style : window->backend().foreignStyle(*window);
}

bool mapWindowPoints(const Window* from, const Window* to, std::span<PixelPoint> points) {
    const auto originOf = [](const Window* handle, PixelPoint& origin) {
        // Null stands for the screen, with origin (0, 0).
        if (handle == nullptr) {
            origin = {};
            return true;
        }
        WindowObject* window = liveWindow(handle);
        PixelSize size;
        return window && window->backend().clientArea(*window, origin, size);
    };
    PixelPoint fromOrigin, toOrigin;
    // Both origins are resolved before any point changes, so a failure leaves the points
    // untouched.
    if (!originOf(from, fromOrigin) || !originOf(to, toOrigin)) return false;
    // For example, with a from-origin of (100,50) and a to-origin of (30,20), the point (5,5)
    // becomes (75,35).
    for (PixelPoint& p : points) {
        p.x += fromOrigin.x - toOrigin.x;
        p.y += fromOrigin.y - toOrigin.y;
    }
    return true;
}

bool setWindowSize(Window* handle, PixelSize size) {
    WindowObject* window = liveWindow(handle);
    if (window == nullptr) return false;
    size = {std::max(size.width, 0), std::max(size.height, 0)};
    if (!window->backend().resize(*window, size)) return false;
    PixelPoint origin;
    PixelSize client;
    if (window->backend().clientArea(*window, origin, client)) {
        // Foreign windows get a bitmap only if they already had one. The whole client area is then
        // invalidated even when the client size did not change.
        if (window->clientBitmap() != nullptr || window->ours()) window->resizeClientBitmap(client);
        invalidateRect(window, nullptr);
    }
    return true;
}

bool setWindowPosition(Window* handle, PixelPoint position) {
    WindowObject* window = liveWindow(handle);
    return window && window->backend().move(*window, position);
}

bool bringWindowToTop(Window* handle) {
    WindowObject* window = liveWindow(handle);
    return window && window->backend().raise(*window);
}

Window* setFocus(Window* handle) {
    State& s = state();
    WindowObject* window = liveWindow(handle);
    // A non-null handle that is not a live window leaves the focus alone and answers the current
    // one; null clears the focus.
    if (handle != nullptr && window == nullptr) return s.focus;
    WindowObject* previous = s.focus;
    if (previous == window) return previous;
    // The focus changes before any message, so a KillFocus handler already sees the new focus.
    s.focus = window;
    if (previous) {
        previous->backend().focusChanged(nullptr);
        sendMessage(previous, Message::KillFocus, reinterpret_cast<std::uintptr_t>(window));
    }
    // Checked again because the KillFocus handler may have moved the focus elsewhere; SetFocus is
    // then not sent to a window that no longer has it.
    if (window && s.focus == window) {
        window->backend().focusChanged(window);
        sendMessage(window, Message::SetFocus, reinterpret_cast<std::uintptr_t>(previous));
    }
    return previous;
}

Window* getFocus() { return state().focus; }

// ---------------------------------------------------------------------------------
// Cursor, input and time

Cursor getCursor() { return state().cursor; }

Cursor setCursor(Cursor cursor) {
    const Cursor previous = std::exchange(state().cursor, cursor);
    // Headless always shows it; X11 only when a backend exists. No display is opened for it.
    detail::headlessBackend().showCursor(cursor);
    if (detail::WindowBackend* x11 = detail::x11Backend(false)) x11->showCursor(cursor);
    return previous;
}

bool isKeyDown(InputKey key) {
    // A single poll, so every key is read from the same moment.
    const InputState input = pollInput();
    switch (key) {
        case InputKey::LeftButton: return input.left;
        case InputKey::MiddleButton: return input.middle;
        case InputKey::RightButton: return input.right;
        case InputKey::Shift: return input.shift;
        case InputKey::Control: return input.control;
        case InputKey::Alt: return input.alt;
    }
    return false;
}

// These all follow activeBackend, switching to X11 once a window of ours exists there.
InputState pollInput() { return detail::activeBackend().pollInput(); }
PixelPoint getCursorPosition() { return pollInput().cursor; }
std::uint32_t tickCount() { return detail::activeBackend().tickCount(); }
void sleepMilliseconds(std::uint32_t milliseconds) { detail::activeBackend().sleep(milliseconds); }
std::uint32_t doubleClickTime() { return detail::activeBackend().doubleClickTime(); }
std::int32_t getSystemMetric(SystemMetric metric) {
    return detail::activeBackend().systemMetric(metric);
}
bool queryPlatformVersion(PlatformVersion& version) {
    return detail::activeBackend().platformVersion(version);
}

}  // namespace orbitone::platform
