// zylhost edit on the editor fixture plug-in in a real X server: the window it opens, a
// drag, keys and the wheel typed into it with xdotool, and every way it ends. What
// reaches the editor is read back from the host callbacks zylhost prints, since the
// fixture reports its input as parameter changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "x11_test_host.h"
#include "zylhost_session.h"

// Xlib last: its macros (None, Status, ...) would rewrite names in the headers above.
#include <X11/Xlib.h>

namespace {

using namespace editor_fixture;
using orbitone::testing::commandOutput;
using orbitone::testing::readPng;
using orbitone::testing::xdotool;
using orbitone::testing::xwininfoField;
using orbitone::testing::ZylhostSession;

constexpr const char kOpenLine[] = "editor open: window ";

// What a window manager does when the user closes a window: WM_DELETE_WINDOW.
void askWindowToClose(const std::string& windowId) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(windowId, nullptr, 16);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(display);
}

// "automate 1 0.625" -> {1, 0.625}
std::optional<std::pair<int, float>> automation(const std::string& line) {
    if (line.rfind("automate ", 0) != 0) return std::nullopt;
    std::size_t end = 0;
    const int index = std::stoi(line.substr(9), &end);
    return std::make_pair(index, std::stof(line.substr(9 + end)));
}

// The values stored into `index` by the editor, in order, each inside its own gesture.
std::vector<float> gestureValues(const std::vector<std::string>& lines, int index) {
    std::vector<float> values;
    const std::string begin = "gesture begin " + std::to_string(index);
    const std::string end = "gesture end " + std::to_string(index);
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        if (lines[i] != begin) continue;
        const auto stored = automation(lines[i + 1]);
        if (stored && stored->first == index && lines[i + 2] == end) values.push_back(stored->second);
    }
    return values;
}

class ZylhostEdit : public ::testing::Test {
protected:
    // Starts zylhost edit on `plugin` and waits until its editor is open.
    void open(std::vector<std::string> options = {}, const std::string& plugin = PANEL_FIXTURE) {
        options.insert(options.begin(), "edit");
        options.push_back(plugin);
        session = std::make_unique<ZylhostSession>(options);
        ASSERT_TRUE(session->started());
        const auto opened = session->awaitLine(kOpenLine);
        ASSERT_TRUE(opened) << session->errors();
        windowId = opened->substr(sizeof kOpenLine - 1, opened->find(',') - (sizeof kOpenLine - 1));
        const std::string report = commandOutput("xwininfo -id " + windowId);
        origin = {xwininfoField(report, "Absolute upper-left X:"),
                  xwininfoField(report, "Absolute upper-left Y:")};
        size = {xwininfoField(report, "Width:"), xwininfoField(report, "Height:")};
    }

    // The screen position of a point of the panel.
    std::string onScreen(int h, int v) const {
        return std::to_string(origin.first + h) + " " + std::to_string(origin.second + v);
    }

    // Closes the window as a user does and expects the clean end.
    void closeAndExpectCleanEnd() {
        askWindowToClose(windowId);
        EXPECT_EQ(session->finish(), 0) << session->errors();
        ASSERT_FALSE(session->lines.empty());
        EXPECT_EQ(session->lines.back(), "editor closed");
        EXPECT_EQ(session->errors(), "");
    }

    std::unique_ptr<ZylhostSession> session;
    std::string windowId;
    std::pair<int, int> origin, size;
};

TEST_F(ZylhostEdit, OpensAWindowOfTheEditorsSizeTitledWithTheProductAndClosesCleanly) {
    open();
    EXPECT_EQ(size, std::make_pair(kWidth, kHeight));
    const std::string names = commandOutput("xprop -id " + windowId + " WM_NAME _NET_WM_NAME");
    EXPECT_NE(names.find("WM_NAME(STRING) = \"Editor Fixture\""), std::string::npos) << names;
    EXPECT_NE(names.find("_NET_WM_NAME(UTF8_STRING) = \"Editor Fixture\""), std::string::npos) << names;
    // The editor's window is a child of ours.
    const std::string tree = commandOutput("xwininfo -children -id " + windowId);
    EXPECT_NE(tree.find("1 child:"), std::string::npos) << tree;
    // Before the window only the version request `main` makes was printed.
    ASSERT_EQ(session->lines.size(), 2u);
    EXPECT_EQ(session->lines[0],
              "call hostOpVersion (index 0, value 0, pointer null, option 0) before the record -> 2300");
    closeAndExpectCleanEnd();
}

TEST_F(ZylhostEdit, ADragPrintsGestureBeginRisingAutomationAndGestureEnd) {
    open();
    // Across the drag strip from column 40 to column 200, in eight steps.
    std::string moves = "mousemove " + onScreen(40, 50) + " mousedown 1";
    for (int h = 60; h <= 200; h += 20) moves += " sleep 0.05 mousemove " + onScreen(h, 50);
    xdotool(moves + " sleep 0.05 mouseup 1");
    ASSERT_TRUE(session->awaitLine("gesture end " + std::to_string(kDrag))) << session->errors();

    const auto& lines = session->lines;
    const auto begin = std::find(lines.begin(), lines.end(), "gesture begin 0");
    ASSERT_NE(begin, lines.end());
    std::vector<float> values;
    int idles = 0;
    for (auto line = begin + 1; line != lines.end() - 1; ++line) {
        if (*line == "idle") {
            ++idles;
            continue;
        }
        const auto stored = automation(*line);
        ASSERT_TRUE(stored && stored->first == kDrag) << *line;
        values.push_back(stored->second);
    }
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ(values.front(), float(40 - kDragStrip.left) / 256.0f);
    EXPECT_EQ(values.back(), float(200 - kDragStrip.left) / 256.0f);
    for (std::size_t i = 1; i < values.size(); ++i) EXPECT_GT(values[i], values[i - 1]) << i;
    // The editor lets the host idle while it holds the mouse.
    EXPECT_GE(idles, 1);

    // The window shows the bar where the drag left it.
    std::filesystem::create_directories(TEST_PICTURE_DIR);
    const auto shot = std::filesystem::path(TEST_PICTURE_DIR) / "edit-dragged.png";
    std::uint32_t inside = 0, outside = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        ASSERT_EQ(std::system(("import -window " + windowId + " " + shot.string()).c_str()), 0);
        const auto picture = readPng(shot.string());
        ASSERT_TRUE(picture);
        inside = picture->at(199, 50);
        outside = picture->at(200, 50);
        if (inside == kDragBarColour && outside == kTrackColour) break;
        usleep(50000);
    }
    EXPECT_EQ(inside, kDragBarColour) << "see " << shot;
    EXPECT_EQ(outside, kTrackColour) << "see " << shot;
    closeAndExpectCleanEnd();
}

TEST_F(ZylhostEdit, KeysReachTheEditorWithCharacterVirtualKeyAndModifiers) {
    open();
    const struct {
        const char* keys;
        int character, virtualKey, modifiers;
    } cases[] = {
        {"a", 'a', 0, 0},
        {"shift+a", 'A', 0, 1},
        {"ctrl+a", 'a', 0, 8},
        {"alt+b", 'b', 0, 2},
        {"1", '1', 0, 0},
        {"space", ' ', 7, 0},
        {"equal", '=', 57, 0},
        {"Return", 0, 4, 0},
        {"KP_Enter", 0, 19, 0},
        {"Escape", 0, 6, 0},
        {"BackSpace", 0, 1, 0},
        {"Tab", 0, 2, 0},
        {"Delete", 0, 22, 0},
        {"Home", 0, 10, 0},
        {"End", 0, 9, 0},
        {"Prior", 0, 15, 0},
        {"Next", 0, 16, 0},
        {"Insert", 0, 21, 0},
        {"Up", 0, 12, 0},
        {"shift+Down", 0, 14, 1},
        {"ctrl+shift+Left", 0, 11, 9},
        {"Right", 0, 13, 0},
        {"F5", 0, 44, 0},  // last, alone: its release ends the run
    };
    std::string keys;
    for (const auto& c : cases) keys += std::string(" ") + c.keys;
    xdotool("windowfocus --sync " + windowId + " key" + keys);
    const auto lastRelease = automation("automate 5 " + std::to_string(44.0f / kCodeScale));
    std::optional<std::string> line;
    while ((line = session->nextLine()) && automation(*line) != lastRelease) {
    }
    ASSERT_TRUE(line) << "the release of F5 did not come; " << session->errors();

    // Each press reports character, virtual key and modifiers, in that order.
    struct Pressed {
        int character, virtualKey, modifiers;
        bool operator==(const Pressed&) const = default;
    };
    std::vector<Pressed> pressed;
    const auto& lines = session->lines;
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        const auto c = automation(lines[i]), v = automation(lines[i + 1]), m = automation(lines[i + 2]);
        if (!c || c->first != kKeyCharacter) continue;
        ASSERT_TRUE(v && v->first == kKeyCode && m && m->first == kKeyModifiers) << lines[i];
        const Pressed p{int(c->second * kCodeScale), int(v->second * kCodeScale),
                        int(m->second * kCodeScale)};
        if (p.virtualKey < 54 || p.virtualKey > 56) pressed.push_back(p);  // not Shift, Control, Alt
    }
    ASSERT_EQ(pressed.size(), std::size(cases));
    for (std::size_t i = 0; i < pressed.size(); ++i) {
        const Pressed expected{cases[i].character, cases[i].virtualKey, cases[i].modifiers};
        EXPECT_EQ(pressed[i], expected) << cases[i].keys << ": character " << pressed[i].character
                                        << ", virtual key " << pressed[i].virtualKey
                                        << ", modifiers " << pressed[i].modifiers;
    }
    // The arrows stepped the strip that takes keys, finely with Shift.
    const float start = kDefaults[kSteps];
    const std::vector<float> expectedSteps = {start + kKeyStep, start + kKeyStep - kFineKeyStep,
                                              start + kKeyStep - 2 * kFineKeyStep,
                                              start + 2 * kKeyStep - 2 * kFineKeyStep};
    EXPECT_EQ(gestureValues(lines, kSteps), expectedSteps);
    // Key releases arrive too (the last one was F5's).
    EXPECT_NE(std::find(lines.begin(), lines.end(), "automate 5 0.046875"), lines.end());  // Up
    closeAndExpectCleanEnd();
}

TEST_F(ZylhostEdit, TheWheelOverTheWindowReachesTheEditorThroughTheWheelRequest) {
    open();
    // Sent to zylhost's window itself (not the editor's inside it), so only the host's
    // wheel request can bring it to the editor, which then finds the strip under the mouse.
    xdotool("mousemove " + onScreen(100, 140) + " click --window " + windowId + " 4 click --window " +
            windowId + " 5 click --window " + windowId + " 5");
    for (int turn = 0; turn < 3; ++turn)
        ASSERT_TRUE(session->awaitLine("gesture end " + std::to_string(kSteps))) << session->errors();
    const float start = kDefaults[kSteps];
    EXPECT_EQ(gestureValues(session->lines, kSteps),
              (std::vector<float>{start + kWheelStep, start, start - kWheelStep}));
    closeAndExpectCleanEnd();
}

// Another client destroys the window under zylhost.
void destroyWindow(const std::string& windowId) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XDestroyWindow(display, std::stoul(windowId, nullptr, 16));
    XCloseDisplay(display);
}

TEST_F(ZylhostEdit, EveryWayOfEndingClosesTheEditorAndShutsTheEffectDown) {
    const struct {
        const char* way;
        std::function<void(ZylhostSession&, const std::string&)> end;
    } cases[] = {
        {"the window closed", [](ZylhostSession&, const std::string& id) { askWindowToClose(id); }},
        {"the window destroyed", [](ZylhostSession&, const std::string& id) { destroyWindow(id); }},
        {"Ctrl-C", [](ZylhostSession& s, const std::string&) { s.signal(SIGINT); }},
        {"terminated", [](ZylhostSession& s, const std::string&) { s.signal(SIGTERM); }},
    };
    for (const auto& c : cases) {
        open();
        c.end(*session, windowId);
        EXPECT_EQ(session->finish(), 0) << c.way << ": " << session->errors();
        ASSERT_FALSE(session->lines.empty());
        EXPECT_EQ(session->lines.back(), "editor closed") << c.way;
        EXPECT_EQ(session->errors(), "") << c.way;
    }
}

TEST_F(ZylhostEdit, LosingTheConnectionToTheDisplayEndsWithAnErrorAfterTheEffectIsShutDown) {
    open();
    xdotool("windowkill " + windowId);  // the X server drops zylhost's connection
    EXPECT_EQ(session->finish(), 1);
    ASSERT_FALSE(session->lines.empty());
    EXPECT_EQ(session->lines.back(), "editor closed");
    EXPECT_EQ(session->errors(), "zylhost: lost the connection to the X display\n");
}

TEST_F(ZylhostEdit, AnEditorThatDoesNotOpenIsAnError) {
    ZylhostSession refusing({"edit", REFUSING_FIXTURE});
    ASSERT_TRUE(refusing.started());
    EXPECT_EQ(refusing.finish(), 1);
    EXPECT_EQ(refusing.errors(),
              std::string("zylhost: ") + REFUSING_FIXTURE + ": the plug-in did not open its editor\n");
    for (const std::string& line : refusing.lines) EXPECT_EQ(line.rfind("call ", 0), 0u) << line;
}

// A mono 16-bit WAV file of a quiet saw wave.
void writeWav(const std::string& path, int rate, int frames) {
    std::ofstream out(path, std::ios::binary);
    auto word = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(char(v >> (8 * i)));
    };
    out << "RIFF";
    word(36 + 2 * frames, 4);
    out << "WAVEfmt ";
    word(16, 4);
    word(1, 2);  // PCM
    word(1, 2);  // mono
    word(rate, 4);
    word(rate * 2, 4);
    word(2, 2);
    word(16, 2);
    out << "data";
    word(2 * frames, 4);
    for (int k = 0; k < frames; ++k) word(std::uint16_t(std::int16_t((k % 100) * 100 - 5000)), 2);
}

TEST_F(ZylhostEdit, WithAudioTheEffectRunsWhileTheEditorChangesItsParameters) {
    const std::string wav = ::testing::TempDir() + "/zylhost-edit-audio.wav";
    writeWav(wav, 8000, 1000);  // an eighth of a second, played over and over
    open({"--audio", wav, "--program", "0", "--set", "Drag=0.5"});
    xdotool("mousemove " + onScreen(100, 50) + " mousedown 1 sleep 0.1 mousemove " + onScreen(150, 50) +
            " sleep 0.1 mouseup 1");
    ASSERT_TRUE(session->awaitLine("gesture end 0")) << session->errors();
    askWindowToClose(windowId);
    EXPECT_EQ(session->finish(), 0) << session->errors();
    EXPECT_EQ(session->errors(), "");
    const auto& lines = session->lines;
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "editor closed");
    const std::string summary = lines[lines.size() - 2];
    const std::string prefix = "audio: ";
    ASSERT_EQ(summary.rfind(prefix, 0), 0u) << summary;
    EXPECT_GT(std::stoll(summary.substr(prefix.size())), 0) << summary;
    EXPECT_NE(summary.find(" frames of " + wav + " went through the effect"), std::string::npos) << summary;
    std::remove(wav.c_str());
}

}  // namespace
