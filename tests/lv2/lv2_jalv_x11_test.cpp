// The bundle in Debian's LV2 host jalv (its GTK 3 variant) under the virtual X server, as a
// person uses it: jalv runs the plug-in on a JACK server of the test's own (the dummy
// driver) with a factory preset and opens the panel inside its window; the panel looks as
// `zylhost snapshot` shows the editor with that program; a drag on a knob (xdotool) changes
// the control port's value in jalv, which jalv's "Save Preset..." writes out; closing jalv
// ends the UI and the plug-in cleanly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_process.h"
#include "x11_test_host.h"

namespace {

namespace fs = std::filesystem;
using namespace orbitone::testing;
using namespace std::chrono_literals;

constexpr char kPluginUri[] = "urn:tarvane:orbitone";
constexpr char kProgram[] = "L - R Move";
constexpr char kPresetUri[] = "urn:tarvane:orbitone:preset:l-r-move";
constexpr int kPanelWidth = 352;
constexpr int kPanelHeight = 262;
constexpr auto kPatience = 20s;  // only keeps a broken run from hanging

// A program started with an environment of its own, its output going to files.
class Spawned {
public:
    Spawned(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& changes,
            const fs::path& out, const fs::path& err) {
        std::map<std::string, std::string> environment;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const auto equals = entry.find('=');
            if (equals != std::string::npos) environment[entry.substr(0, equals)] = entry.substr(equals + 1);
        }
        for (const auto& [name, value] : changes) environment[name] = value;
        std::vector<std::string> entries;
        for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
        std::vector<char*> envp, argv;
        for (std::string& e : entries) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = arguments;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Spawned() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool running() {
        if (pid_ <= 0) return false;
        if (waitpid(pid_, &status_, WNOHANG) == 0) return true;
        pid_ = -1;
        return false;
    }
    // Waits for the program to end by itself; its exit code, -1 when it did not in time.
    int finish() {
        const auto until = std::chrono::steady_clock::now() + kPatience;
        while (running())
            if (std::chrono::steady_clock::now() > until) return -1;
            else std::this_thread::sleep_for(50ms);
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    // Asks the program to end (SIGTERM) and waits; its exit code, -1 when it did not exit
    // by itself in time.
    int stop() {
        if (pid_ > 0) kill(pid_, SIGTERM);
        return finish();
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
};

// Runs `condition` until it holds, at most kPatience.
template <typename Condition>
bool eventually(Condition condition) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

std::string trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

std::size_t differingBytes(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return a.rgb.size() + b.rgb.size();
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) differing += a.rgb[i] != b.rgb[i];
    return differing;
}

class JalvGtk : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orbitone-jalv-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch = pattern;
        for (const char* d : {"home", "runtime", "config", "data", "cache"}) fs::create_directories(scratch / d);
        chmod((scratch / "runtime").c_str(), 0700);
        pictures = fs::path(TEST_PICTURE_DIR);
        fs::create_directories(pictures);
        server = "orbitone-jalv-test-" + std::to_string(getpid());

        jackd.emplace(std::vector<std::string>{JACKD, "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "256"},
                      std::map<std::string, std::string>{{"JACK_DEFAULT_SERVER", server},
                                                         {"JACK_NO_AUDIO_RESERVATION", "1"}},
                      scratch / "jackd.out", scratch / "jackd.err");
        ASSERT_TRUE(jackd->running());
        Spawned wait({JACK_WAIT, "--wait", "--timeout", "20"}, {{"JACK_DEFAULT_SERVER", server}},
                     scratch / "wait.out", scratch / "wait.err");
        ASSERT_EQ(wait.finish(), 0) << "the JACK server did not start\n" << log("jackd.err");
    }

    void TearDown() override {
        if (jalv) {
            const int code = jalv->stop();
            if (code != 0) ADD_FAILURE() << "jalv ended with " << code << "\n" << log("jalv.err");
        }
        if (jackd) jackd->stop();
        if (!HasFailure()) fs::remove_all(scratch);
        else std::printf("jalv's files are kept in %s\n", scratch.c_str());
    }

    std::string log(const char* name) const { return readWholeFile((scratch / name).string()); }

    void startJalv() {
        std::map<std::string, std::string> environment = {
            {"LV2_PATH", LV2_FOLDER},
            {"HOME", (scratch / "home").string()},
            {"XDG_RUNTIME_DIR", (scratch / "runtime").string()},
            {"XDG_CONFIG_HOME", (scratch / "config").string()},
            {"XDG_DATA_HOME", (scratch / "data").string()},
            {"XDG_CACHE_HOME", (scratch / "cache").string()},
            {"NO_AT_BRIDGE", "1"},
            {"GSETTINGS_BACKEND", "memory"},
            {"GDK_BACKEND", "x11"},
            {"JACK_DEFAULT_SERVER", server},
            {"JACK_NO_START_SERVER", "1"},
        };
        // With sanitizers, the host (built without them) loads the binaries only with their
        // run-time loaded first; jalv and GTK keep memory to the end, which is theirs.
        const std::string preload = LV2_TOOL_PRELOAD;
        if (!preload.empty()) {
            environment["LD_PRELOAD"] = preload;
            environment["ASAN_OPTIONS"] = "detect_leaks=0";
        }
        jalv.emplace(std::vector<std::string>{JALV_GTK, "--preset=" + std::string(kPresetUri), kPluginUri},
                     environment, scratch / "jalv.out", scratch / "jalv.err");
        ASSERT_TRUE(jalv->running());
    }

    // jalv's top-level window and the panel's window inside it.
    void findWindows() {
        ASSERT_TRUE(eventually([&] {
            topWindow = trimmed(commandOutput("xdotool search --name '^Orbitone' 2>/dev/null | head -n 1"));
            return !topWindow.empty() || !jalv->running();
        })) << log("jalv.err");
        ASSERT_FALSE(topWindow.empty()) << "jalv did not open its window\n" << log("jalv.err");
        // The panel is a window of 352 x 262 pixels inside jalv's window with no window
        // inside it (jalv's embedding windows around it have the same size).
        ASSERT_TRUE(eventually([&] {
            std::istringstream tree(commandOutput("xwininfo -tree -id " + topWindow));
            for (std::string line; std::getline(tree, line);) {
                const auto id = line.find("0x");
                if (id == std::string::npos || line.find("  352x262+") == std::string::npos) continue;
                const std::string window = line.substr(id, line.find(' ', id) - id);
                if (commandOutput("xwininfo -children -id " + window).find(" 0 children.") != std::string::npos)
                    panelWindow = window;
            }
            return !panelWindow.empty();
        })) << commandOutput("xwininfo -root -tree");
        const std::string report = commandOutput("xwininfo -id " + panelWindow);
        panelOrigin = {xwininfoField(report, "Absolute upper-left X:"), xwininfoField(report, "Absolute upper-left Y:")};
        EXPECT_EQ(xwininfoField(report, "Width:"), kPanelWidth);
        EXPECT_EQ(xwininfoField(report, "Height:"), kPanelHeight);
        const std::string top = commandOutput("xwininfo -id " + topWindow);
        topOrigin = {xwininfoField(top, "Absolute upper-left X:"), xwininfoField(top, "Absolute upper-left Y:")};
    }

    // `zylhost snapshot` of the program with the settings.
    Picture reference(const std::string& name, const std::vector<std::string>& settings = {}) {
        const std::string path = (pictures / (name + "-zylhost.png")).string();
        std::vector<std::string> arguments = {ZYLHOST, "snapshot", "--program", kProgram};
        for (const std::string& s : settings) arguments.insert(arguments.end(), {"--set", s});
        arguments.insert(arguments.end(), {ORBITONE_PLUGIN, path});
        const ProcessResult made = runProcess(arguments);
        EXPECT_EQ(made.exitCode, 0) << made.err;
        const auto picture = readPng(path);
        EXPECT_TRUE(picture) << path;
        return picture.value_or(Picture{});
    }

    // The panel's screenshot, taken until it equals `expected` (the host may still be
    // sending the preset's values or the panel repainting) or the patience runs out.
    void expectPanelShows(const Picture& expected, const std::string& name) {
        const std::string shot = (pictures / (name + "-jalv.png")).string();
        std::size_t differing = 0;
        eventually([&] {
            if (std::system(("import -window " + panelWindow + " " + shot).c_str()) != 0) return false;
            const auto screen = readPng(shot);
            differing = screen ? differingBytes(*screen, expected) : std::size_t(-1);
            return differing == 0;
        });
        EXPECT_EQ(differing, 0u) << "the panel in jalv (" << shot << ") differs from zylhost's picture";
    }

    // The whole screen, for a failure's message.
    std::string screenshot(const std::string& name) const {
        const std::string path = (pictures / (name + "-screen.png")).string();
        return std::system(("import -window root " + path).c_str()) == 0 ? path : "nowhere";
    }

    std::string screen(int x, int y) const {
        return std::to_string(panelOrigin.first + x) + " " + std::to_string(panelOrigin.second + y);
    }

    fs::path scratch, pictures;
    std::string server;
    std::optional<Spawned> jackd, jalv;
    std::string topWindow, panelWindow;
    std::pair<int, int> panelOrigin, topOrigin;
};

// The value jalv saved for the port `symbol` in a preset file.
std::optional<float> savedValue(const std::string& text, const std::string& symbol) {
    const auto port = text.find("lv2:symbol \"" + symbol + "\"");
    if (port == std::string::npos) return std::nullopt;
    const std::string key = "pset:value ";
    const auto value = text.find(key, port);
    if (value == std::string::npos) return std::nullopt;
    return std::strtof(text.c_str() + value + key.size(), nullptr);
}

TEST_F(JalvGtk, ShowsThePanelAndTakesAKnobDragIntoItsControlPort) {
    startJalv();
    findWindows();
    if (HasFatalFailure()) return;
    // Inside jalv's window, below its menu bar.
    EXPECT_GE(panelOrigin.second, topOrigin.second);
    EXPECT_GE(panelOrigin.first, topOrigin.first);
    expectPanelShows(reference("preset"), "preset");

    // The oscillator's LFO amount knob (port 2, osc_lmod; panel 19,49 to 61,91): pressed at
    // its top (the middle of its range), turned round to the right, level with its middle.
    std::string drag = "mousemove " + screen(40, 51) + " mousedown 1";
    for (const auto& [x, y] : {std::pair{47, 52}, {53, 56}, {57, 61}, {59, 66}, {60, 70}})
        drag += " sleep 0.05 mousemove " + screen(x, y);
    xdotool(drag + " sleep 0.05 mouseup 1");

    // jalv's menu bar (F10 opens its first menu, "File"), the next menu, "Presets", and its
    // first item, "Save Preset...".
    xdotool("windowfocus --sync " + topWindow + " sleep 0.3 key F10 sleep 0.3 key Right sleep 0.3 key Down sleep 0.3 key Return");
    // The dialog, larger than the screen, is put where its buttons show (there is no
    // window manager to place it) and takes the keyboard; its name field has the focus.
    std::string dialog;
    ASSERT_TRUE(eventually([&] {
        dialog = trimmed(commandOutput("xdotool search --name '^Save Preset' 2>/dev/null | head -n 1"));
        return !dialog.empty();
    })) << "no dialog (the screen is in " << screenshot("menu") << ")";
    constexpr int kDialogWidth = 640, kDialogHeight = 480;
    xdotool("windowmove --sync " + dialog + " 0 0 windowsize --sync " + dialog + " " +
            std::to_string(kDialogWidth) + " " + std::to_string(kDialogHeight) + " sleep 0.5 windowfocus --sync " +
            dialog + " sleep 0.3 type --delay 30 dragged");
    // Save, the last button at the bottom right.
    xdotool("mousemove " + std::to_string(kDialogWidth - 30) + " " + std::to_string(kDialogHeight - 18) +
            " sleep 0.3 click 1");
    fs::path saved;
    ASSERT_TRUE(eventually([&] {
        for (const auto& entry : fs::recursive_directory_iterator(scratch / "home"))
            if (entry.path().filename() == "dragged.ttl") saved = entry.path();
        return !saved.empty();
    })) << "jalv saved no preset (the screen is in " << screenshot("save") << ")\n" << log("jalv.err");
    const std::string preset = readWholeFile(saved.string());
    const auto value = savedValue(preset, "osc_lmod");
    ASSERT_TRUE(value) << preset;
    // At the right, level with the middle: 225 of the knob's 270 degrees.
    EXPECT_NEAR(*value, 225.0f / 270.0f, 0.02f) << preset;
    // The other ports kept the preset's values (the range, for one).
    const std::string presets = readWholeFile(std::string(LV2_FOLDER) + "/orbitone.lv2/presets.ttl");
    const std::string ours = presets.substr(presets.find(std::string("<") + kPresetUri + ">"));
    EXPECT_EQ(savedValue(preset, "osc_base"), savedValue(ours, "osc_base"));
    char setting[64];
    std::snprintf(setting, sizeof setting, "2=%.9g", double(*value));
    expectPanelShows(reference("dragged", {setting}), "dragged");

    // Closing jalv closes the UI (TearDown checks that jalv ends well).
    const int code = jalv->stop();
    jalv.reset();
    EXPECT_EQ(code, 0) << log("jalv.err");
    const std::string err = log("jalv.err");
    EXPECT_EQ(err.find("AddressSanitizer"), std::string::npos) << err;
    EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
}

}  // namespace
