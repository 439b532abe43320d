// A drag source of our own for the X11 drop tests, on its own display connection: it drags
// a text or a list of URIs over the screen points given, speaking XDND version 5, and
// prints what the target answers:
//   "target 0x<aware> 0x<messages go to>"
//   "status <accept 0|1> <action name>"   for each position sent
//   "finished <accepted 0|1> <action name>"
//
//   xdnd_source <mode> <data> x,y [x,y ...]
//
// Modes: text (UTF8_STRING, text/plain;charset=utf-8, text/plain), files (text/uri-list
// among four types, so the type list is a property), silent (as files, but the data is
// never given), die (goes away after the first status, without a leave), leave (leaves
// instead of dropping). The drop is made at the last point.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr long kVersion = 5;
constexpr int kAnswerWaitMs = 10000;

Display* display = nullptr;
::Window source = 0;
std::string mode, data;
std::vector<Atom> types;

Atom atom(const char* name) { return XInternAtom(display, name, False); }

std::string nameOf(Atom a) {
    if (a == 0) return "None";
    char* name = XGetAtomName(display, a);
    std::string text = name ? name : "?";
    if (name) XFree(name);
    return text;
}

long property(::Window w, Atom name, Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    long result = 0;
    if (XGetWindowProperty(display, w, name, 0, 1, False, type, &actual, &format, &items, &after, &value) == Success &&
        value != nullptr && items == 1)
        result = *reinterpret_cast<long*>(value);
    if (value) XFree(value);
    return result;
}

// The outermost window under the point that is XDND aware, descending from the root.
::Window awareWindowAt(int x, int y) {
    ::Window w = DefaultRootWindow(display), child = 0;
    int cx = 0, cy = 0;
    for (;;) {
        if (!XTranslateCoordinates(display, DefaultRootWindow(display), w, x, y, &cx, &cy, &child)) return 0;
        if (child == 0) return 0;
        w = child;
        if (property(w, atom("XdndAware"), XA_ATOM) != 0) return w;
    }
}

void send(::Window to, ::Window addressed, Atom type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = addressed;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(source);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(display, to, False, NoEventMask, &e);
    XFlush(display);
}

void answerRequest(const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = 0;
    for (Atom t : types)
        if (t == request.target) {
            XChangeProperty(display, request.requestor, request.property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
            reply.xselection.property = request.property;
        }
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

long nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Waits for a message of the type, answering the target's requests for the data meanwhile.
bool awaitMessage(Atom type, XClientMessageEvent& out) {
    const long until = nowMs() + kAnswerWaitMs;
    while (nowMs() < until) {
        while (XPending(display) > 0) {
            XEvent e;
            XNextEvent(display, &e);
            if (e.type == SelectionRequest && mode != "silent") answerRequest(e.xselectionrequest);
            if (e.type == ClientMessage && e.xclient.message_type == type) {
                out = e.xclient;
                return true;
            }
        }
        usleep(2000);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: xdnd_source <mode> <data> x,y [x,y ...]\n", stderr);
        return 2;
    }
    mode = argv[1];
    data = argv[2];
    std::vector<std::pair<int, int>> points;
    for (int i = 3; i < argc; ++i) {
        int x = 0, y = 0;
        if (std::sscanf(argv[i], "%d,%d", &x, &y) == 2) points.push_back({x, y});
    }
    display = XOpenDisplay(nullptr);
    if (display == nullptr) return 1;
    const ::Window root = DefaultRootWindow(display);
    source = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    if (mode == "text") {
        types = {atom("UTF8_STRING"), atom("text/plain;charset=utf-8"), atom("text/plain")};
    } else {
        types = {atom("x-special/orbitone-test"), atom("text/x-moz-url"), atom("application/x-orbitone"),
                 atom("text/uri-list")};
        XChangeProperty(display, source, atom("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(types.data()), int(types.size()));
    }
    XSetSelectionOwner(display, atom("XdndSelection"), source, CurrentTime);

    XWarpPointer(display, 0, root, 0, 0, 0, 0, points[0].first, points[0].second);
    XSync(display, False);
    const ::Window target = awareWindowAt(points[0].first, points[0].second);
    if (target == 0) {
        std::puts("target none");
        return 1;
    }
    // A proxy takes the messages when it names itself as proxy too.
    ::Window to = target;
    if (const ::Window proxy = ::Window(property(target, atom("XdndProxy"), XA_WINDOW));
        proxy != 0 && ::Window(property(proxy, atom("XdndProxy"), XA_WINDOW)) == proxy)
        to = proxy;
    std::printf("target 0x%lx 0x%lx\n", target, to);
    std::fflush(stdout);

    const long more = types.size() > 3 ? 1 : 0;
    send(to, target, atom("XdndEnter"), (kVersion << 24) | more, types.size() > 0 ? long(types[0]) : 0,
         types.size() > 1 ? long(types[1]) : 0, types.size() > 2 ? long(types[2]) : 0);
    for (const auto& [x, y] : points) {
        XWarpPointer(display, 0, root, 0, 0, 0, 0, x, y);
        XSync(display, False);
        send(to, target, atom("XdndPosition"), 0, (long(x) << 16) | y, CurrentTime, long(atom("XdndActionCopy")));
        XClientMessageEvent status{};
        if (!awaitMessage(atom("XdndStatus"), status)) {
            std::puts("status none");
            return 1;
        }
        std::printf("status %ld %s\n", status.data.l[1] & 1, nameOf(Atom(status.data.l[4])).c_str());
        std::fflush(stdout);
        if (mode == "die") {
            XCloseDisplay(display);  // no leave: the window just goes
            return 0;
        }
    }
    if (mode == "leave") {
        send(to, target, atom("XdndLeave"), 0, 0, 0, 0);
        std::puts("left");
        XCloseDisplay(display);
        return 0;
    }
    send(to, target, atom("XdndDrop"), 0, CurrentTime, 0, 0);
    XClientMessageEvent finished{};
    if (!awaitMessage(atom("XdndFinished"), finished)) {
        std::puts("finished none");
        return 1;
    }
    std::printf("finished %ld %s\n", finished.data.l[1] & 1, nameOf(Atom(finished.data.l[2])).c_str());
    XCloseDisplay(display);
    return 0;
}
