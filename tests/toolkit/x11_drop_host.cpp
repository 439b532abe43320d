// A host for the X11 drop and file chooser tests: a top-level X window of its own with a
// frame inside, whose editor holds the component services as the plug-in's does. The
// frame has three views: "texts" (left) and "files" (right) take drops, "refuses" (the
// bottom strip) does not.
//
// It talks on its standard streams, one line at a time:
//   out  "window 0x<id>"             the frame's window, once it exists and is painted
//   out  "enter <view>", "leave <view>"
//   out  "drop <view> <count> [type:item]..."   what the payload held
//   in   "ping"                      answered "pong" (the host is not stuck)
//   in   "choose <command> <start>"  runs the file chooser on a record with the types Wave
//                                    and Aiff and the title "Pick samples"; answers
//                                    "chosen <n>" and "path <p>" for each result
//   in   "title <text>"              the title of the choosers from then on
//   in   "quit"
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "component_services.h"
#include "drop_target.h"
#include "editor_base.h"
#include "effect_base_ex.h"
#include "file_chooser.h"
#include "frame.h"
#include "frame_editor.h"
#include "paint_context.h"
#include "view.h"
#include "windowing.h"

#include <X11/Xlib.h>

namespace {

using namespace orbitone;
namespace pf = orbitone::platform;

constexpr std::int32_t kPanelWidth = 352;
constexpr std::int32_t kPanelHeight = 262;

void say(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class TestEditor final : public EditorBase, public FrameEditor {
public:
    explicit TestEditor(EffectBase* effect) : EditorBase(effect) {}
    void idleWhileTracking() override {}
    void notifyEditBegin(std::int32_t) override {}
    void notifyEditEnd(std::int32_t) override {}
    EffectBaseEx* getFrameEffect() override { return static_cast<EffectBaseEx*>(effect); }
};

class DropView final : public CView {
public:
    DropView(const Rect& size, std::string name, Color colour, bool takes)
        : CView(size), name(std::move(name)), colour(colour), takes(takes) {}
    void paint(CPaintContext* context) override {
        context->setBrushColor(colour);
        context->fillRectInterior({bounds.left - 1, bounds.top - 1, bounds.right, bounds.bottom});
        setNeedsRedraw(false);
    }
    void onDragEntering(CPaintContext*, CDropPayload*, Point) override { say("enter " + name); }
    void onDragLeaving(CPaintContext*, CDropPayload*, Point) override { say("leave " + name); }
    bool onDropItems(CPaintContext*, CDropPayload* payload, Point) override {
        std::string line = "drop " + name + " " + std::to_string(payload->getItemCount());
        std::int32_t size = 0, type = 0;
        for (const char* item = payload->getFirstItem(size, type); item != nullptr;
             item = payload->getNextItem(size, type))
            line += " [" + std::to_string(type) + ":" + std::string(item, std::size_t(size)) + "]";
        say(line);
        return takes;
    }

private:
    std::string name;
    Color colour;
    bool takes;
};

std::string chooserTitle = "Pick samples";

void choose(EffectBaseEx& effect, std::int32_t command, const std::string& start) {
    zyl::FileTypeRecord types[2]{};
    std::strcpy(types[0].typeName, "Wave");
    std::strcpy(types[0].extension, "wav");
    std::strcpy(types[1].typeName, "Aiff");
    std::strcpy(types[1].extension, "aif");
    std::strcpy(types[1].extension2, "aiff");
    zyl::FileSelectorRecord record{};
    record.command = command;
    record.fileTypes = types;
    record.fileTypeCount = 2;
    std::snprintf(record.title, sizeof record.title, "%s", chooserTitle.c_str());
    std::string folder = start;
    record.initialDirectory = folder.data();
    CFileChooser chooser(&effect);
    const std::int32_t count = chooser.runChooser(&record);
    say("chosen " + std::to_string(count));
    if (command == zyl::chooseOpenFiles) {
        for (std::int32_t i = 0; i < count; ++i) say(std::string("path ") + record.returnPaths[i]);
    } else if (count > 0) {
        say(std::string("path ") + record.returnPath);
    }
}

bool handleCommand(EffectBaseEx& effect, const std::string& line) {
    if (line == "quit") return false;
    if (line == "ping") say("pong");
    if (line.rfind("title ", 0) == 0) chooserTitle = line.substr(6);
    if (line.rfind("choose ", 0) == 0) {
        const std::size_t space = line.find(' ', 7);
        choose(effect, std::atoi(line.c_str() + 7), space == std::string::npos ? "" : line.substr(space + 1));
    }
    return true;
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("x11_drop_host: cannot open the display\n", stderr);
        return 1;
    }
    const int screen = DefaultScreen(display);
    const ::Window top = XCreateSimpleWindow(display, RootWindow(display, screen), 60, 40, kPanelWidth, kPanelHeight, 0,
                                             BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, top, "Orbitone drop host");
    XSelectInput(display, top, StructureNotifyMask);
    XMapWindow(display, top);
    for (XEvent e;;) {
        XNextEvent(display, &e);
        if (e.type == MapNotify) break;
    }

    (void)pf::initializeComponentServices();
    EffectBaseEx effect(nullptr, 1, 1);
    auto* editor = new TestEditor(&effect);
    effect.attachEditor(editor);  // the effect deletes it
    auto* frame = new CFrame({0, 0, kPanelWidth, kPanelHeight}, reinterpret_cast<void*>(top), editor);
    if (frame->getWindow() == nullptr || !frame->isDropEnabled()) {
        std::fputs("x11_drop_host: the frame has no window taking drops\n", stderr);
        return 1;
    }
    frame->addChild(new DropView({0, 0, 176, 200}, "texts", {200, 60, 40, 255}, true));
    frame->addChild(new DropView({176, 0, 352, 200}, "files", {40, 120, 200, 255}, true));
    frame->addChild(new DropView({0, 200, 352, 262}, "refuses", {90, 90, 90, 255}, false));
    bool announced = false;

    std::string pending;
    for (bool running = true; running;) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (poll(&in, 1, 5) > 0) {
            char chunk[256];
            const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
            if (n <= 0) break;
            pending.append(chunk, std::size_t(n));
            for (std::size_t end; running && (end = pending.find('\n')) != std::string::npos;) {
                running = handleCommand(effect, pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
        while (XPending(display) > 0) {
            XEvent e;
            XNextEvent(display, &e);
        }
        pf::dispatchPendingMessages();
        frame->onIdle();
        if (!announced) {
            announced = true;
            char id[32];
            std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(pf::nativeHandleOf(frame->getWindow())));
            say(std::string("window ") + id);
        }
    }

    frame->release();
    pf::releaseComponentServices();
    XDestroyWindow(display, top);
    XCloseDisplay(display);
    return 0;
}
