// Drops and the file chooser in a real X server: a host program (x11_drop_host) with a
// frame taking drops, a drag source of our own (xdnd_source) speaking XDND version 5 from
// another process, a fake zenity on the PATH that notes its arguments and answers, and the
// toolkit's own file dialog driven with xdotool.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "x11_test_host.h"

// Passed to posix_spawn so that each drag source runs with the test's own environment, DISPLAY
// included.
extern char** environ;

namespace {

using namespace orbitone::testing;
namespace fs = std::filesystem;

// Runs the program with exactly these arguments; its output.
std::string run(const std::vector<std::string>& arguments) {
    // The child's standard output is duplicated onto the write end of this pipe, and the child's
    // copy of the read end is closed, so every line it prints reaches the parent.
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does no PATH search, so arguments[0] must be a usable path. If the spawn fails,
    // the text stays empty and no child is waited for.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its own write end, or read below never sees end of file and the loop
    // blocks after the child exits.
    close(out[1]);
    std::string text;
    if (spawned == 0) {
        char chunk[512];
        // Reads until the child closes its output, then reaps it, so each drag has finished before
        // its lines are checked.
        for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) text.append(chunk, std::size_t(n));
        waitpid(pid, nullptr, 0);
    }
    close(out[0]);
    return text;
}

// Each test gets a folder of its own, named by process id and test name, and at most one host,
// which a test starts itself with startHost.
class X11Drops : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) / ("x11-drops-" + std::to_string(getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an earlier run with the same process id and test name left behind.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (host) {
            // The host answers "quit" by leaving its loop, so a clean end is an exit status of 0.
            EXPECT_EQ(host->quit(), 0);
        }
        host.reset();
        fs::remove_all(dir);
    }
    // Starts the host with PATH as given (empty: unchanged), on a session bus that is not
    // there, so that a desktop portal of the machine's is never asked.
    void startHost(const std::string& path = "") {
        const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
        // PATH and the bus address are changed only while the host is spawned, so that it inherits
        // them. They are put back before xwininfo and xdotool run, so those run with the test's
        // own environment.
        if (!path.empty()) setenv("PATH", path.c_str(), 1);
        const bool hadBus = std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr;
        const std::string bus = hadBus ? std::getenv("DBUS_SESSION_BUS_ADDRESS") : "";
        // A socket in the test's folder that nothing creates, so any session bus connection the
        // host tries fails.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "no-bus").string()).c_str(), 1);
        host = std::make_unique<HostProcess>(X11_DROP_HOST);
        setenv("PATH", saved.c_str(), 1);
        if (hadBus)
            setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_TRUE(host->running());
        const auto window = host->awaitLine("window ");
        ASSERT_TRUE(window);
        // Drops the seven characters of "window ", leaving the id in the host's "0x..." form.
        windowId = window->substr(7);
        const std::string report = commandOutput("xwininfo -id " + windowId);
        // The frame's absolute screen position. at() adds it to frame coordinates: with an origin
        // of (100, 200), at(40, 50) gives "140,250".
        origin = {xwininfoField(report, "Absolute upper-left X:"), xwininfoField(report, "Absolute upper-left Y:")};
    }
    std::string at(int x, int y) const {
        return std::to_string(origin.first + x) + "," + std::to_string(origin.second + y);
    }
    // The drag source takes a mode, the data and one "x,y" screen point per motion; what it prints
    // is returned one line per element.
    std::vector<std::string> drag(const std::string& mode, const std::string& data, std::vector<std::string> points) {
        std::vector<std::string> arguments{XDND_SOURCE, mode, data};
        arguments.insert(arguments.end(), points.begin(), points.end());
        std::vector<std::string> lines;
        std::istringstream in(run(arguments));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    void expectAlive() {
        host->send("ping");
        // A "pong" proves that the host still reads its input after the case under test.
        EXPECT_EQ(host->awaitLine("pong"), "pong");
    }

    std::unique_ptr<HostProcess> host;
    std::string windowId;
    std::pair<int, int> origin;
    fs::path dir;
};

TEST_F(X11Drops, AFileListWithEscapesAndALinkReachesTheViewUnderThePointer) {
    startHost();
    std::ofstream(dir / "a b.wav") << 1;
    std::ofstream(dir / "\xC3\xBC\xE2\x82\xAC.wav") << 2;
    std::ofstream(dir / "target.wav") << 3;
    fs::create_symlink("target.wav", dir / "link.wav");
    const std::string d = dir.string();
    const std::string uris = "# a comment\r\nfile://" + d + "/a%20b.wav\r\nhttp://example.invalid/x.wav\r\n" +
                             "file://localhost" + d + "/%C3%BC%E2%82%AC.wav\r\nfile://" + d + "/link.wav\r\n";
    // Across "texts" onto "files".
    const auto source = drag("files", uris, {at(40, 50), at(100, 60), at(250, 100), at(260, 110)});
    // One target line, one status per point (four here), and the finished line.
    ASSERT_EQ(source.size(), 6u) << ::testing::PrintToString(source);
    EXPECT_EQ(source[0].rfind("target " + std::string(), 0), 0u);
    // The host answers each position with "accept, move", yet it finishes with a copy.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(source[std::size_t(i)], "status 1 XdndActionMove");
    EXPECT_EQ(source[5], "finished 1 XdndActionCopy");
    // The first two points lie left of x 176, in "texts", so "texts" is entered and left before
    // "files" gets the drop.
    EXPECT_EQ(host->awaitLine("enter "), "enter texts");
    EXPECT_EQ(host->awaitLine("leave "), "leave texts");
    EXPECT_EQ(host->awaitLine("enter "), "enter files");
    // Of the five lines, the comment and the http URI give nothing. The "%20" and "%C3%BC..."
    // escapes are decoded, the "localhost" form is taken as local, and link.wav arrives as
    // target.wav, so three items of type 0 arrive.
    EXPECT_EQ(host->awaitLine("drop "), "drop files 3 [0:" + d + "/a b.wav] [0:" + d + "/\xC3\xBC\xE2\x82\xAC.wav] [0:" +
                                            d + "/target.wav]");
    EXPECT_EQ(host->awaitLine("leave "), "leave files");
}

TEST_F(X11Drops, ATextArrivesInTheToolkitsEncoding) {
    startHost();
    const auto source = drag("text", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xE2\x98\x83", {at(30, 30), at(40, 40)});
    // Two points give two status lines between the target line and the finished line.
    ASSERT_EQ(source.size(), 4u) << ::testing::PrintToString(source);
    EXPECT_EQ(source[3], "finished 1 XdndActionCopy");
    // The text arrives as type 1 in single-byte form; the last character, which that encoding
    // lacks, becomes "?".
    EXPECT_EQ(host->awaitLine("drop "), "drop texts 1 [1:Gr\xFC\xDF" "e \x80 ?]");
}

TEST_F(X11Drops, ARefusedDropLeavesTheSourceToldSo) {
    startHost();
    // Points with y from 200 down lie in the bottom strip, whose view returns false from
    // onDropItems.
    const auto source = drag("text", "no", {at(100, 230), at(110, 240)});
    ASSERT_EQ(source.size(), 4u) << ::testing::PrintToString(source);
    EXPECT_EQ(source[1], "status 1 XdndActionMove");  // the move cursor, though nobody takes it
    // The refusal reaches the source only at the end: status lines still accept, but the finish
    // says 0 and no action.
    EXPECT_EQ(source[3], "finished 0 None");
    EXPECT_EQ(host->awaitLine("drop "), "drop refuses 1 [1:no]");
}

TEST_F(X11Drops, ASourceThatNeverAnswersTimesOutAndTheEditorGoesOn) {
    startHost();
    // The "silent" source never sends the data it offers. The host waits, gives up, and still
    // hands "files" a drop with no items.
    const auto source = drag("silent", "file:///never\r\n", {at(250, 50)});
    ASSERT_EQ(source.size(), 3u) << ::testing::PrintToString(source);
    EXPECT_EQ(host->awaitLine("drop "), "drop files 0");
    expectAlive();
}

TEST_F(X11Drops, ASourceThatGoesAwayMidDragEndsTheDrag) {
    startHost();
    const auto source = drag("die", "x", {at(30, 30), at(40, 40)});
    // The source exits after its first two lines, and the host must still close the drag with a
    // leave.
    ASSERT_EQ(source.size(), 2u) << ::testing::PrintToString(source);
    EXPECT_EQ(host->awaitLine("enter "), "enter texts");
    EXPECT_EQ(host->awaitLine("leave "), "leave texts");
    expectAlive();
    // A drag given up with a leave.
    const auto left = drag("leave", "x", {at(250, 30)});
    EXPECT_EQ(left.back(), "left");
    EXPECT_EQ(host->awaitLine("enter "), "enter files");
    EXPECT_EQ(host->awaitLine("leave "), "leave files");
    expectAlive();
}

// ---------------------------------------------------------------------------------
// The file chooser

// A zenity that notes its arguments, one a line, and answers as told.
void writeFakeZenity(const fs::path& folder, const std::string& answer, int exitCode) {
    const fs::path script = folder / "zenity";
    std::ofstream(folder / "answer") << answer << "\n";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (folder / "arguments").string() << "'\n"
                          << "cat '" << (folder / "answer").string() << "'\nexit " << exitCode << "\n";
    // Only the owner's execute bit is needed for the host's PATH lookup to run the script.
    fs::permissions(script, fs::perms::owner_all);
}

std::vector<std::string> linesOf(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(X11Drops, ZenityIsAskedWithTheTypesAndItsAnswerLandsInTheRecord) {
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    // With "--separator=//" this answer splits at the first "//": "...wav" ends one path and
    // "/tmp/it's.aiff" begins the next, so two paths come back.
    writeFakeZenity(bin, "/tmp/a b/\xC3\xBC \"q\".wav///tmp/it's.aiff", 0);
    startHost(bin.string() + ":" + std::getenv("PATH"));
    // Command 2 asks with "--multiple", 1 with "--save" and 3 with "--directory", as checked
    // below.
    host->send("choose 2 /home/me/samples");
    EXPECT_EQ(host->awaitLine("chosen "), "chosen 2");
    EXPECT_EQ(host->nextLine(), "path /tmp/a b/\xC3\xBC \"q\".wav");
    EXPECT_EQ(host->nextLine(), "path /tmp/it's.aiff");
    const auto arguments = linesOf(bin / "arguments");
    ASSERT_EQ(arguments.size(), 10u) << ::testing::PrintToString(arguments);
    EXPECT_EQ(arguments[0], "--file-selection");
    EXPECT_EQ(arguments[1], "--title=Pick samples");
    EXPECT_EQ(arguments[2], "--multiple");
    EXPECT_EQ(arguments[3], "--separator=//");
    // The start folder is passed with a trailing slash.
    EXPECT_EQ(arguments[4], "--filename=/home/me/samples/");
    EXPECT_EQ(arguments[5], "--file-filter=Wave (.wav) | *.[wW][aA][vV]");
    EXPECT_EQ(arguments[6], "--file-filter=Aiff (.aif) | *.[aA][iI][fF] *.[aA][iI][fF][fF]");
    EXPECT_EQ(arguments[7], "--file-filter=All Types: (*.wav;*.aif;*.aiff) | *.[wW][aA][vV] *.[aA][iI][fF] "
                            "*.[aA][iI][fF][fF]");
    EXPECT_EQ(arguments[8], "--file-filter=Any Type (*.*) | *");
    EXPECT_EQ(arguments[9].rfind("--attach=", 0), 0u);

    // Saving a name without an extension gets the first type's; a cancel is no answer and
    // shows no other dialog.
    writeFakeZenity(bin, "/tmp/mix", 0);
    host->send("choose 1 /tmp");
    EXPECT_EQ(host->awaitLine("chosen "), "chosen 1");
    EXPECT_EQ(host->nextLine(), "path /tmp/mix.wav");
    EXPECT_EQ(linesOf(bin / "arguments")[2], "--save");
    // An empty answer with exit status 1 counts as a cancel, so "chosen 0" is printed and no
    // "path" line follows.
    writeFakeZenity(bin, "", 1);
    host->send("choose 3 /tmp");
    EXPECT_EQ(host->awaitLine("chosen "), "chosen 0");
    EXPECT_EQ(linesOf(bin / "arguments")[2], "--directory");
}

TEST_F(X11Drops, WithoutADesktopChooserTheToolkitsOwnDialogChoosesAFileAndAFolder) {
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "sub" / "a.wav") << 1;
    std::ofstream(dir / "sub" / "b.txt") << 2;
    // With no zenity on the PATH and no bus, neither outside chooser can run, so the toolkit's own
    // dialog opens.
    startHost("/nonexistent");
    // Folders: "..", "sub"; then the files: "a.wav". Rows are 16 pixels from 33.
    const auto clickThrough = [](const std::vector<std::pair<int, int>>& clicks) {
        // Waits for a window whose title begins with "Pick samples". "%1" is the window that
        // search found, and the coordinates are relative to it.
        std::string script = "xdotool search --sync --name '^Pick samples' sleep 0.5";
        for (const auto& [x, y] : clicks)
            script += " mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y) + " click 1 sleep 0.3";
        return script;
    };
    host->send("choose 0 " + dir.string());
    // The y values 41 and 57 are the middles of the first and second rows: 33 + 8 and 33 + 16 + 8.
    ASSERT_EQ(std::system(clickThrough({{40, 57}, {240, 41}, {355, 353}}).c_str()), 0);
    EXPECT_EQ(host->awaitLine("chosen "), "chosen 1");
    EXPECT_EQ(host->nextLine(), "path " + (dir / "sub" / "a.wav").string());

    host->send("choose 3 " + dir.string());
    ASSERT_EQ(std::system(clickThrough({{40, 57}, {355, 353}}).c_str()), 0);
    EXPECT_EQ(host->awaitLine("chosen "), "chosen 1");
    EXPECT_EQ(host->nextLine(), "path " + (dir / "sub").string());
    // The dialog's window is gone.
    EXPECT_EQ(commandOutput("xdotool search --name '^Pick samples'"), "");
    expectAlive();
}

}  // namespace
