// The built bundle through Debian's LV2 tools, as a user meets it: lv2ls finds it, lv2info
// describes its ports and presets, lv2apply renders audio through it exactly as zylhost
// does through orbitone.so, and `cmake --install` puts it where hosts look.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "parameters.h"
#include "programs.h"
#include "run_process.h"

namespace {

using orbitone::kFactoryPrograms;
using orbitone::kParameterCount;
using orbitone::kParameterShortNames;
using orbitone::testing::ProcessResult;
using orbitone::testing::readWholeFile;
using orbitone::testing::runProcess;

constexpr char kPluginUri[] = "urn:tarvane:orbitone";

// Port symbols are what hosts save sessions and presets by: they stay as they are.
constexpr std::array<const char*, kParameterCount> kSymbols = {
    "env_atk",  "env_dcy",  "osc_lmod", "osc_emod", "osc_freq", "osc_hict",
    "lfo_freq", "lfo_emod", "mix_bal",  "mix_gain", "env_lock", "osc_phin",
    "lfo_phin", "lfo_retr", "osc_wave", "osc_base", "lfo_wave",
};

// Sets an environment variable for the life of the object (each test runs in a process
// of its own).
class ScopedVariable {
public:
    // Stores the pointer it is given, not a copy, so `name` must outlive the object; the string
    // literals used here do. Passing 1 to setenv overwrites any value already set.
    ScopedVariable(const char* name, const std::string& value) : name(name) {
        // The comma expression keeps the old value and marks that there was one, so the destructor
        // can tell an empty value from no variable at all.
        if (const char* old = getenv(name)) previous = old, hadValue = true;
        setenv(name, value.c_str(), 1);
    }
    // Puts the environment back as it was: the old value again, or no variable when there was none
    // before.
    ~ScopedVariable() {
        if (hadValue)
            setenv(name, previous.c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    std::string previous;
    bool hadValue = false;
};

// A private directory for files made by one test, removed with everything in it.
class Scratch {
public:
    // mkdtemp replaces the trailing X's of the local pattern in place and returns it; that text is
    // copied into `directory` before the array goes out of scope.
    Scratch() {
        char pattern[] = "/tmp/orbitone-lv2-testXXXXXX";
        directory = mkdtemp(pattern);
    }
    // Removal goes through rm -rf, and its result is dropped, so a failed clean-up never fails a
    // test.
    ~Scratch() { (void)runProcess({"/bin/rm", "-rf", directory}); }
    std::string path(const std::string& name) const { return directory + "/" + name; }
    std::string directory;
};

// Runs one of the LV2 tools on the built bundle only.
ProcessResult lv2Tool(std::vector<std::string> arguments, const std::string& folder = LV2_FOLDER) {
    // The tools see only this folder for the length of the call; the caller's LV2_PATH comes back
    // when `path` is destroyed after runProcess returns.
    const ScopedVariable path("LV2_PATH", folder);
    return runProcess(arguments);
}

// ---- lv2info's report, parsed ----------------------------------------------------------

struct PortReport {
    // Every "Type" line of the port, in order, as full lv2core URIs.
    std::vector<std::string> types;
    std::map<std::string, std::string> fields;  // "Symbol" -> "env_atk", ...
    // Keys are the values exactly as lv2info prints them, and labels have their quotes stripped.
    std::map<std::string, std::string> scalePoints;  // "0.25" -> "Sine"
};

// Ports are keyed by the number in each "\tPort N:" line; presets hold the names listed under
// "\tPresets:".
struct PluginReport {
    std::map<int, PortReport> ports;
    std::set<std::string> presets;
};

// Strips spaces and tabs at both ends, and a line of only those becomes "". For example
// "\t\tSymbol:  " gives "Symbol:".
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

PluginReport parseInfo(const std::string& text) {
    PluginReport report;
    std::istringstream lines(text);
    std::string line, key;
    PortReport* port = nullptr;
    bool inPresets = false;
    while (std::getline(lines, line)) {
        if (line.rfind("\tPort ", 0) == 0) {
            // stoi on "3:" stops at the colon and gives 3; operator[] creates the port's entry.
            port = &report.ports[std::stoi(line.substr(6))];
            inPresets = false;
            continue;
        }
        if (line.rfind("\tPresets:", 0) == 0) {
            inPresets = true;
            continue;
        }
        if (inPresets) {
            // A blank line closes the preset list; every other line in it is one preset name.
            if (trimmed(line).empty())
                inPresets = false;
            else
                report.presets.insert(trimmed(line));
            continue;
        }
        // Plugin-level lines before the first port are skipped because `port` is still null.
        if (port == nullptr || trimmed(line).empty()) continue;
        // Under "Scale Points:" each value sits on a three-tab line such as `0.25 = "Sine"`, which
        // becomes the entry "0.25" -> "Sine".
        if (line.rfind("\t\t\t", 0) == 0 && key == "Scale Points") {
            const auto equals = line.find(" = ");
            const std::string label = trimmed(line.substr(equals + 3));
            port->scalePoints[trimmed(line.substr(0, equals))] = label.substr(1, label.size() - 2);
            continue;
        }
        const auto colon = line.find(':');
        const bool continued = line.rfind("\t\t ", 0) == 0 || colon == std::string::npos ||
                               line.find("://") == colon;
        const std::string value = trimmed(continued ? line : line.substr(colon + 1));
        // Only a new field changes the key, so continuation lines keep filing under the previous
        // one.
        if (!continued) key = trimmed(line.substr(0, colon));
        // Types are collected as a list, while other keys keep their last non-empty value. A
        // header with an empty value, such as "Scale Points:", sets the key without storing
        // anything.
        if (key == "Type")
            port->types.push_back(value);
        else if (!value.empty())
            port->fields[key] = value;
    }
    return report;
}

// Matches the full lv2core URI, so "InputPort" matches only ...lv2core#InputPort.
bool hasType(const PortReport& port, const std::string& name) {
    for (const std::string& type : port.types)
        if (type == "http://lv2plug.in/ns/lv2core#" + name) return true;
    return false;
}

// Uses "%f" (six decimals) because that is how lv2info prints port values, for example 0 as
// "0.000000".
std::string printed(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

TEST(Lv2Tools, Lv2lsListsThePluginOfTheBuiltBundle) {
    // The output must be exactly one line, so the built folder holds this plug-in and no other.
    const ProcessResult result = lv2Tool({LV2LS});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, std::string(kPluginUri) + "\n");
}

TEST(Lv2Tools, Lv2infoShowsEveryPortWithItsNameRangeAndKindAndTheNinePresets) {
    const ProcessResult result = lv2Tool({LV2INFO, kPluginUri});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("Name:              Orbitone"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Author:            Tarvane"), std::string::npos) << result.out;
    const PluginReport report = parseInfo(result.out);
    // The control ports, then the four audio ports at indices 17 to 20.
    ASSERT_EQ(report.ports.size(), 21u) << result.out;

    // Port defaults must match program 0, and that program must be the one named "Default".
    const auto& defaults = kFactoryPrograms[0];
    ASSERT_STREQ(defaults.name, "Default");
    const std::map<std::string, std::string> waveforms = {
        {"0.0", "Square"}, {"0.25", "Sine"}, {"0.5", "Saw"}, {"0.75", "Triangle"}};
    const std::map<std::string, std::string> ranges = {
        {"0.0", "10 Hz"}, {"0.25", "60 Hz"}, {"0.5", "250 Hz"}, {"0.75", "1000 Hz"}};
    for (int index = 0; index < kParameterCount; ++index) {
        SCOPED_TRACE("port " + std::to_string(index));
        const PortReport& port = report.ports.at(index);
        EXPECT_TRUE(hasType(port, "ControlPort") && hasType(port, "InputPort"));
        EXPECT_EQ(port.fields.at("Symbol"), kSymbols[index]);
        EXPECT_EQ(port.fields.at("Name"), kParameterShortNames[index]);
        EXPECT_EQ(port.fields.at("Minimum"), "0.000000");
        EXPECT_EQ(port.fields.at("Maximum"), "1.000000");
        // Both sides are compared as text printed with "%f", so the float default matches lv2info
        // to six decimals.
        EXPECT_EQ(port.fields.at("Default"), printed(defaults.values[index]));

        // The two toggled ports are expected to show lv2core#toggled, the waveform and range ports
        // lv2core#enumeration, and every other port no "Properties" field at all.
        const bool toggled = index == orbitone::paramEnvLock ||
                             index == orbitone::paramLfoPhaseInvert;
        const bool waveform = index == orbitone::paramOscWave || index == orbitone::paramLfoWave;
        const bool range = index == orbitone::paramOscBase;
        const auto properties = port.fields.find("Properties");
        const std::string property =
            properties == port.fields.end() ? "" : properties->second;
        const std::string core = "http://lv2plug.in/ns/lv2core#";
        const std::string expected = toggled             ? core + "toggled"
                                     : waveform || range ? core + "enumeration"
                                                         : "";
        EXPECT_EQ(property, expected);
        // Any port that is neither a waveform nor the range port must have no scale points.
        const std::map<std::string, std::string> none;
        EXPECT_EQ(port.scalePoints, waveform ? waveforms : range ? ranges : none);
    }

    const struct {
        int index;
        const char* symbol;
        const char* name;
        const char* direction;
    } audio[] = {{17, "in_left", "Left In", "InputPort"},
                 {18, "in_right", "Right In", "InputPort"},
                 {19, "out_left", "Left Out", "OutputPort"},
                 {20, "out_right", "Right Out", "OutputPort"}};
    for (const auto& a : audio) {
        SCOPED_TRACE("port " + std::to_string(a.index));
        const PortReport& port = report.ports.at(a.index);
        EXPECT_TRUE(hasType(port, "AudioPort") && hasType(port, a.direction));
        EXPECT_EQ(port.fields.at("Symbol"), a.symbol);
        EXPECT_EQ(port.fields.at("Name"), a.name);
    }

    // The presets are compared as sets of names, so their order does not matter, and a repeated
    // name in either list counts once.
    std::set<std::string> programs;
    for (const auto& program : kFactoryPrograms) programs.insert(program.name);
    EXPECT_EQ(report.presets, programs);
}

TEST(Lv2Tools, Lv2infoShowsThePanelAsAnX11UiInTheBundle) {
    const ProcessResult result = lv2Tool({LV2INFO, kPluginUri});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // "\tUIs:" then, for each UI, its URI and its "Class:", "Binary:" and "Bundle:" lines.
    std::istringstream lines(result.out);
    std::string line;
    std::vector<std::string> uis;
    std::map<std::string, std::string> fields;
    bool inUis = false;
    // After "\tUIs:", a two-tab line names a UI and three-tab lines are its fields. The first line
    // indented less ends the section, and a later UI would overwrite `fields`.
    while (std::getline(lines, line)) {
        if (line.rfind("\tUIs:", 0) == 0) {
            inUis = true;
            continue;
        }
        if (!inUis) continue;
        // The three-tab test comes first because a three-tab line also starts with two tabs.
        if (line.rfind("\t\t\t", 0) == 0) {
            const auto colon = line.find(':');
            fields[trimmed(line.substr(0, colon))] = trimmed(line.substr(colon + 1));
        } else if (line.rfind("\t\t", 0) == 0) {
            uis.push_back(trimmed(line));
        } else {
            break;
        }
    }
    EXPECT_EQ(uis, std::vector<std::string>{std::string(kPluginUri) + "#ui"}) << result.out;
    EXPECT_EQ(fields["Class"], "http://lv2plug.in/ns/extensions/ui#X11UI");
    const std::string binary = fields["Binary"];
    const std::string prefix = "file://";
    ASSERT_EQ(binary.rfind(prefix, 0), 0u) << binary;
    const std::string path = binary.substr(prefix.size());
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "orbitone_ui.so");
    EXPECT_EQ(access(path.c_str(), R_OK), 0) << path;
    // The bundle is the folder URI of the binary, ending in a slash.
    EXPECT_EQ(fields["Bundle"], prefix + path.substr(0, path.rfind('/') + 1));
}

// ---- rendering -------------------------------------------------------------------------

constexpr int kRate = 48000;  // not the rate a new effect starts with
// Half a second at kRate.
constexpr int kFrames = 24000;

// Stereo float samples: tones with level steps (so the envelopes rise and fall) and noise.
void writeInput(const std::string& path) {
    std::vector<float> samples(2 * kFrames);
    // A fixed seed with a linear congruential step makes the input the same on every run.
    std::uint32_t noise = 12345;
    for (int k = 0; k < kFrames; ++k) {
        noise = noise * 1664525u + 1013904223u;
        const double t = static_cast<double>(k) / kRate;
        // The level switches every 3000 frames: frames 0 to 2999 are at 0.05, frames 3000 to 5999
        // at 0.9, and so on, giving eight steps in all.
        const double level = (k / 3000) % 2 ? 0.9 : 0.05;
        // noise >> 8 keeps 24 bits, so dividing by 2^24 gives [0, 1); after centring and scaling,
        // the hiss stays within ±0.01.
        const double hiss = 0.02 * (static_cast<double>(noise >> 8) / (1 << 24) - 0.5);
        // The left channel's pitch rises over time because its phase grows as t(1 + t); the right
        // channel is a steady 330 Hz. The hiss is added on the left and subtracted on the right.
        samples[2 * k] = static_cast<float>(level * std::sin(2 * M_PI * 220 * t * (1 + t)) + hiss);
        samples[2 * k + 1] = static_cast<float>(level * std::sin(2 * M_PI * 330 * t) - hiss);
    }
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    // Float WAV keeps the samples exactly as written.
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(sf_writef_float(file, samples.data(), kFrames), kFrames);
    sf_close(file);
}

struct Audio {
    SF_INFO info{};
    std::vector<float> samples;  // interleaved
};

// When the file cannot be opened, the result has no samples and a zeroed header, so later size
// checks fail instead of crashing.
Audio readAudio(const std::string& path) {
    Audio audio;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &audio.info);
    EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    if (file == nullptr) return audio;
    // Interleaved samples: frames times channels.
    audio.samples.resize(static_cast<std::size_t>(audio.info.frames * audio.info.channels));
    sf_readf_float(file, audio.samples.data(), audio.info.frames);
    sf_close(file);
    return audio;
}

// lv2apply on the built bundle with every control port set; with sanitizers, the tool
// (built without them) needs their run-time libraries loaded first to load the binary.
ProcessResult lv2apply(const std::string& in, const std::string& out,
                       const std::array<float, kParameterCount>& values,
                       const std::string& folder = LV2_FOLDER) {
    std::vector<std::string> arguments = {LV2APPLY, "-i", in, "-o", out};
    for (int index = 0; index < kParameterCount; ++index) {
        char value[32];
        // Nine significant digits are enough to bring any float back bit for bit, so the plug-in
        // gets exactly the program's values.
        std::snprintf(value, sizeof value, "%.9g", static_cast<double>(values[index]));
        arguments.insert(arguments.end(), {"-c", kSymbols[index], value});
    }
    arguments.push_back(kPluginUri);
    const std::string preload = LV2_TOOL_PRELOAD;
    if (preload.empty()) return lv2Tool(arguments, folder);
    // Both variables last until lv2Tool returns, covering the one tool run.
    const ScopedVariable libraries("LD_PRELOAD", preload);
    const ScopedVariable options("ASAN_OPTIONS", "detect_leaks=0");
    return lv2Tool(arguments, folder);
}

// Compares bit patterns with memcmp rather than with ==, so any difference in the bits fails. FAIL
// returns at the first mismatch; frame and channel are worked out for stereo, for example index 7
// is frame 3, channel 1.
void expectSameSamples(const Audio& actual, const Audio& expected) {
    EXPECT_EQ(actual.info.samplerate, expected.info.samplerate);
    EXPECT_EQ(actual.info.channels, 2);
    ASSERT_EQ(actual.samples.size(), expected.samples.size());
    for (std::size_t i = 0; i < actual.samples.size(); ++i)
        if (std::memcmp(&actual.samples[i], &expected.samples[i], sizeof(float)) != 0) {
            FAIL() << "frame " << i / 2 << " channel " << i % 2 << ": " << actual.samples[i]
                   << ", zylhost gives " << expected.samples[i];
        }
}

class Lv2Apply : public ::testing::TestWithParam<int> {};

// lv2apply hands the plug-in one frame per run. Within one processing call the engine
// carries its envelopes and phases wider than float, so two renders agree to the bit
// when the frames come in the same calls: zylhost runs with one frame per block too.
TEST_P(Lv2Apply, RendersAProgramsValuesAsZylhostRendersTheProgram) {
    // The index of the factory program whose values are rendered.
    const int program = GetParam();
    Scratch scratch;
    const std::string in = scratch.path("in.wav");
    writeInput(in);
    const ProcessResult applied =
        lv2apply(in, scratch.path("lv2.wav"), kFactoryPrograms[program].values);
    ASSERT_EQ(applied.exitCode, 0) << applied.err;
    const ProcessResult processed =
        runProcess({ZYLHOST, "process", "--program", std::to_string(program), "--block", "1",
                    ORBITONE_PLUGIN, in, scratch.path("zyl.wav")});
    ASSERT_EQ(processed.exitCode, 0) << processed.err;

    const Audio lv2 = readAudio(scratch.path("lv2.wav"));
    const Audio zyl = readAudio(scratch.path("zyl.wav"));
    EXPECT_EQ(lv2.info.frames, kFrames);
    expectSameSamples(lv2, zyl);
}

// Programs 0 to 8. Test names keep only letters and digits, as gtest allows, so "L - R Move"
// becomes "LRMove".
INSTANTIATE_TEST_SUITE_P(EveryProgram, Lv2Apply, ::testing::Range(0, 9),
                         [](const auto& info) {
                             std::string name;
                             for (const char c : std::string(kFactoryPrograms[info.param].name))
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

// ---- installation ----------------------------------------------------------------------

TEST(Lv2Install, CmakeInstallPutsTheBundleInAFolderForLv2Path) {
    Scratch scratch;
    // Installs only the lv2 component under the scratch prefix, where the bundle is expected at
    // lib/lv2/orbitone.lv2.
    const ProcessResult installed = runProcess(
        {CMAKE_COMMAND, "--install", BUILD_DIR, "--component", "lv2", "--prefix",
         scratch.directory});
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    const std::string folder = scratch.path("lib/lv2");
    // The installed Turtle files must match the built ones byte for byte.
    for (const char* file : {"manifest.ttl", "orbitone.ttl", "presets.ttl"})
        EXPECT_EQ(readWholeFile(folder + "/orbitone.lv2/" + file),
                  readWholeFile(std::string(LV2_FOLDER) + "/orbitone.lv2/" + file))
            << file;
    for (const char* binary : {"orbitone_dsp.so", "orbitone_ui.so"})
        EXPECT_EQ(access((folder + "/orbitone.lv2/" + binary).c_str(), R_OK), 0) << binary;

    // lv2ls run with LV2_PATH set to the installed folder must find the plug-in there too.
    const ProcessResult listed = lv2Tool({LV2LS}, folder);
    EXPECT_EQ(listed.out, std::string(kPluginUri) + "\n") << listed.err;

    // and the installed binary renders as the built one
    const std::string in = scratch.path("in.wav");
    writeInput(in);
    const auto& values = kFactoryPrograms[4].values;
    // The same input and program values render through the installed binary and the built one, and
    // the two outputs must agree to the bit.
    ASSERT_EQ(lv2apply(in, scratch.path("installed.wav"), values, folder).exitCode, 0);
    ASSERT_EQ(lv2apply(in, scratch.path("built.wav"), values).exitCode, 0);
    expectSameSamples(readAudio(scratch.path("installed.wav")),
                      readAudio(scratch.path("built.wav")));
}

}  // namespace
