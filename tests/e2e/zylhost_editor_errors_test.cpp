// zylhost edit and snapshot where they must refuse before any window is made: usage
// errors, a plug-in without an editor, no display for edit, a picture that cannot be
// written. None of them needs an X server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "run_process.h"
#include "zylhost_session.h"

namespace {

using orbitone::testing::contains;
using orbitone::testing::ProcessResult;
using orbitone::testing::zylhost;
using orbitone::testing::ZylhostSession;

// One line on stderr that starts with "zylhost: " and says `part`.
void expectOneLineError(const std::string& err, const std::string& part) {
    // The rfind with position 0 tests for a prefix, and the newline count of exactly one requires
    // a single terminated line, so an empty stderr or a two-line message both fail.
    EXPECT_EQ(err.rfind("zylhost: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(contains(err, part)) << err;
}

// A private directory for one test, removed with what is in it.
struct Scratch {
    Scratch() {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array
        // rather than a string literal.
        char pattern[] = "/tmp/zylhost-editor-testXXXXXX";
        directory = mkdtemp(pattern);
    }
    // remove_all deletes the directory together with everything a failed case may have written
    // into it.
    ~Scratch() { std::filesystem::remove_all(directory); }
    // Only bare file names are collected, enough for the "left behind" checks and their failure
    // messages.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory))
            names.push_back(entry.path().filename().string());
        return names;
    }
    std::string directory;
};

// Each command's --help must succeed with empty stderr and name every listed option, output line
// and topic; the top-level help must list both commands indented by two spaces.
TEST(ZylhostEditorCommands, HelpDescribesEachCommandTruthfully) {
    const struct {
        const char* command;
        std::vector<std::string> mentions;
    } cases[] = {
        {"edit", {"usage: zylhost edit [OPTIONS] PLUGIN.so", "--program", "--set", "--audio",
                  "automate INDEX VALUE", "gesture begin INDEX", "gesture end INDEX", "idle",
                  "editor open: window 0xID", "editor closed", "Exit status"}},
        {"snapshot", {"usage: zylhost snapshot [OPTIONS] PLUGIN.so OUT.png", "--program", "--set",
                      "Xvfb", "DISPLAY", "Exit status"}},
    };
    for (const auto& c : cases) {
        const ProcessResult result = zylhost({c.command, "--help"});
        EXPECT_EQ(result.exitCode, 0) << c.command;
        EXPECT_EQ(result.err, "") << c.command;
        for (const std::string& mention : c.mentions)
            EXPECT_TRUE(contains(result.out, mention)) << c.command << " --help lacks " << mention;
    }
    const ProcessResult overview = zylhost({"--help"});
    EXPECT_TRUE(contains(overview.out, "  edit ")) << overview.out;
    EXPECT_TRUE(contains(overview.out, "  snapshot ")) << overview.out;
}

// Every case must end with exit status 2, which keeps usage errors apart from the status 1 that
// the later tests expect for failures at run time.
TEST(ZylhostEditorCommands, ABadCommandLineIsAUsageError) {
    const std::string plugin = PANEL_FIXTURE;
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"edit"}, "give exactly one PLUGIN.so"},
        {{"edit", plugin, plugin}, "give exactly one PLUGIN.so"},
        {{"edit", "--bogus", plugin}, "unknown option '--bogus'"},
        {{"edit", plugin, "--audio"}, "--audio needs a value"},
        {{"edit", plugin, "--program"}, "--program needs a value"},
        {{"edit", "--set", "Nope=0.5", plugin}, "unknown parameter 'Nope'"},
        {{"edit", "--set", "Drag=2", plugin}, "between 0 and 1"},
        {{"edit", "--set", "Drag", plugin}, "write NAME=VALUE"},
        {{"edit", "--program", "7", plugin}, "unknown program '7'"},
        {{"snapshot", plugin}, "give PLUGIN.so OUT.png"},
        {{"snapshot", plugin, "a.png", "b.png"}, "give PLUGIN.so OUT.png"},
        {{"snapshot", "-x", plugin, "a.png"}, "unknown option '-x'"},
        {{"snapshot", plugin, "a.png", "--set"}, "--set needs a value"},
        {{"snapshot", plugin, plugin}, "is the plug-in file"},
    };
    for (const auto& c : cases) {
        // Without a display: a usage error must come before anything needs one.
        ZylhostSession session(c.arguments, {{"DISPLAY", std::nullopt}});
        ASSERT_TRUE(session.started());
        // arguments.back() labels the case; for {"edit"} that is just "edit".
        EXPECT_EQ(session.finish(), 2) << c.arguments.back();
        // Stdout may hold lines only if every one is a "call " host-callback line, so a case may
        // get as far as loading the plug-in but must never print editor or automation output.
        EXPECT_TRUE(session.lines.empty() ||
                    std::all_of(session.lines.begin(), session.lines.end(),
                                [](const std::string& line) { return line.rfind("call ", 0) == 0; }))
            << c.arguments.back();
        expectOneLineError(session.errors(), c.says);
    }
}

// The same refusal is expected from edit and snapshot, with DISPLAY unset, so it must come before
// any display is opened.
TEST(ZylhostEditorCommands, APlugInWithoutAnEditorIsRefusedBeforeAnyDisplayIsNeeded) {
    Scratch scratch;
    const std::string out = scratch.directory + "/panel.png";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"edit", NO_EDITOR_FIXTURE},
          std::vector<std::string>{"snapshot", NO_EDITOR_FIXTURE, out}}) {
        ZylhostSession session(arguments, {{"DISPLAY", std::nullopt}});
        ASSERT_TRUE(session.started());
        EXPECT_EQ(session.finish(), 1) << arguments[0];
        expectOneLineError(session.errors(), "the plug-in has no editor");
    }
    // The streamed message is built only when the expectation fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(scratch.entries().empty()) << "left behind: " << scratch.entries().front();
}

// The plug-in is valid here, so the only failure left is the missing display, giving exit status 1
// rather than the usage status 2.
TEST(ZylhostEditorCommands, EditWithoutADisplaySaysSo) {
    ZylhostSession session({"edit", PANEL_FIXTURE}, {{"DISPLAY", std::nullopt}});
    ASSERT_TRUE(session.started());
    EXPECT_EQ(session.finish(), 1);
    expectOneLineError(session.errors(), "no X display: DISPLAY is not set");
    // The effect was made and shut down again: only the version request, no window.
    for (const std::string& line : session.lines) EXPECT_EQ(line.rfind("call ", 0), 0u) << line;
}

// DISPLAY stays set, and an empty stdout shows the audio file was checked before the plug-in was
// loaded, since loading would print at least one "call " line.
TEST(ZylhostEditorCommands, EditWithAnUnreadableAudioFileSaysSoBeforeLoading) {
    ZylhostSession session({"edit", "--audio", "/nonexistent/in.wav", PANEL_FIXTURE});
    ASSERT_TRUE(session.started());
    EXPECT_EQ(session.finish(), 1);
    expectOneLineError(session.errors(), "/nonexistent/in.wav");
    EXPECT_TRUE(session.lines.empty());
}

// One output path has a missing parent directory, and the other is the scratch directory itself,
// so it names an existing directory.
TEST(ZylhostEditorCommands, ASnapshotThatCannotBeWrittenFailsFirst) {
    Scratch scratch;
    const struct {
        std::string out;
        const char* says;
    } cases[] = {
        {scratch.directory + "/missing/panel.png", "cannot be written"},
        {scratch.directory, "is a directory"},
    };
    for (const auto& c : cases) {
        ZylhostSession session({"snapshot", PANEL_FIXTURE, c.out}, {{"DISPLAY", std::nullopt}});
        ASSERT_TRUE(session.started());
        EXPECT_EQ(session.finish(), 1) << c.out;
        expectOneLineError(session.errors(), c.says);
        // Both cases must fail before the plug-in is loaded, so stdout stays empty and nothing is
        // created inside the scratch directory.
        EXPECT_TRUE(session.lines.empty()) << c.out;  // nothing was loaded
    }
    EXPECT_TRUE(scratch.entries().empty()) << "left behind: " << scratch.entries().front();
}

}  // namespace
