// Our windows as XDND drop targets: see x11_drops.h.
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cstring>

// Our headers come before Xlib's, whose macros (None, Bool, ...) would rewrite names in them.
#include "window_backend.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "x11_drops.h"

namespace orbitone::platform::detail {
namespace {

constexpr long kXdndVersion = 5;
constexpr long kMostPropertyLongs = 1 << 22;  // 16 MiB of data at most

struct Atoms {
    explicit Atoms(Display* d)
        : aware(XInternAtom(d, "XdndAware", False)), proxy(XInternAtom(d, "XdndProxy", False)),
          enter(XInternAtom(d, "XdndEnter", False)), position(XInternAtom(d, "XdndPosition", False)),
          status(XInternAtom(d, "XdndStatus", False)), leave(XInternAtom(d, "XdndLeave", False)),
          drop(XInternAtom(d, "XdndDrop", False)), finished(XInternAtom(d, "XdndFinished", False)),
          selection(XInternAtom(d, "XdndSelection", False)), typeList(XInternAtom(d, "XdndTypeList", False)),
          copy(XInternAtom(d, "XdndActionCopy", False)), move(XInternAtom(d, "XdndActionMove", False)),
          link(XInternAtom(d, "XdndActionLink", False)), uriList(XInternAtom(d, "text/uri-list", False)),
          utf8(XInternAtom(d, "UTF8_STRING", False)),
          plainUtf8(XInternAtom(d, "text/plain;charset=utf-8", False)),
          plain(XInternAtom(d, "text/plain", False)), wmState(XInternAtom(d, "WM_STATE", False)),
          data(XInternAtom(d, "ORBITONE_DROP_DATA", False)) {}
    Atom aware, proxy, enter, position, status, leave, drop, finished, selection, typeList, copy, move, link,
        uriList, utf8, plainUtf8, plain, wmState, data;
};

std::uint32_t monotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(std::uint64_t(now.tv_sec) * 1000u + std::uint64_t(now.tv_nsec) / 1000000u);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The Unicode characters of Windows-1252's bytes 0x80 to 0x9F (0 where it has none).
constexpr char32_t kHighBlock[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool validUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Texts

std::string XdndTarget::toWindows1252(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // A byte that cannot start a sequence counts as a one-byte sequence and comes out as '?'
        // through the check below.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // A sequence cut short by the end of the text keeps only the bytes that are present, so
        // the reads below never pass the end.
        if (i + n > utf8.size()) n = utf8.size() - i;
        // The lead byte keeps 7 - n payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four.
        char32_t code = n == 1 ? c : c & (0x7F >> n);
        bool broken = n == 1 && c >= 0x80;
        for (std::size_t k = 1; k < n; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) {
                broken = true;
                // Only the bytes read so far are consumed, so the byte that broke the sequence is
                // decoded again as the start of the next one.
                n = k;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        i += n;
        if (broken) {
            out.push_back('?');
        } else if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            out.push_back(char(code));
        } else {
            const auto at = std::find(std::begin(kHighBlock), std::end(kHighBlock), code);
            // The index in kHighBlock gives the byte: index 3 (U+0192) becomes 0x83. Code points
            // not in the table become '?'.
            out.push_back(at != std::end(kHighBlock) && code != 0 ? char(0x80 + (at - std::begin(kHighBlock))) : '?');
        }
    }
    return out;
}

// Each line of a text/uri-list becomes a local path when it is a file: URI for this machine.
// Everything else is dropped without error, so a list with no usable lines gives an empty vector.
std::vector<std::string> XdndTarget::pathsOfUriList(const std::string& list, const std::string& hostName) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find('\n', start);
        if (end == std::string::npos) end = list.size();
        std::string line = list.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        // The scheme is matched without regard to case, so FILE:/x is accepted too.
        if (line.size() < 5 || strncasecmp(line.c_str(), "file:", 5) != 0) continue;
        std::string rest = line.substr(5);
        // file:///path, file://host/path (this host or localhost), file:/path.
        if (rest.rfind("//", 0) == 0) {
            const std::size_t slash = rest.find('/', 2);
            if (slash == std::string::npos) continue;
            const std::string host = rest.substr(2, slash - 2);
            if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0 && host != hostName) continue;
            rest = rest.substr(slash);
        }
        if (rest.empty() || rest.front() != '/') continue;
        std::string path;
        bool broken = false;
        for (std::size_t i = 0; i < rest.size() && !broken; ++i) {
            if (rest[i] != '%') {
                path.push_back(rest[i]);
                continue;
            }
            // Both hex digits must be inside the string: "%4" at the end reads as -1 and rejects
            // the whole URI.
            const int high = i + 2 < rest.size() ? hexValue(rest[i + 1]) : -1;
            const int low = i + 2 < rest.size() ? hexValue(rest[i + 2]) : -1;
            // %00 is rejected as well, so no path ever holds a NUL byte. With valid digits,
            // "/tmp/a%20b" becomes "/tmp/a b".
            if (high < 0 || low < 0 || (high == 0 && low == 0)) {
                broken = true;
                break;
            }
            path.push_back(char(high * 16 + low));
            i += 2;
        }
        if (!broken) paths.push_back(path);
    }
    return paths;
}

// ---------------------------------------------------------------------------------
// A drag going on and its data

struct XdndTarget::Session final : DragData {
    // The target that owns the session; text() and files() use its display and convert().
    XdndTarget* owner = nullptr;
    ::Window source = 0;
    // The protocol version taken from the source's XdndEnter, capped at kXdndVersion.
    long version = 0;
    // The data types the source offers, in the order it listed them.
    std::vector<Atom> types;
    // The action from the latest XdndPosition; a drop reuses it because XdndDrop carries no
    // action.
    Atom lastAction = 0;
    ::Window addressed = 0;
    // The timestamp passed to XConvertSelection; it stays CurrentTime until a position or drop
    // arrives from a version 1 or later source.
    Time time = CurrentTime;
    // The last pointer position reported; a drop is handed to the window under this point.
    PixelPoint lastPoint;
    // Set once the source window is destroyed. After that, no more conversions are asked for and
    // no messages are sent to it.
    bool sourceGone = false;
    // The outer optional records whether text() has already run, and the inner one holds its
    // result. A failed read is therefore cached too and never retried.
    std::optional<std::optional<std::string>> textRead;
    std::optional<std::optional<std::vector<std::string>>> filesRead;

    bool offers(Atom type) const { return std::find(types.begin(), types.end(), type) != types.end(); }

    std::optional<std::string> text() override {
        if (!textRead) {
            const Atoms atoms(owner->display_);
            std::optional<std::string> result;
            // Types are tried in this order of preference. Only the first type the source offers
            // is converted, and if that conversion fails there is no fallback to the next type.
            for (Atom type : {atoms.utf8, atoms.plainUtf8, atoms.plain, Atom(XA_STRING)}) {
                if (!offers(type)) continue;
                if (auto bytes = owner->convert(*this, type)) {
                    // XA_STRING, and text/plain that does not decode as UTF-8, are taken as
                    // Latin-1; everything else is decoded as UTF-8 and mapped to Windows-1252.
                    if (type == XA_STRING || (type == atoms.plain && !validUtf8(*bytes))) {
                        // Latin-1: the same bytes, but for the control block Windows-1252 uses.
                        for (char& c : *bytes)
                            if (static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) < 0xA0) c = '?';
                        result = std::move(*bytes);
                    } else {
                        result = toWindows1252(*bytes);
                    }
                }
                break;
            }
            // Caches the result, whether or not a string was read.
            textRead = result;
        }
        return *textRead;
    }

    std::optional<std::vector<std::string>> files() override {
        if (!filesRead) {
            std::optional<std::vector<std::string>> result;
            const Atoms atoms(owner->display_);
            if (offers(atoms.uriList))
                if (auto bytes = owner->convert(*this, atoms.uriList)) {
                    // The buffer is zeroed and gethostname is given one byte less than its size,
                    // so the name stays NUL-terminated even when it is truncated.
                    char host[256] = {};
                    gethostname(host, sizeof host - 1);
                    result = pathsOfUriList(*bytes, host);
                }
            // Like textRead, this caches a failed read as well as a list of paths.
            filesRead = result;
        }
        return *filesRead;
    }
};

XdndTarget::XdndTarget(Display* display, ::Window root, XErrorTrap& trap,
                       std::function<WindowObject*(PixelPoint)> windowAt)
    : display_(display), root_(root), trap_(trap), windowAt_(std::move(windowAt)) {
    // PropertyChangeMask is selected on the requestor window.
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    // A 1x1 InputOnly window at -1,-1 that is never mapped; it only serves as the requestor that
    // selection data is written to.
    requestor_ = XCreateWindow(display_, root_, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &attributes);
}

// The display goes with the backend: what is on it goes with it.
XdndTarget::~XdndTarget() = default;

// Asks the source to convert XdndSelection to the given type on the requestor window, then waits
// up to kDragDataWait milliseconds for the answer. It returns nullopt on timeout, refusal, an X
// error, data that is not 8-bit, an INCR transfer, or a source that has gone away.
std::optional<std::string> XdndTarget::convert(Session& session, Atom type) {
    if (session.sourceGone) return std::nullopt;
    const Atoms atoms(display_);
    // Deletes any data left from an earlier conversion, so stale bytes are never mistaken for this
    // answer.
    XDeleteProperty(display_, requestor_, atoms.data);
    XConvertSelection(display_, atoms.selection, type, atoms.data, requestor_, session.time);
    XFlush(display_);
    const std::uint32_t start = monotonicMilliseconds();
    XEvent event;
    for (;;) {
        if (XCheckTypedWindowEvent(display_, requestor_, SelectionNotify, &event)) break;
        // DestroyNotify for the source reaches this queue because clientMessage selected
        // StructureNotifyMask on the source.
        if (XCheckTypedWindowEvent(display_, session.source, DestroyNotify, &event)) {
            session.sourceGone = true;
            return std::nullopt;
        }
        // The difference of unsigned values stays correct even when the millisecond counter wraps
        // around.
        const std::uint32_t waited = monotonicMilliseconds() - start;
        if (waited >= kDragDataWait) return std::nullopt;
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        // Sleeps in slices of at most 50 ms, never past the remaining wait. Events other than the
        // two checked above are left in the queue.
        poll(&connection, 1, int(std::min<std::uint32_t>(kDragDataWait - waited, 50)));
        XPending(display_);  // reads what came in
    }
    // A property of None in SelectionNotify means the source refused the conversion.
    if (event.xselection.property == 0) return std::nullopt;
    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    trap_.beginTrap();
    // The length is counted in 32-bit units, as XGetWindowProperty counts it. Passing True deletes
    // the property once it is read, so the requestor is left empty.
    const int status = XGetWindowProperty(display_, requestor_, event.xselection.property, 0, kMostPropertyLongs, True,
                                          AnyPropertyType, &actualType, &format, &items, &after, &data);
    const bool failed = trap_.trappedError();
    std::optional<std::string> bytes;
    // Only data of 8-bit units in one piece; an incremental transfer (INCR) counts as none.
    if (!failed && status == Success && data != nullptr && format == 8 && after == 0 &&
        actualType != XInternAtom(display_, "INCR", False))
        bytes = std::string(reinterpret_cast<const char*>(data), items);
    if (data != nullptr) XFree(data);
    return bytes;
}

// ---------------------------------------------------------------------------------
// Registration

::Window XdndTarget::topLevelOf(::Window id) {
    // Walks up the parents of id and returns the first ancestor (not id itself) that has a
    // WM_STATE property. If there is none, it returns the ancestor just below the root. If the
    // walk stops early on an error, it returns id.
    const Atoms atoms(display_);
    ::Window withState = 0, belowRoot = id;
    for (::Window w = id;;) {
        ::Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        trap_.beginTrap();
        const Status ok = XQueryTree(display_, w, &rootReturn, &parent, &children, &count);
        if (children != nullptr) XFree(children);
        // A parent of 0 means w is the root, so the walk ends there.
        if (trap_.trappedError() || !ok || parent == 0) break;
        if (w != id && withState == 0) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            trap_.beginTrap();
            // A length of 0 only asks whether the property exists; a nonzero type means it does.
            XGetWindowProperty(display_, w, atoms.wmState, 0, 0, False, AnyPropertyType, &type, &format, &items, &after,
                               &data);
            if (data != nullptr) XFree(data);
            if (!trap_.trappedError() && type != 0) withState = w;
        }
        if (parent == root_) {
            belowRoot = w;
            break;
        }
        w = parent;
    }
    return withState != 0 ? withState : belowRoot;
}

// Makes ours the XDND proxy of top. top gets XdndAware and an XdndProxy that points to ours, and
// ours gets an XdndProxy that points to itself, which is how a proxy window confirms it is one.
// The proxy is recorded only if no X error was trapped.
void XdndTarget::setProxy(::Window top, ::Window ours) {
    const Atoms atoms(display_);
    const long version = kXdndVersion;
    trap_.beginTrap();
    XChangeProperty(display_, top, atoms.aware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
    XChangeProperty(display_, top, atoms.proxy, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&ours), 1);
    XChangeProperty(display_, ours, atoms.proxy, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&ours), 1);
    if (!trap_.trappedError()) proxies_[top] = ours;
}

void XdndTarget::removeProxy(::Window top) {
    const Atoms atoms(display_);
    trap_.beginTrap();
    XDeleteProperty(display_, top, atoms.aware);
    XDeleteProperty(display_, top, atoms.proxy);
    // Ends the trap; any error from deleting on a window that is gone is ignored.
    trap_.trappedError();
    proxies_.erase(top);
}

// Registering marks id as XdndAware and, when its top-level is another window that does not handle
// drops itself, makes id the proxy of that top-level. Unregistering undoes both and hands the
// proxy to another registered window under the same top-level, if there is one.
void XdndTarget::setRegistered(::Window id, bool registered) {
    const Atoms atoms(display_);
    if (registered) {
        const long version = kXdndVersion;
        trap_.beginTrap();
        XChangeProperty(display_, id, atoms.aware, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&version), 1);
        if (trap_.trappedError()) return;
        const ::Window top = topLevelOf(id);
        registered_[id] = top;
        // A window that is its own top-level needs no proxy, and a top-level that already has one
        // of our proxies keeps it.
        if (top == id || proxies_.contains(top)) return;
        // A top-level with drop handling of its own is left alone.
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        trap_.beginTrap();
        XGetWindowProperty(display_, top, atoms.aware, 0, 1, False, AnyPropertyType, &type, &format, &items, &after,
                           &data);
        if (data != nullptr) XFree(data);
        // A type of 0 means top has no XdndAware, so it handles no drops of its own and may be
        // proxied.
        if (!trap_.trappedError() && type == 0) setProxy(top, id);
        XFlush(display_);
        return;
    }
    const auto it = registered_.find(id);
    if (it == registered_.end()) return;
    const ::Window top = it->second;
    registered_.erase(it);
    trap_.beginTrap();
    XDeleteProperty(display_, id, atoms.aware);
    XDeleteProperty(display_, id, atoms.proxy);
    trap_.trappedError();
    // The proxy is removed only if it points at the window being unregistered.
    if (const auto proxy = proxies_.find(top); proxy != proxies_.end() && proxy->second == id) {
        removeProxy(top);
        // Another target of ours under the same top-level takes the proxy over.
        for (const auto& [other, otherTop] : registered_)
            if (otherTop == top) {
                setProxy(top, other);
                break;
            }
    }
    XFlush(display_);
}

// ---------------------------------------------------------------------------------
// Messages

bool XdndTarget::clientMessage(const XClientMessageEvent& message) {
    const Atoms atoms(display_);
    const Atom type = message.message_type;
    // All XDND messages use 32-bit data; anything else returns false and is left for other
    // handlers.
    if (message.format != 32) return false;
    const auto source = static_cast<::Window>(message.data.l[0]);
    if (type == atoms.enter) {
        // A new XdndEnter discards steps not yet delivered and ends the running drag with a Leave
        // before the new session replaces it.
        steps_.clear();
        if (session_) steps_.push_back({Step::Kind::Leave, {}, 0, 0, CurrentTime});
        deliver();
        auto session = std::make_unique<Session>();
        session->owner = this;
        session->source = source;
        // The source's version is in the high byte of data.l[1]; a version 5 source stays at 5 and
        // a version 3 source gets 3.
        session->version = std::min<long>((message.data.l[1] >> 24) & 0xFF, kXdndVersion);
        session->addressed = message.window;
        // Bit 0 says the source offers more than three types, which are then read from its
        // XdndTypeList property, up to 1024 of them.
        if (message.data.l[1] & 1) {
            Atom actual = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            trap_.beginTrap();
            XGetWindowProperty(display_, source, atoms.typeList, 0, 1024, False, XA_ATOM, &actual, &format, &items,
                               &after, &data);
            if (!trap_.trappedError() && data != nullptr && format == 32)
                for (unsigned long i = 0; i < items; ++i) session->types.push_back(reinterpret_cast<Atom*>(data)[i]);
            if (data != nullptr) XFree(data);
        } else {
            for (int i = 2; i < 5; ++i)
                if (message.data.l[i] != 0) session->types.push_back(Atom(message.data.l[i]));
        }
        // Told when the source goes away mid-drag.
        trap_.beginTrap();
        XSelectInput(display_, source, StructureNotifyMask);
        trap_.trappedError();
        session_ = std::move(session);
        return true;
    }
    // XdndStatus is claimed but ignored; any other message type returns false.
    if (type != atoms.position && type != atoms.leave && type != atoms.drop) return type == atoms.status;
    // Messages with no session, or from a different source, are consumed without effect.
    if (!session_ || source != session_->source) return true;
    if (type == atoms.position) {
        // Position, drop and leave are only queued here; deliver() acts on them. The root position
        // packs x in the high 16 bits and y in the low 16 bits: 0x00640032 is (100, 50).
        const long packed = message.data.l[2];
        steps_.push_back({Step::Kind::Position, {std::int32_t((packed >> 16) & 0xFFFF), std::int32_t(packed & 0xFFFF)},
                          message.window, Atom(message.data.l[4]), Time(message.data.l[3])});
    } else if (type == atoms.drop) {
        steps_.push_back({Step::Kind::Drop, {}, message.window, 0, Time(message.data.l[2])});
    } else {
        steps_.push_back({Step::Kind::Leave, {}, message.window, 0, CurrentTime});
    }
    return true;
}

// If the source of the drag is destroyed, the session is marked so that nothing more is sent to
// it, and a Leave is queued. A destroyed registered window is unregistered, and any proxy entry
// kept for it is dropped.
void XdndTarget::windowDestroyed(::Window id) {
    if (session_ && session_->source == id) {
        session_->sourceGone = true;
        steps_.push_back({Step::Kind::Leave, {}, 0, 0, CurrentTime});
    }
    if (registered_.contains(id)) setRegistered(id, false);
    proxies_.erase(id);
}

// Any action other than move or link, including none, counts as a copy.
static DropEffect effectOfAction(const Atoms& atoms, Atom action) {
    if (action == atoms.move) return kDropEffectMove;
    if (action == atoms.link) return kDropEffectLink;
    return kDropEffectCopy;
}

// Move takes precedence over copy, and copy over link; an effect with none of these gives no
// action (0).
static Atom actionOfEffect(const Atoms& atoms, DropEffect effect) {
    if (effect & kDropEffectMove) return atoms.move;
    if (effect & kDropEffectCopy) return atoms.copy;
    if (effect & kDropEffectLink) return atoms.link;
    return 0;
}

void XdndTarget::sendStatus(const Step& step, DropEffect effect) {
    const Atoms atoms(display_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display_;
    event.xclient.window = session_->source;
    event.xclient.message_type = atoms.status;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(step.addressed);
    // Bit 0 accepts the drop when the effect is not none. Bit 1, together with an empty rectangle
    // in l[2] and l[3], asks the source to send a position on every move.
    event.xclient.data.l[1] = (effect != kDropEffectNone ? 1 : 0) | 2;  // and keep sending positions
    // Sources older than version 2 expect no action in the status message.
    event.xclient.data.l[4] = session_->version >= 2 ? long(actionOfEffect(atoms, effect)) : 0;
    trap_.beginTrap();
    XSendEvent(display_, session_->source, False, NoEventMask, &event);
    trap_.trappedError();
}

void XdndTarget::sendFinished(DropEffect effect) {
    const Atoms atoms(display_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display_;
    event.xclient.window = session_->source;
    event.xclient.message_type = atoms.finished;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(session_->addressed);
    // Only version 5 sources get the accepted flag and the action performed.
    if (session_->version >= 5) {
        event.xclient.data.l[1] = effect != kDropEffectNone ? 1 : 0;
        event.xclient.data.l[2] = long(actionOfEffect(atoms, effect));
    }
    trap_.beginTrap();
    XSendEvent(display_, session_->source, False, NoEventMask, &event);
    trap_.trappedError();
}

// Stops listening to the source's structure events, unless the source was destroyed, and then
// drops the session.
void XdndTarget::endSession() {
    if (session_ && !session_->sourceGone) {
        trap_.beginTrap();
        XSelectInput(display_, session_->source, NoEventMask);
        trap_.trappedError();
    }
    session_.reset();
}

// Hands queued steps to delivery_ one at a time, in the order they arrived. The delivering_ flag
// makes a nested call return at once; the outer loop then picks up any steps added in the
// meantime.
void XdndTarget::deliver() {
    if (delivering_) return;
    delivering_ = true;
    const Atoms atoms(display_);
    while (!steps_.empty()) {
        const Step step = steps_.front();
        steps_.erase(steps_.begin());
        // Steps that arrive after the session has ended are dropped.
        if (!session_) continue;
        Session& session = *session_;
        // Steps queued internally carry a window of 0 and keep the window addressed before.
        if (step.addressed != 0) session.addressed = step.addressed;
        switch (step.kind) {
            case Step::Kind::Position: {
                session.lastPoint = step.point;
                session.lastAction = step.action;
                if (session.version >= 1) session.time = step.time;
                DropEffect effect = effectOfAction(atoms, step.action);
                delivery_.moved(windowAt_(step.point), &session, 0, step.point, effect);
                // The callback may end the session, so no status is sent once session_ is gone.
                if (session_) sendStatus(step, effect);
                break;
            }
            case Step::Kind::Drop: {
                if (session.version >= 1) session.time = step.time;
                // XdndDrop carries no position or action, so the last ones from XdndPosition are
                // used. The session time set just above is what convert() passes to
                // XConvertSelection when the drop data is read.
                const DropEffect effect = delivery_.dropped(windowAt_(session.lastPoint), &session, 0, session.lastPoint,
                                                            effectOfAction(atoms, session.lastAction));
                if (session_ && !session_->sourceGone) sendFinished(effect);
                endSession();
                break;
            }
            case Step::Kind::Leave:
                delivery_.left();
                endSession();
                break;
        }
        // Flushes after each step so the source gets its XdndStatus or XdndFinished without delay.
        XFlush(display_);
    }
    delivering_ = false;
}

}  // namespace orbitone::platform::detail
