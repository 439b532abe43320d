// zylhost snapshot: a picture of a plug-in's editor as it first shows itself.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio_file.h"
#include "command.h"
#include "editor_host.h"
#include "editor_window.h"
#include "plugin_host.h"
#include "png_file.h"
#include "render.h"
#include "stop_signals.h"
#include "virtual_display.h"

namespace zylhost {
namespace {

// Shown for --help; the options and exit codes it gives match what parse and run below check and
// return.
constexpr std::string_view kHelp =
    "usage: zylhost snapshot [OPTIONS] PLUGIN.so OUT.png\n"
    "\n"
    "Opens the plug-in's editor in a window on the X display, as `zylhost edit` does,\n"
    "gives it idle ticks (for 200 ms at least, so that it paints) until its picture has\n"
    "stopped changing, and writes the window's pixels to OUT.png (8-bit RGB, the\n"
    "editor's size). Where the X server can keep the window's pixels apart from the\n"
    "screen, other windows over it do not show in the picture. OUT.png is written only\n"
    "when everything worked: on any error no OUT.png is left behind.\n"
    "\n"
    "When DISPLAY is not set, a private virtual X server (Xvfb, listening on no TCP\n"
    "port) is started for the picture and stopped afterwards; a line on stderr says so.\n"
    "\n"
    "  --program N|NAME   the program to show, by index or name (default: the current\n"
    "                     one); `zylhost info` lists them\n"
    "  --set NAME=VALUE   store VALUE (0 to 1) into a parameter, by short name or\n"
    "                     index, before the editor opens; repeatable, applied in order\n"
    "  --scale S          draw the editor at device scale S (1, 1.5, 2, 3: screen\n"
    "                     pixels per pixel of the editor; other values are taken as\n"
    "                     the nearest of these) for high-density screens: sets\n"
    "                     ORBITONE_UI_SCALE=S for the plug-in, whose editor then asks\n"
    "                     for a window S times its size\n"
    "\n"
    "The last line on stdout names the file and the picture's size. An editor whose\n"
    "picture keeps changing is taken as it is after 5 seconds, with a note on stderr.\n"
    "\n"
    "Exit status: 0 done, 1 the plug-in, its editor, the X display or OUT.png could not\n"
    "be used, 2 usage error.\n";

// The first picture is taken after this many idle ticks (about 200 ms)...
constexpr int kFirstPictureTick = 10;
// ...and another every this many ticks, until this many pictures in a row are the same.
constexpr int kTicksBetweenPictures = 3;
// With 3 ticks between grabs, three equal pictures in a row means the editor held still for at
// least 6 ticks.
constexpr int kSamePicturesInARow = 3;
// Measured from the start of settledPicture and checked only after a grab, so the picture returned
// is always a fresh one.
constexpr auto kSettleLimit = std::chrono::seconds(5);
// The private server's screen holds the editor's window with room to spare.
constexpr int kSmallestScreenWidth = 640;
constexpr int kSmallestScreenHeight = 480;

// Both paths come from the two file arguments; --scale leaves no trace here because
// applyEditorScale acts on it during parsing.
struct Options {
    EffectSettings settings;
    std::string plugin;
    std::string out;
};

// false after reporting the error
bool parse(std::span<const std::string_view> arguments, Options& options) {
    std::vector<std::string> files;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view a = arguments[i];
        // Copies the next argument and advances i past it; an option given last is reported under
        // its own name.
        auto value = [&](std::string& out) {
            if (i + 1 >= arguments.size()) {
                reportError("snapshot: " + std::string(a) +
                            " needs a value (zylhost snapshot --help)");
                return false;
            }
            out = std::string(arguments[++i]);
            return true;
        };
        std::string text;
        if (a == "--program") {
            if (!value(options.settings.program)) return false;
        } else if (a == "--set") {
            if (!value(text)) return false;
            options.settings.assignments.push_back(text);
        } else if (a == "--scale") {
            if (!value(text)) return false;
            // Applied immediately while parsing, so a bad scale is a usage error before any
            // plug-in loads.
            if (std::string error; !applyEditorScale(text, error)) {
                reportError("snapshot: " + error);
                return false;
            }
        } else if (a == "--") {
            for (++i; i < arguments.size(); ++i) files.emplace_back(arguments[i]);
        } else if (a.size() > 1 && a[0] == '-') {
            reportError("snapshot: unknown option '" + std::string(a) +
                        "' (zylhost snapshot --help)");
            return false;
        } else {
            files.emplace_back(a);
        }
    }
    // Exactly the plug-in and OUT.png; a lone dash counts as a file name because of the size check
    // above.
    if (files.size() != 2) {
        reportError("snapshot: give PLUGIN.so OUT.png (zylhost snapshot --help)");
        return false;
    }
    options.plugin = files[0];
    options.out = files[1];
    return true;
}

// Idles the editor until its picture holds still; false with `error` when no picture
// could be taken, or when a stop was asked for.
bool settledPicture(EditorWindow& window, const StopSignals& signals, RgbPicture& picture,
                    std::string& error) {
    const auto until = std::chrono::steady_clock::now() + kSettleLimit;
    int ticks = 0, same = 0;
    RgbPicture last;
    for (;;) {
        // The wake descriptor goes to runOnce so that a stop signal can be noticed while it waits;
        // only calls that return true count as idle ticks.
        const bool idled = window.runOnce(signals.wakeDescriptor());
        if (signals.stopRequested()) {
            error = "stopped before the picture was taken";
            return false;
        }
        if (window.closeRequested()) {
            error = "the editor's window went away before the picture was taken";
            return false;
        }
        // Iterations that did not idle still check for a stop and a closed window, but do not
        // advance the tick count.
        if (!idled) continue;
        ++ticks;
        // Grabs fall on ticks 10, 13, 16 and so on: the first at kFirstPictureTick, then every
        // kTicksBetweenPictures ticks.
        if (ticks < kFirstPictureTick || (ticks - kFirstPictureTick) % kTicksBetweenPictures != 0)
            continue;
        RgbPicture now;
        if (!window.grab(now, error)) return false;
        // An unchanged picture extends the run and any change restarts it at 1. The first grab is
        // compared with a default RgbPicture, so three identical grabs at ticks 10, 13 and 16 end
        // the loop at tick 16.
        same = now == last ? same + 1 : 1;
        last = std::move(now);
        if (same >= kSamePicturesInARow) break;
        // The time limit is only looked at after a grab that did not settle, so the most recent
        // grab becomes the result.
        if (std::chrono::steady_clock::now() >= until) {
            reportError("note: the editor's picture kept changing; this is how it looked after " +
                        std::to_string(std::chrono::seconds(kSettleLimit).count()) + " seconds");
            break;
        }
    }
    picture = std::move(last);
    return true;
}

int run(std::span<const std::string_view> arguments) {
    Options options;
    if (!parse(arguments, options)) return kExitUsage;
    std::string error;
    // An OUT.png that names the plug-in itself, as the same file or the same path, is rejected
    // before anything is written.
    if (sameFile(options.plugin, options.out) || options.plugin == options.out) {
        reportError(options.out + ": is the plug-in file; give another OUT.png");
        return kExitUsage;
    }
    // Created before the long work, so that Ctrl-C during the wait ends through settledPicture and
    // the normal teardown below.
    StopSignals signals;
    // A place where nothing can be written fails before any work.
    if (!canWritePng(options.out, error)) {
        reportError(error);
        return kExitFailure;
    }

    EditorHost host;
    std::unique_ptr<Plugin> plugin = host.load(options.plugin, error);
    if (!plugin) {
        reportError(error);
        return kExitFailure;
    }
    std::int32_t width = 0, height = 0;
    // The editor's size is read before anything else is set up, because it also sizes the private
    // display's screen.
    if (!readEditorSize(*plugin, width, height, error)) {
        reportError(error);
        return kExitFailure;
    }
    if (!prepareEffect(*plugin, host.sampleRate, host.blockSize, options.settings, error)) {
        reportError(error);
        return kExitUsage;
    }

    // Without a display, a private one; the plug-in finds it through DISPLAY too when it
    // opens its own connection.
    std::unique_ptr<VirtualDisplay> privateDisplay;
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        // The screen is at least 640 x 480 and larger where the editor is: a 1000 x 300 editor
        // gets a 1000 x 480 screen.
        privateDisplay = VirtualDisplay::start(std::max(width, kSmallestScreenWidth),
                                               std::max(height, kSmallestScreenHeight), error);
        if (!privateDisplay) {
            // The effect was already prepared, so it is suspended before the early return.
            plugin->suspend();
            reportError(error);
            return kExitFailure;
        }
        reportError("note: no DISPLAY is set; started a private X server (Xvfb) on " +
                    privateDisplay->name() + " for the picture");
        // Set in this process's environment, so the plug-in's own X connection reaches the private
        // server too.
        setenv("DISPLAY", privateDisplay->name().c_str(), 1);
    }

    RgbPicture picture;
    bool taken = false;
    std::string title = editorTitle(*plugin);
    {
        std::unique_ptr<EditorWindow> window = EditorWindow::open(*plugin, {title, true}, error);
        if (window) {
            // The host holds the window only while it exists and is set back to null before the
            // scope destroys it.
            host.attach(window.get());
            taken = settledPicture(*window, signals, picture, error);
            window->closeEditor();
            host.attach(nullptr);
        }
    }
    // The teardown runs whether or not a picture was taken, so a failed grab still shuts the
    // effect down.
    plugin->suspend();
    plugin->shutdown();
    // The private server stops only after the plug-in is shut down, and DISPLAY is cleared so
    // nothing later points at a server that is gone.
    if (privateDisplay) {
        privateDisplay.reset();
        unsetenv("DISPLAY");
    }
    if (!taken) {
        reportError(error);
        return kExitFailure;
    }
    // The file is written last, after the editor, the effect and any private server are gone; per
    // png_file.h, a failure leaves no file behind.
    if (!writePng(picture, options.out, error)) {
        reportError(error);
        return kExitFailure;
    }
    std::printf("%s: %d x %d pixels of the editor of \"%s\"\n", options.out.c_str(),
                picture.width, picture.height, title.c_str());
    return kExitOk;
}

}  // namespace

// Ties the name snapshot to its description, help text and run; it is defined with external
// linkage so code in other files can refer to it.
extern const Command snapshotCommand{"snapshot", "write a picture of the plug-in's editor as PNG",
                                     kHelp, run};

}  // namespace zylhost
