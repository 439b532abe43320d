// zylhost process: an audio file through a plug-in's effect, into another file.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "audio_file.h"
#include "command.h"
#include "plugin_host.h"
#include "render.h"

namespace zylhost {
namespace {

// Shown for --help; the option list and exit codes it gives match what parse and run below check
// and return.
constexpr std::string_view kHelp =
    "usage: zylhost process [OPTIONS] PLUGIN.so IN OUT\n"
    "\n"
    "Runs the audio file IN through the plug-in's effect and writes the result to OUT:\n"
    "stereo, at IN's sample rate, in IN's format or in the one OUT's extension names\n"
    "(.wav, .flac, .aiff, .ogg, .opus, .au, .caf, .w64, .rf64). IN may be any file\n"
    "libsndfile reads, mono or stereo; a mono file feeds both inputs. OUT is written\n"
    "only when everything worked: on any error no OUT is left behind. An IN whose\n"
    "data ends before its header says (a file cut short) or does not decode is an\n"
    "error that tells how many of the frames it announces were read.\n"
    "\n"
    "The host sequence: startup, sample rate, block size, resume, the program and the\n"
    "parameter values, the blocks of audio, suspend, shutdown.\n"
    "\n"
    "  --program N|NAME   the program to use, by index or name (default: the current\n"
    "                     one, 0 for a new effect); `zylhost info` lists them\n"
    "  --set NAME=VALUE   store VALUE (0 to 1) into a parameter, by short name or\n"
    "                     index, after the program; repeatable, applied in order\n"
    "  --block N          frames per processing call (default 512)\n"
    "  --adding           use the adding entry on zeroed outputs instead of the\n"
    "                     overwriting one\n"
    "\n"
    "A progress bar appears on stderr when it is a terminal. The last line on stdout\n"
    "sums up: frames, seconds, peak and RMS of each output channel, and how many times\n"
    "faster than real time the run was.\n"
    "\n"
    "Exit status: 0 done, 1 a file or the plug-in could not be read or written, 2 usage\n"
    "error (unknown option, program or parameter, a value that is not a number).\n";

// Filled by parse; on success files holds exactly the plug-in, input and output paths, in that
// order.
struct Options {
    EffectSettings settings;
    // Replaced only by a --block value that parseBlockSize accepts; run sizes every buffer from
    // it.
    std::int32_t block = kDefaultBlock;
    bool adding = false;
    std::vector<std::string> files;
};

// false after reporting the error
bool parse(std::span<const std::string_view> arguments, Options& options) {
    // Options and file names may come in any order; an option that takes a value consumes the next
    // argument through value, which advances i.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view a = arguments[i];
        // Advances the shared index past the value it copies, so the outer loop resumes after it;
        // an option given as the last argument is reported instead.
        auto value = [&](std::string_view option, std::string& out) {
            if (i + 1 >= arguments.size()) {
                reportError(std::string(option) + " needs a value (zylhost process --help)");
                return false;
            }
            out = std::string(arguments[++i]);
            return true;
        };
        std::string text;
        if (a == "--program") {
            if (!value(a, options.settings.program)) return false;
        } else if (a == "--set") {
            if (!value(a, text)) return false;
            // Kept as raw text, in the order given; prepareEffect applies them later, so an
            // unknown name only shows up there.
            options.settings.assignments.push_back(text);
        } else if (a == "--block") {
            if (!value(a, text)) return false;
            std::string error;
            if (!parseBlockSize(text, options.block, error)) {
                reportError(error);
                return false;
            }
        } else if (a == "--adding") {
            options.adding = true;
        } else if (a == "--") {
            // Everything after -- is a file name, even one that starts with a dash.
            for (++i; i < arguments.size(); ++i) options.files.emplace_back(arguments[i]);
        } else if (a.size() > 1 && a[0] == '-') {
            reportError("unknown option '" + std::string(a) + "' (zylhost process --help)");
            return false;
        } else {
            options.files.emplace_back(a);
        }
    }
    // A stray fourth name or a missing OUT both stop here, before any file is touched.
    if (options.files.size() != 3) {
        reportError("give PLUGIN.so IN OUT (zylhost process --help)");
        return false;
    }
    return true;
}

// Draws a 40-column bar on stderr and redraws it only when the whole percentage changes. When
// stderr is not a terminal, nothing is printed at all, so redirected output has no carriage
// returns in it.
class ProgressBar {
public:
    explicit ProgressBar(std::int64_t total) : total(total), shown(isatty(STDERR_FILENO) == 1) {}
    ~ProgressBar() { clear(); }
    // Removes the bar from the terminal line, before anything else is written there.
    void clear() {
        // Overwrites the line with kWidth + 8 spaces, enough for the widest bar: 1 + 40 + 2 + 4 =
        // 47 characters.
        if (shown && drawn >= 0) std::fprintf(stderr, "\r%*s\r", kWidth + 8, "");
        drawn = -1;
    }
    void update(std::int64_t done) {
        // An input that announces no frames shows no bar rather than dividing by zero.
        if (!shown || total <= 0) return;
        // The percentage is truncated: 256 of 1024 frames gives 25, then filled = 25 * 40 / 100 =
        // 10 hashes followed by 30 spaces.
        const int percent = static_cast<int>(100 * done / total);
        if (percent == drawn) return;
        drawn = percent;
        const int filled = percent * kWidth / 100;
        std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, kBar, kWidth - filled, "", percent);
        std::fflush(stderr);
    }

private:
    static constexpr int kWidth = 40;
    static constexpr const char* kBar = "########################################";
    std::int64_t total;
    bool shown;
    // -1 means nothing is on the line, which also makes the first update draw even at 0%.
    int drawn = -1;
};

int run(std::span<const std::string_view> arguments) {
    Options options;
    if (!parse(arguments, options)) return kExitUsage;
    const std::string& pluginPath = options.files[0];
    const std::string& inPath = options.files[1];
    const std::string& outPath = options.files[2];
    std::string error;

    // Checked before anything is opened, so the input can never be replaced by its own output;
    // either test alone is enough to reject it.
    if (sameFile(inPath, outPath) || inPath == outPath) {
        reportError(outPath + ": is the input file; give another OUT");
        return kExitUsage;
    }
    auto in = AudioReader::open(inPath, error);
    if (!in) {
        reportError(error);
        return kExitFailure;
    }
    const AudioFormat inFormat = in->format();
    // Only mono and stereo can be mapped onto the two effect inputs below.
    if (inFormat.channels < 1 || inFormat.channels > 2) {
        reportError(inPath + ": has " + std::to_string(inFormat.channels) +
                    " channels; the effect takes mono or stereo");
        return kExitFailure;
    }
    // A 0 means no stereo format at the input's rate fits OUT's extension; this is checked before
    // the plug-in loads.
    const int outFormat = outputFormatFor(outPath, inFormat, 2);
    if (outFormat == 0) {
        reportError(outPath + ": cannot be written: no stereo file of that kind at " +
                    std::to_string(inFormat.sampleRate) + " Hz");
        return kExitFailure;
    }

    Host host;
    // The host takes the input's rate and the chosen block size before load, so the plug-in is set
    // up with the values used below.
    host.sampleRate = static_cast<float>(inFormat.sampleRate);
    host.blockSize = options.block;
    auto plugin = host.load(pluginPath, error);
    if (!plugin) {
        reportError(error);
        return kExitFailure;
    }
    // The loop always hands two inputs and two outputs to processBlock; an effect needs at least
    // one input and two outputs to be run here.
    if (plugin->record()->inputCount < 1 || plugin->record()->outputCount < 2) {
        reportError(pluginPath + ": the effect has no stereo output");
        return kExitFailure;
    }
    // A failure here is an unknown program or parameter, or a value that is not a number, hence
    // the usage exit.
    if (!prepareEffect(*plugin, host.sampleRate, options.block, options.settings, error)) {
        reportError(error);
        return kExitUsage;
    }
    // Created only after every check that can fail; returns before commit leave no OUT behind.
    auto out = AudioWriter::create(outPath, {outFormat, inFormat.sampleRate, 2}, error);
    if (!out) {
        reportError(error);
        return kExitFailure;
    }

    // Every buffer holds one block; in->read is asked for at most options.block frames, so frames
    // never exceeds its size.
    const auto block = static_cast<std::size_t>(options.block);
    std::vector<float> interleaved(block * inFormat.channels), result(block * 2);
    std::vector<float> inLeft(block), inRight(block), outLeft(block), outRight(block);
    Levels levels;
    // The total is the frame count IN announces, while progress follows the frames actually
    // processed.
    ProgressBar progress(in->frames());
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        const std::int64_t frames = in->read(interleaved.data(), options.block);
        // A negative count means the data could not be read or ended early; damage() gives the
        // message with how many announced frames were read.
        if (frames < 0) {
            progress.clear();
            reportError(in->damage());
            return kExitFailure;  // the output, still a temporary file, goes with `out`
        }
        if (frames == 0) break;
        const int channels = inFormat.channels;
        for (std::int64_t k = 0; k < frames; ++k) {
            inLeft[k] = interleaved[k * channels];
            // With channels = 1 both indices are k, so the mono sample feeds both inputs; with
            // channels = 2 they are 2k and 2k + 1.
            inRight[k] = interleaved[k * channels + channels - 1];
        }
        processBlock(*plugin, inLeft.data(), inRight.data(), outLeft.data(), outRight.data(),
                     static_cast<std::int32_t>(frames), options.adding);
        // The two outputs are interleaved again as L R L R for the stereo writer.
        for (std::int64_t k = 0; k < frames; ++k) {
            result[2 * k] = outLeft[k];
            result[2 * k + 1] = outRight[k];
        }
        // Levels counts the frames, and that count also drives the progress bar and the summary.
        levels.add(outLeft.data(), outRight.data(), frames);
        if (!out->write(result.data(), frames, error)) {
            progress.clear();
            reportError(error);
            return kExitFailure;
        }
        progress.update(levels.frames());
    }
    progress.clear();
    // Suspend, then shutdown through the reset, follows the host sequence in the help; both happen
    // before the output is committed.
    plugin->suspend();
    plugin.reset();  // shutdown
    // Only commit makes OUT appear; a failure here still leaves no output.
    if (!out->commit(error)) {
        reportError(error);
        return kExitFailure;
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The length of the audio: 96000 frames at 48000 Hz is 2.000 s.
    const double seconds = static_cast<double>(levels.frames()) / inFormat.sampleRate;

    std::string summary = outPath + ": " + std::to_string(levels.frames()) + " frames, ";
    char text[64];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    summary += text;
    summary += ", peak L " + decibels(levels.peak(0)) + " R " + decibels(levels.peak(1));
    summary += ", RMS L " + decibels(levels.rms(0)) + " R " + decibels(levels.rms(1));
    // Clipped samples are mentioned only when there were any.
    if (out->clippedSamples() > 0)
        summary += ", " + std::to_string(out->clippedSamples()) + " samples clipped";
    // A run too short for the clock to measure gets no speed figure. Otherwise, 2 s of audio
    // rendered in 0.1 s reads "20x real time".
    if (elapsed > 0.0) {
        std::snprintf(text, sizeof text, ", %.0fx real time", seconds / elapsed);
        summary += text;
    }
    std::printf("%s\n", summary.c_str());
    return kExitOk;
}

}  // namespace

// Ties the name process to its description, help text and run; it is defined with external linkage
// so code in other files can refer to it.
extern const Command processCommand{"process", "render an audio file through the effect",
                                    kHelp, run};

}  // namespace zylhost
