// The file chooser on the headless screen: the selector record's fields as results, the
// type lists, the host's selector when the host offers both capabilities, the desktop
// chooser's scripted answers with the folder caption, and the toolkit's own dialog driven
// by scripted clicks and keys.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "file_chooser.h"
#include "file_dialog.h"
#include "view_fixture.h"

namespace {

using namespace orbitone;
using namespace orbitone::testing;
namespace pf = orbitone::platform;
namespace hl = orbitone::platform::headless;
namespace fs = std::filesystem;

// A host answering capabilities by name and noting every call; its file selector writes
// the answer it is given into the record.
class SelectorHost {
public:
    // The callback is a plain function with no user data, so it reaches the host through the
    // static `active`; construction points it at this host and destruction clears it, which leaves
    // room for one SelectorHost at a time.
    SelectorHost() { active = this; }
    ~SelectorHost() { active = nullptr; }
    zyl::HostProc proc() const { return &SelectorHost::callback; }

    // Looked up with operator[], so a name never listed is inserted as false and the capability
    // call answers 0.
    std::map<std::string, bool> capabilities;
    // What the open-selector call returns; setting it false makes the host refuse, and the chooser
    // then answers 0.
    bool selectorAnswers = true;
    // Each call in arrival order as "capability <name>", "open" or "close"; tests compare the
    // whole sequence.
    std::vector<std::string> calls;
    // The pointer passed with each open and close call, kept so a test can check it is the
    // caller's own record.
    std::vector<void*> selectors;

private:
    // Only the opcode and the pointer are read; any opcode other than the three below answers 0.
    static std::intptr_t callback(zyl::EffectRecord*, std::int32_t opcode, std::int32_t, std::intptr_t, void* pointer,
                                  float) {
        SelectorHost* host = active;
        switch (opcode) {
            case zyl::hostOpCapability: {
                // For a capability query the pointer is a zero-ended name such as
                // "openFileSelector".
                const std::string name = static_cast<const char*>(pointer);
                host->calls.push_back("capability " + name);
                return host->capabilities[name] ? 1 : 0;
            }
            case zyl::hostOpOpenFileSelector: {
                host->calls.push_back("open");
                host->selectors.push_back(pointer);
                auto* record = static_cast<zyl::FileSelectorRecord*>(pointer);
                // The host's answer is a count written into the caller's record; with both
                // capabilities the test expects runChooser to return this 2.
                record->returnPathCount = 2;
                return host->selectorAnswers ? 1 : 0;
            }
            // Closing always succeeds and is noted like opening, so the end of a chooser shows up
            // in `calls`.
            case zyl::hostOpCloseFileSelector:
                host->calls.push_back("close");
                host->selectors.push_back(pointer);
                return 1;
            default: return 0;
        }
    }
    static inline SelectorHost* active = nullptr;
};

// The record is value-initialised and each copy stops one byte short of the field, so a too-long
// text is cut yet still ends in a zero.
zyl::FileTypeRecord fileType(const char* name, const char* extension, const char* extension2 = "") {
    zyl::FileTypeRecord type{};
    std::strncpy(type.typeName, name, sizeof type.typeName - 1);
    std::strncpy(type.extension, extension, sizeof type.extension - 1);
    std::strncpy(type.extension2, extension2, sizeof type.extension2 - 1);
    return type;
}

// Each test gets a headless screen, a host, an effect built on that host and a zeroed record that
// asks to open one file.
class Chooser : public HeadlessScreen {
protected:
    void SetUp() override {
        HeadlessScreen::SetUp();
        record.command = zyl::chooseOpenFile;
    }
    // The dialogs the desktop chooser showed.
    static std::vector<hl::ShownFileDialog> shown() { return hl::shownFileDialogs(); }
    // Each filter becomes "label | patterns" with patterns joined by ";", e.g. "Aiff (.aif)" with
    // *.aif and *.aiff gives "Aiff (.aif) | *.aif;*.aiff".
    static std::vector<std::string> labels(const std::vector<pf::FileTypeFilter>& filters) {
        std::vector<std::string> out;
        for (const auto& f : filters) {
            std::string patterns;
            for (const auto& p : f.patterns) patterns += (patterns.empty() ? "" : ";") + p;
            out.push_back(f.label + " | " + patterns);
        }
        return out;
    }
    // The list is kept in `types` so record.fileTypes points at storage that outlives the call; a
    // later call replaces it and points the record anew.
    void withTypes(std::vector<zyl::FileTypeRecord> list) {
        types = std::move(list);
        record.fileTypes = types.data();
        record.fileTypeCount = std::int32_t(types.size());
    }

    // Members are built in declaration order, so the host exists before the effect takes its proc.
    SelectorHost host;
    EffectBaseEx effect{host.proc(), 1, 1};
    zyl::FileSelectorRecord record{};
    std::vector<zyl::FileTypeRecord> types;
};

// ---------------------------------------------------------------------------------
// Type lists

TEST_F(Chooser, WaveAndAiffGiveTheirEntriesAllTypesAndAnyType) {
    // Opening adds a gathered "All Types" and "Any Type"; saving lists each type with its first
    // extension only and nothing else.
    withTypes({fileType("Wave", "wav"), fileType("Aiff", "aif", "aiff")});
    EXPECT_EQ(labels(CFileChooser::openFilters(record)),
              (std::vector<std::string>{"Wave (.wav) | *.wav", "Aiff (.aif) | *.aif;*.aiff",
                                        "All Types: (*.wav;*.aif;*.aiff) | *.wav;*.aif;*.aiff",
                                        "Any Type (*.*) | *.*"}));
    EXPECT_EQ(labels(CFileChooser::saveFilters(record)),
              (std::vector<std::string>{"Wave (.wav) | *.wav", "Aiff (.aif) | *.aif"}));
}

TEST_F(Chooser, TypeListsOfEdgeCases) {
    struct Case {
        std::vector<zyl::FileTypeRecord> types;
        std::vector<std::string> open;
    } cases[] = {
        // Equal extensions: no "All Types".
        {{fileType("Wave", "wav", "wav")}, {"Wave (.wav) | *.wav", "Any Type (*.*) | *.*"}},
        // No types at all.
        {{}, {"Any Type (*.*) | *.*"}},
        // Extensions met again are gathered once.
        {{fileType("A", "wav", "aif"), fileType("B", "aif", "wav")},
         {"A (.wav) | *.wav;*.aif", "B (.aif) | *.aif;*.wav", "All Types: (*.wav;*.aif) | *.wav;*.aif",
          "Any Type (*.*) | *.*"}},
    };
    // The same fixture record is reused; withTypes rewrites both its array and its count for each
    // case.
    for (Case& c : cases) {
        withTypes(c.types);
        EXPECT_EQ(labels(CFileChooser::openFilters(record)), c.open);
    }
    // Fields that fill their whole size without a zero are read to their end, no further.
    zyl::FileTypeRecord full = fileType("", "");
    // The name field is filled to its end with no zero; the expected label below shows it is 136
    // bytes long.
    std::memset(full.typeName, 'n', sizeof full.typeName);
    std::memcpy(full.extension, "abcdefgh", 8);
    std::memcpy(full.extension2, "abcdefgh", 8);
    // Both extensions equal, so the open list is that one type plus "Any Type": 2 entries.
    withTypes({full});
    const auto filters = CFileChooser::openFilters(record);
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].label, std::string(136, 'n') + " (.abcdefgh)");
    // A negative count or a missing array is no types.
    record.fileTypeCount = -3;
    EXPECT_EQ(CFileChooser::openFilters(record).size(), 1u);
    record.fileTypeCount = 2;
    record.fileTypes = nullptr;
    EXPECT_EQ(CFileChooser::saveFilters(record).size(), 0u);
}

// Expected captions: the title (or the current caption when the title is empty) plus " -
// [folder]", replacing a folder part already there.
TEST_F(Chooser, TheFolderCaption) {
    struct Case {
        const char* title;
        const char* current;
        std::string folder;
        std::string caption;
    } cases[] = {
        {"Load a sample", "Open", "/home/me", "Load a sample - [/home/me]"},
        {"", "Open", "/home/me", "Open - [/home/me]"},
        {"", "Open - [/home/me]", "/tmp", "Open - [/tmp]"},  // what the last folder added goes
        {"", "-odd", "/x", " - [/x]"},                      // a caption starting with "-"
        {"T", "", std::string(400, 'f'), "T - [" + std::string(322 - 5 - 1, 'f') + "]"},
    };
    // In the last case a 400-byte folder is cut to 316 bytes so the caption is 5 + 316 + 1 = 322
    // characters.
    for (const Case& c : cases) EXPECT_EQ(CFileChooser::folderCaption(c.title, c.current, c.folder), c.caption);
}

// ---------------------------------------------------------------------------------
// The desktop chooser's answers in the record

TEST_F(Chooser, OpeningAFileAllocatesTheResultAndTheEndFreesIt) {
    // Two types give four filters: Wave, Aiff, All Types and Any Type.
    withTypes({fileType("Wave", "wav"), fileType("Aiff", "aif", "aiff")});
    std::strcpy(record.title, "Load a sample");
    char start[] = "/home/me/samples";
    record.initialDirectory = start;
    // A scripted answer: the folders the dialog passes through, the result and the chosen paths;
    // each runChooser takes the next one queued.
    hl::scriptFileDialog({{"/home/me/samples", "/home/me/samples/dr\xC3\xBCms"},
                          pf::FileDialogResult::Chosen,
                          {"/home/me/samples/dr\xC3\xBCms/kick \"hard\".wav"}});
    {
        CFileChooser chooser(&effect);
        EXPECT_EQ(chooser.runChooser(&record), 1);
        ASSERT_NE(record.returnPath, nullptr);
        EXPECT_STREQ(record.returnPath, "/home/me/samples/dr\xC3\xBCms/kick \"hard\".wav");
        // The size counts the closing zero.
        EXPECT_EQ(record.returnPathSize, std::int32_t(std::strlen(record.returnPath) + 1));
        EXPECT_EQ(record.chooserAllocated, 1);
        EXPECT_EQ(record.returnPathCount, 1);
    }
    // Ending the chooser frees what it allocated and clears the pointer and size in the record.
    EXPECT_EQ(record.returnPath, nullptr);
    EXPECT_EQ(record.returnPathSize, 0);
    const auto dialogs = shown();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, pf::FileDialogKind::Open);
    EXPECT_EQ(dialogs[0].title, "Load a sample");
    EXPECT_EQ(dialogs[0].initialDirectory, "/home/me/samples");
    EXPECT_EQ(labels(dialogs[0].filters).size(), 4u);
    EXPECT_EQ(dialogs[0].defaultExtension, "");
    EXPECT_FALSE(dialogs[0].owned);
    // One caption per folder passed through, in the order visited.
    EXPECT_EQ(dialogs[0].captions, (std::vector<std::string>{"Load a sample - [/home/me/samples]",
                                                             "Load a sample - [/home/me/samples/dr\xC3\xBCms]"}));
    // The host was asked for its selector and had none.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"capability openFileSelector"}));
}

TEST_F(Chooser, ThreeFilesInOneFolderGiveThreeResults) {
    // Several files come back in returnPaths, one string each, and returnPath stays null.
    record.command = zyl::chooseOpenFiles;
    hl::scriptFileDialog({{}, pf::FileDialogResult::Chosen, {"/s/one.wav", "/s/two two.wav", "/s/\xC3\xA9.wav"}});
    CFileChooser chooser(&effect);
    EXPECT_EQ(chooser.runChooser(&record), 3);
    ASSERT_NE(record.returnPaths, nullptr);
    EXPECT_STREQ(record.returnPaths[0], "/s/one.wav");
    EXPECT_STREQ(record.returnPaths[1], "/s/two two.wav");
    EXPECT_STREQ(record.returnPaths[2], "/s/\xC3\xA9.wav");
    EXPECT_EQ(record.returnPathCount, 3);
    EXPECT_EQ(record.returnPath, nullptr);
    EXPECT_EQ(shown().back().kind, pf::FileDialogKind::OpenMultiple);
}

// With a caller buffer the chooser writes into it and marks nothing as its own; a later cancel
// empties the buffer and the count.
TEST_F(Chooser, AFolderIsChosenWithSelectAndCancelAnswersNothing) {
    record.command = zyl::chooseDirectory;
    char buffer[1024] = "old";
    record.returnPath = buffer;
    hl::scriptFileDialog({{"/a", "/a/b"}, pf::FileDialogResult::Chosen, {"/a/b"}});
    hl::scriptFileDialog({{"/a"}, pf::FileDialogResult::Cancelled, {}});
    CFileChooser chooser(&effect);
    EXPECT_EQ(chooser.runChooser(&record), 1);
    EXPECT_STREQ(buffer, "/a/b");
    EXPECT_EQ(record.chooserAllocated, 0);
    EXPECT_EQ(chooser.runChooser(&record), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(record.returnPathCount, 0);
    const auto dialogs = shown();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].kind, pf::FileDialogKind::Directory);
    EXPECT_TRUE(dialogs[0].filters.empty());
    // With an empty title the caption starts with "Select Folder".
    EXPECT_EQ(dialogs[0].captions.back(), "Select Folder - [/a/b]");
}

// The default extension is the first type's first extension, here "aif".
TEST_F(Chooser, SavingOffersTheTypesAndTheFirstExtension) {
    record.command = zyl::chooseSaveFile;
    withTypes({fileType("Aiff", "aif", "aiff"), fileType("Wave", "wav")});
    char buffer[1024];
    record.returnPath = buffer;
    hl::scriptFileDialog({{}, pf::FileDialogResult::Chosen, {"/out/mix.aif"}});
    // A path the caller's buffer cannot hold is no answer (not a cut one).
    hl::scriptFileDialog({{}, pf::FileDialogResult::Chosen, {"/" + std::string(1023, 'x')}});
    CFileChooser chooser(&effect);
    EXPECT_EQ(chooser.runChooser(&record), 1);
    EXPECT_STREQ(buffer, "/out/mix.aif");
    EXPECT_EQ(chooser.runChooser(&record), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(record.returnPathCount, 0);
    const auto dialogs = shown();
    EXPECT_EQ(dialogs[0].kind, pf::FileDialogKind::Save);
    EXPECT_EQ(dialogs[0].defaultExtension, "aif");
    EXPECT_EQ(labels(dialogs[0].filters), (std::vector<std::string>{"Aiff (.aif) | *.aif", "Wave (.wav) | *.wav"}));
}

// Commands -1, 4 and 77 show no dialog, yet the buffer is emptied and the count zeroed; a null
// record answers 0.
TEST_F(Chooser, ACommandOutsideTheFourDoesNothingButClearTheResult) {
    char buffer[1024] = "left over";
    record.returnPath = buffer;
    record.returnPathCount = 9;
    for (std::int32_t command : {-1, 4, 77}) {
        record.command = command;
        hl::scriptFileDialog({{}, pf::FileDialogResult::Chosen, {"/never"}});
        CFileChooser chooser(&effect);
        EXPECT_EQ(chooser.runChooser(&record), 0);
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(record.returnPathCount, 0);
    }
    EXPECT_TRUE(shown().empty());
    CFileChooser chooser(&effect);
    EXPECT_EQ(chooser.runChooser(nullptr), 0);
}

// A second run frees the first run's allocation before placing its own.
TEST_F(Chooser, RunningAgainGivesBackWhatTheLastRunAllocated) {
    record.command = zyl::chooseOpenFiles;
    hl::scriptFileDialog({{}, pf::FileDialogResult::Chosen, {"/a", "/b"}});
    hl::scriptFileDialog({{}, pf::FileDialogResult::Chosen, {"/c"}});
    CFileChooser chooser(&effect);
    EXPECT_EQ(chooser.runChooser(&record), 2);
    EXPECT_EQ(chooser.runChooser(&record), 1);
    EXPECT_STREQ(record.returnPaths[0], "/c");
    // A single result after a longer one gets a buffer of its own size.
    zyl::FileSelectorRecord single{};
    single.command = zyl::chooseOpenFile;
    hl::scriptFileDialog({{}, pf::FileDialogResult::Chosen, {"/a/long/path/name.wav"}});
    hl::scriptFileDialog({{}, pf::FileDialogResult::Chosen, {"/a/much/longer/path/than/before.wav"}});
    EXPECT_EQ(chooser.runChooser(&single), 1);
    // The chooser holds one record's results at a time: running it for another record frees the
    // first record's paths and clears them.
    EXPECT_EQ(record.returnPaths, nullptr);  // the earlier record's results are gone
    EXPECT_EQ(chooser.runChooser(&single), 1);
    EXPECT_STREQ(single.returnPath, "/a/much/longer/path/than/before.wav");
    // "/a/much/longer/path/than/before.wav" is 35 characters, plus the zero gives 36, not the
    // earlier buffer's size.
    EXPECT_EQ(single.returnPathSize, 36);
}

// ---------------------------------------------------------------------------------
// The host's selector

TEST_F(Chooser, AHostWithBothCapabilitiesChoosesAndIsAskedToCloseAtTheEnd) {
    // With both capabilities each run asks both, then opens the host's selector; the chooser's end
    // asks closeFileSelector again and closes.
    host.capabilities = {{"openFileSelector", true}, {"closeFileSelector", true}};
    {
        CFileChooser chooser(&effect);
        EXPECT_EQ(chooser.runChooser(&record), 2);
        host.selectorAnswers = false;
        // The host refusing gives 0, and no desktop dialog is shown in its place.
        EXPECT_EQ(chooser.runChooser(&record), 0);
    }
    EXPECT_EQ(host.calls, (std::vector<std::string>{"capability openFileSelector", "capability closeFileSelector", "open",
                                                    "capability openFileSelector", "capability closeFileSelector", "open",
                                                    "capability closeFileSelector", "close"}));
    for (void* selector : host.selectors) EXPECT_EQ(selector, &record);
    EXPECT_TRUE(shown().empty());
}

TEST_F(Chooser, AHostWithOnlyOneOfTheCapabilitiesGetsNoSelectorCall) {
    // Each capability alone is asked about but leads to neither open nor close; the desktop
    // chooser answers instead.
    for (const char* only : {"openFileSelector", "closeFileSelector"}) {
        host.calls.clear();
        host.capabilities = {{only, true}};
        hl::scriptFileDialog({{}, pf::FileDialogResult::Chosen, {"/mine.wav"}});
        {
            CFileChooser chooser(&effect);
            EXPECT_EQ(chooser.runChooser(&record), 1);
            EXPECT_STREQ(record.returnPath, "/mine.wav");
        }
        // Nothing of the host's was used: the chooser frees its own result.
        EXPECT_EQ(record.returnPath, nullptr);
        for (const std::string& call : host.calls) EXPECT_EQ(call.rfind("capability", 0), 0u) << call;
    }
    // Without an effect there is no host to ask.
    hl::scriptFileDialog({{}, pf::FileDialogResult::Chosen, {"/x"}});
    // A chooser without an effect goes straight to the desktop chooser.
    CFileChooser alone(nullptr);
    EXPECT_EQ(alone.runChooser(&record), 1);
}

// ---------------------------------------------------------------------------------
// The toolkit's own dialog, when the desktop has no chooser

class OwnDialog : public Chooser {
protected:
    // A fresh tree per process: "sub" with "deeper", "zeta", four files in sub (one hidden) and
    // "top.wav"; removing it first clears what an earlier run left.
    void SetUp() override {
        Chooser::SetUp();
        folder = fs::path(::testing::TempDir()) / ("own-dialog-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "sub" / "deeper");
        fs::create_directories(folder / "zeta");
        for (const char* name : {"sub/a.wav", "sub/B.WAV", "sub/c.txt", "sub/.hidden.wav", "top.wav"})
            std::ofstream(folder / name) << name;
        // Kept as a member so initialDirectory points at a buffer that lives for the whole test.
        start = folder.string();
        record.initialDirectory = start.data();
    }
    void TearDown() override {
        fs::remove_all(folder);
        Chooser::TearDown();
    }
    // The screen point of a point of the dialog's client area.
    static pf::PixelPoint at(std::int32_t x, std::int32_t y) {
        // Client coordinates become screen ones by adding kFileDialogPosition and fixed offsets of
        // 3 across and 21 down.
        return {kFileDialogPosition.x + 3 + x, kFileDialogPosition.y + 3 + 18 + y};
    }
    static pf::PixelPoint row(const Rect& list, std::int32_t index) {
        // A point 20 to the right of the list's left edge, in the middle of the given row below a
        // 1-pixel top; row 1 sits at top + 1 + 1.5 row heights.
        return at(list.left + 20, list.top + 1 + index * kFileDialogRowHeight + kFileDialogRowHeight / 2);
    }
    static pf::PixelPoint middle(const Rect& r) { return at((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

    fs::path folder;
    std::string start;
};

// Row 1 of the folders is "sub"; in sub the Wave files list upper case first, so row 1 is "a.wav",
// while the hidden file and "c.txt" are left out.
TEST_F(OwnDialog, OpensAFolderAndChoosesAFileOfTheType) {
    withTypes({fileType("Wave", "wav")});
    // Folders: "..", "sub", "zeta"; in sub the Wave files, any case: "B.WAV", "a.wav".
    hl::script()
        .after(10).click(row(kFileDialogFolderList, 1))
        .after(10).click(row(kFileDialogFileList, 1))
        .after(10).click(middle(kFileDialogOkButton));
    std::vector<std::string> captions;
    CFileChooser chooser(&effect);
    EXPECT_EQ(chooser.runChooser(&record), 1);
    EXPECT_EQ(std::string(record.returnPath), (folder / "sub" / "a.wav").string());
    EXPECT_EQ(hl::pendingInput(), 0u);
    // The dialog's window class stays registered while its window is gone, so nothing answers at
    // the OK button's point.
    EXPECT_EQ(pf::windowClassCounts().registered, 1u);  // the dialog's class; no window is left
    EXPECT_EQ(hl::windowAt(middle(kFileDialogOkButton)), nullptr);
}

// The type button moves on to "Any Type"; rows 2, 0 and 1 pick "c.txt", "B.WAV" and "a.wav", and a
// second click on row 1 drops "a.wav" again.
TEST_F(OwnDialog, ChoosesSeveralFilesAndStepsThroughTheTypes) {
    record.command = zyl::chooseOpenFiles;
    withTypes({fileType("Wave", "wav")});
    // The types: Wave, Any Type. Under Any Type, sub holds "B.WAV", "a.wav", "c.txt".
    hl::script()
        .after(10).click(row(kFileDialogFolderList, 1))
        .after(10).click(middle(kFileDialogTypeButton))
        .after(10).click(row(kFileDialogFileList, 2))
        .after(10).click(row(kFileDialogFileList, 0))
        .after(10).click(row(kFileDialogFileList, 1))
        .after(10).click(row(kFileDialogFileList, 1))  // and taken away again
        .after(10).click(middle(kFileDialogOkButton));
    CFileChooser chooser(&effect);
    ASSERT_EQ(chooser.runChooser(&record), 2);
    // Results follow list order, not click order: "B.WAV" comes before "c.txt" although "c.txt"
    // was clicked first.
    EXPECT_EQ(std::string(record.returnPaths[0]), (folder / "sub" / "B.WAV").string());
    EXPECT_EQ(std::string(record.returnPaths[1]), (folder / "sub" / "c.txt").string());
}

// Row 0 of a subfolder's list is "..", so the third click goes back up from "deeper" to "sub", and
// OK takes the folder shown.
TEST_F(OwnDialog, ChoosesTheFolderShownWithSelectAndGoesUpWithDotDot) {
    record.command = zyl::chooseDirectory;
    std::strcpy(record.title, "Where to");
    hl::script()
        .after(10).click(row(kFileDialogFolderList, 1))   // sub
        .after(10).click(row(kFileDialogFolderList, 1))   // sub/deeper
        .after(10).click(row(kFileDialogFolderList, 0))   // back to sub
        .after(10).click(middle(kFileDialogOkButton));
    CFileChooser chooser(&effect);
    EXPECT_EQ(chooser.runChooser(&record), 1);
    EXPECT_EQ(std::string(record.returnPath), (folder / "sub").string());
}

TEST_F(OwnDialog, SavesUnderATypedNameWithTheDefaultExtension) {
    record.command = zyl::chooseSaveFile;
    withTypes({fileType("Wave", "wav")});
    // The typed name has no extension, so the chooser adds the default ".wav"; afterwards no
    // window keeps the focus.
    hl::script().after(10).type("my take").key(pf::KeyCode::Return);
    CFileChooser chooser(&effect);
    EXPECT_EQ(chooser.runChooser(&record), 1);
    EXPECT_EQ(std::string(record.returnPath), (folder / "my take.wav").string());
    EXPECT_EQ(pf::getFocus(), nullptr);
}

// Cancel gives 0; with nothing scripted the dialog still ends and answers 0.
TEST_F(OwnDialog, CancelOrNobodyThereAnswersNothing) {
    hl::script().after(10).click(middle(kFileDialogCancelButton));
    CFileChooser chooser(&effect);
    EXPECT_EQ(chooser.runChooser(&record), 0);
    // Nothing scripted: the dialog does not wait for ever.
    EXPECT_EQ(chooser.runChooser(&record), 0);
    // OK with no file chosen does nothing, and then nobody is there.
    hl::script().after(10).click(middle(kFileDialogOkButton));
    // The OK click with no file chosen leaves the dialog open until it ends with no input, so the
    // count stays 0.
    EXPECT_EQ(chooser.runChooser(&record), 0);
    EXPECT_EQ(record.returnPathCount, 0);
}

}  // namespace
