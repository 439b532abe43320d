// zylhost edit: a plug-in's editor in a window, with the host's side of it printed.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "audio_file.h"
#include "command.h"
#include "editor_host.h"
#include "editor_window.h"
#include "plugin_host.h"
#include "render.h"
#include "stop_signals.h"

namespace zylhost {
namespace {

constexpr std::string_view kHelp =
    "usage: zylhost edit [OPTIONS] PLUGIN.so\n"
    "\n"
    "Opens the plug-in's editor in a window of its own on the X display named by DISPLAY\n"
    "(titled with the plug-in's product name, of the size the editor asks for) and plays\n"
    "the host's part while it is open: the editor gets an idle tick about every 20 ms,\n"
    "the keys typed into the window go to it through the key requests (the character,\n"
    "the virtual key and the modifiers, so the arrow keys step the control that has the\n"
    "keys), and the turns of the mouse wheel that reach the window through the wheel\n"
    "request.\n"
    "\n"
    "Every call the plug-in makes to the host is printed on stdout as one line, as it\n"
    "happens:\n"
    "  automate INDEX VALUE   the editor stored VALUE into parameter INDEX\n"
    "  gesture begin INDEX    the user took hold of the control of parameter INDEX\n"
    "  gesture end INDEX      and let go of it\n"
    "  idle                   the editor asked the host to do its idle work\n"
    "  call NAME (...) -> N   any other call, with its arguments and the host's answer\n"
    "and lines of its own: \"editor open: window 0xID, WIDTH x HEIGHT\" once the editor\n"
    "is open in its window, with --audio \"audio: N frames of IN went through the\n"
    "effect\" once it is closed, and \"editor closed\" at the end.\n"
    "\n"
    "Closing the window, Ctrl-C or a termination signal closes the editor and shuts the\n"
    "effect down: editor close, suspend, shutdown.\n"
    "\n"
    "  --program N|NAME   the program to start with, by index or name (default: the\n"
    "                     current one); `zylhost info` lists them\n"
    "  --set NAME=VALUE   store VALUE (0 to 1) into a parameter, by short name or\n"
    "                     index, before the editor opens; repeatable, applied in order\n"
    "  --audio IN         also run the effect over the audio file IN, over and over,\n"
    "                     on a thread of its own in blocks of 512 frames at the pace of\n"
    "                     IN's sample rate, as a host's audio thread does while the\n"
    "                     editor is open (nothing is played or written)\n"
    "  --scale S          draw the editor at device scale S (1, 1.5, 2, 3: screen\n"
    "                     pixels per pixel of the editor; other values are taken as\n"
    "                     the nearest of these) for high-density screens: sets\n"
    "                     ORBITONE_UI_SCALE=S for the plug-in, whose editor then asks\n"
    "                     for a window S times its size\n"
    "\n"
    "Exit status: 0 when the window was closed or zylhost was told to stop, 1 the\n"
    "plug-in, its editor, the audio file or the X display could not be used (or the\n"
    "connection to the display broke), 2 usage error.\n";

// What parse gathers: settings applied before the editor opens, the optional --audio file, the
// plug-in path and the --scale text.
struct Options {
    EffectSettings settings;
    std::string audio;
    std::string plugin;
    std::string scale;
};

// false after reporting the error
bool parse(std::span<const std::string_view> arguments, Options& options) {
    // Options and the plug-in path may come in any order. Everything after "--" is taken as a
    // file, even when it starts with '-'.
    std::vector<std::string> files;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view a = arguments[i];
        // Takes the next argument as the option's value and moves i past it, or reports that the
        // option has no value.
        auto value = [&](std::string& out) {
            if (i + 1 >= arguments.size()) {
                reportError("edit: " + std::string(a) + " needs a value (zylhost edit --help)");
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
        } else if (a == "--audio") {
            if (!value(options.audio)) return false;
        } else if (a == "--scale") {
            if (!value(options.scale)) return false;
            // The scale is applied while parsing, before the plug-in is loaded; a value
            // applyEditorScale rejects is a usage error.
            if (std::string error; !applyEditorScale(options.scale, error)) {
                reportError("edit: " + error);
                return false;
            }
        } else if (a == "--") {
            for (++i; i < arguments.size(); ++i) files.emplace_back(arguments[i]);
        } else if (a.size() > 1 && a[0] == '-') {
            reportError("edit: unknown option '" + std::string(a) + "' (zylhost edit --help)");
            return false;
        } else {
            files.emplace_back(a);
        }
    }
    // Both no file and several files are usage errors.
    if (files.size() != 1) {
        reportError("edit: give exactly one PLUGIN.so (zylhost edit --help)");
        return false;
    }
    options.plugin = std::move(files.front());
    return true;
}

// The effect run over an audio file in a loop, on a thread of its own, at the pace the
// file's sample rate sets.
class AudioLoop {
public:
    // adding is set when the effect's record lacks the overwriting flag, and is passed to
    // processBlock for every block.
    AudioLoop(Plugin& plugin, std::unique_ptr<AudioReader> reader, std::string path)
        : plugin(plugin), reader(std::move(reader)), path(std::move(path)),
          adding((plugin.record()->recordFlags & zyl::flagOverwriting) == 0) {}
    // Stopping in the destructor joins the thread before the loop, and its reference to the
    // plug-in, go away.
    ~AudioLoop() { stop(); }
    AudioLoop(const AudioLoop&) = delete;
    AudioLoop& operator=(const AudioLoop&) = delete;

    // The thread captures this, so the loop must stay in place until stop() has joined it.
    void start() { thread = std::thread([this] { run(); }); }
    // stopping is checked once per block, so stop() waits for about one block and its sleep. A
    // second call finds the thread already joined and just returns.
    void stop() {
        stopping = true;
        if (thread.joinable()) thread.join();
    }
    // How many frames went through the effect so far.
    std::int64_t frames() const { return processed.load(); }

private:
    // A block that is this late is not caught up with: the pace starts again from now.
    static constexpr std::chrono::milliseconds kGiveUpCatchingUp{100};

    // [audio thread]
    void run() {
        // Each pass reads up to one block, feeds the first channel to the left input and the last
        // to the right (so mono feeds both), processes it, and sleeps until the block's play time
        // has passed.
        const int channels = reader->format().channels;
        const double rate = reader->format().sampleRate;
        const auto block = static_cast<std::size_t>(kDefaultBlock);
        std::vector<float> interleaved(block * static_cast<std::size_t>(channels));
        std::vector<float> inLeft(block), inRight(block), outLeft(block), outRight(block);
        auto next = std::chrono::steady_clock::now();
        // Frames in the current pass through the file; a pass that ends with none stops the loop,
        // since reopening an empty file would spin forever.
        std::int64_t framesThisPass = 0;
        while (!stopping) {
            const std::int64_t frames = reader->read(interleaved.data(), kDefaultBlock);
            if (frames < 0) {
                reportError(reader->damage() + "; the audio stopped");
                return;
            }
            // At the end of the file it is reopened to start over; the new AudioReader's frame
            // count and damage check start afresh.
            if (frames == 0) {
                if (framesThisPass == 0) {
                    reportError(path + ": holds no audio; the audio stopped");
                    return;
                }
                framesThisPass = 0;
                std::string error;
                reader = AudioReader::open(path, error);
                if (!reader) {
                    reportError(error + "; the audio stopped");
                    return;
                }
                continue;
            }
            framesThisPass += frames;
            for (std::int64_t k = 0; k < frames; ++k) {
                inLeft[k] = interleaved[k * channels];
                inRight[k] = interleaved[k * channels + channels - 1];
            }
            processBlock(plugin, inLeft.data(), inRight.data(), outLeft.data(), outRight.data(),
                         static_cast<std::int32_t>(frames), adding);
            processed += frames;
            // The deadline moves on by each block's duration, not from now, so sleep overshoot
            // does not build up; 512 frames at 48000 Hz add about 10.67 ms.
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(static_cast<double>(frames) / rate));
            const auto now = std::chrono::steady_clock::now();
            // After a stall of more than 100 ms the schedule restarts from now, so there is no
            // burst of blocks processed without sleeping.
            if (next < now - kGiveUpCatchingUp) next = now;
            std::this_thread::sleep_until(next);
        }
    }

    Plugin& plugin;
    std::unique_ptr<AudioReader> reader;
    std::string path;
    bool adding;
    // Set by the main thread and polled by the audio thread, hence the atomic.
    std::atomic<bool> stopping{false};
    std::atomic<std::int64_t> processed{0};
    std::thread thread;
};

int run(std::span<const std::string_view> arguments) {
    Options options;
    if (!parse(arguments, options)) return kExitUsage;
    std::string error;

    std::unique_ptr<AudioReader> audio;
    // Without --audio the host runs at 44100 Hz; with it, at the file's rate.
    float sampleRate = 44100.0f;
    if (!options.audio.empty()) {
        audio = AudioReader::open(options.audio, error);
        if (!audio) {
            reportError(error);
            return kExitFailure;
        }
        const AudioFormat& format = audio->format();
        if (format.channels < 1 || format.channels > 2) {
            reportError(options.audio + ": has " + std::to_string(format.channels) +
                        " channels; the effect takes mono or stereo");
            return kExitFailure;
        }
        // frames() is 0 both for an empty file and for one that states no count, so either is
        // refused before anything is loaded.
        if (audio->frames() == 0) {
            reportError(options.audio + ": holds no audio");
            return kExitFailure;
        }
        sampleRate = static_cast<float>(format.sampleRate);
    }

    EditorHost host(stdout);
    host.sampleRate = sampleRate;
    host.blockSize = kDefaultBlock;
    std::unique_ptr<Plugin> plugin = host.load(options.plugin, error);
    if (!plugin) {
        reportError(error);
        return kExitFailure;
    }
    // The loop feeds a left/right pair and reads two outputs back, so it needs at least one input
    // and two outputs.
    if (audio && (plugin->record()->inputCount < 1 || plugin->record()->outputCount < 2)) {
        reportError(options.plugin + ": the effect has no stereo output to run --audio through");
        return kExitFailure;
    }
    std::int32_t width = 0, height = 0;
    if (!readEditorSize(*plugin, width, height, error)) {
        reportError(error);
        return kExitFailure;
    }
    if (!prepareEffect(*plugin, sampleRate, kDefaultBlock, options.settings, error)) {
        reportError(error);
        return kExitUsage;
    }

    // Its wake descriptor is passed to runOnce below, so a signal can end the window's wait.
    StopSignals signals;
    std::unique_ptr<EditorWindow> window =
        EditorWindow::open(*plugin, {editorTitle(*plugin), false}, error);
    if (!window) {
        // The effect was already prepared, so it is suspended before leaving.
        plugin->suspend();
        reportError(error);
        return kExitFailure;
    }
    // The window is attached to the host while the editor is open and detached again before the
    // window is destroyed.
    host.attach(window.get());
    std::printf("editor open: window 0x%lx, %d x %d\n", window->windowId(), window->width(),
                window->height());
    // Flushed so the line shows at once when stdout is a pipe.
    std::fflush(stdout);

    std::unique_ptr<AudioLoop> loop;
    if (audio) {
        // The reader moves into the loop, which starts only once the editor is open.
        loop = std::make_unique<AudioLoop>(*plugin, std::move(audio), options.audio);
        loop->start();
    }
    // Handles the window's events until it is closed or a stop signal arrives.
    while (!window->closeRequested() && !signals.stopRequested())
        window->runOnce(signals.wakeDescriptor());

    // Recorded before teardown; a lost connection still goes through the full shutdown and is
    // reported only at the end.
    const bool lost = window->connectionLost();
    // The editor is closed while its window still exists, then the host lets go of the window, and
    // only then is the window destroyed.
    window->closeEditor();
    host.attach(nullptr);
    window.reset();
    if (loop) {
        // The audio thread is joined before suspend and shutdown, so no block is processed while
        // they run, and the frame total printed is final.
        loop->stop();
        std::printf("audio: %lld frames of %s went through the effect\n",
                    static_cast<long long>(loop->frames()), options.audio.c_str());
    }
    plugin->suspend();
    plugin->shutdown();
    std::printf("editor closed\n");
    std::fflush(stdout);
    if (lost) {
        reportError("lost the connection to the X display");
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace

// Registers the subcommand with its name, one-line summary, help text and entry point.
extern const Command editCommand{"edit", "open the plug-in's editor in a window", kHelp, run};

}  // namespace zylhost
