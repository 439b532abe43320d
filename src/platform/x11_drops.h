// Inside the X11 backend: our windows as XDND drop targets (version 5).
//
// A window registered for drops carries XdndAware. Its host's top-level window (the one
// with WM_STATE, else the one just below the root), when it has no drop handling of its
// own, is made a proxy for it (XdndAware and XdndProxy on the top-level, XdndProxy on
// ours), so that sources that look only at top-level windows find it too.
//
// The XDND messages a source sends are queued as they come in and handed to the drop
// targets (DragDelivery) afterwards, by deliver(), never from inside another delivery; a
// target's answer goes back as XdndStatus, a drop's as XdndFinished. The drag's data is
// asked of the source (XConvertSelection on XdndSelection) when a target first reads it,
// waiting at most kDragDataWait milliseconds; events that come meanwhile stay queued for
// the backend. A source whose window goes away ends its drag as a leave.
//
// Include after Xlib. [ui thread]
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "window_backend.h"

namespace orbitone::platform::detail {

// The backend's way of catching the errors of its requests.
class XErrorTrap {
public:
    virtual void beginTrap() = 0;
    // Whether a request since beginTrap failed.
    virtual bool trappedError() = 0;

protected:
    ~XErrorTrap() = default;
};

class XdndTarget {
public:
    // `windowAt` answers the deepest live window of ours that holds a screen point.
    XdndTarget(Display* display, ::Window root, XErrorTrap& trap, std::function<WindowObject*(PixelPoint)> windowAt);
    ~XdndTarget();
    XdndTarget(const XdndTarget&) = delete;
    XdndTarget& operator=(const XdndTarget&) = delete;

    // Our window `id` became a drop target, or stopped being one (also when it goes).
    void setRegistered(::Window id, bool registered);
    // Takes an XDND message; false when the event is none.
    bool clientMessage(const XClientMessageEvent& message);
    // A window was destroyed: the source of the drag, perhaps.
    void windowDestroyed(::Window id);
    // Hands the queued steps to the targets.
    void deliver();

    // What a source's text/uri-list names as local paths; entries that are no local file
    // URI, or whose escapes are broken, are left out. [any thread]
    static std::vector<std::string> pathsOfUriList(const std::string& list, const std::string& hostName);
    // UTF-8 text in the toolkit's encoding (Windows-1252); characters it lacks become '?'.
    static std::string toWindows1252(const std::string& utf8);

private:
    struct Session;
    struct Step {
        enum class Kind : std::uint8_t { Position, Drop, Leave } kind;
        PixelPoint point;
        ::Window addressed;  // the window the source sent to (ours or a proxied top-level)
        Atom action;
        Time time;
    };
    // Asks the source for its data as `type`; nullopt when it gives none in time.
    std::optional<std::string> convert(Session& session, Atom type);
    void sendStatus(const Step& step, DropEffect effect);
    void sendFinished(DropEffect effect);
    void endSession();
    ::Window topLevelOf(::Window id);
    void setProxy(::Window top, ::Window ours);
    void removeProxy(::Window top);

    Display* display_;
    ::Window root_;
    XErrorTrap& trap_;
    std::function<WindowObject*(PixelPoint)> windowAt_;
    ::Window requestor_ = 0;  // ours: receives the converted data
    std::map<::Window, ::Window> registered_;  // our window -> its top-level
    std::map<::Window, ::Window> proxies_;     // top-level we made a proxy -> our window
    std::unique_ptr<Session> session_;
    std::vector<Step> steps_;
    bool delivering_ = false;
    DragDelivery delivery_;
};

}  // namespace orbitone::platform::detail
