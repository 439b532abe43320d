// The desktop portal's file chooser in a real X server: each test runs a session bus of
// its own (dbus-daemon with a configuration written here, no service but ours), a portal
// of the tests' own (fake_portal) that notes what it was asked and answers as scripted,
// and the drop host (x11_drop_host), whose "choose" runs CFileChooser on a record and
// prints what the record holds afterwards. A fake zenity on the PATH notes whether the
// chooser fell back to it. No test reaches a portal of the desktop's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "x11_test_host.h"

extern char** environ;

namespace {

using namespace orbitone::testing;
namespace fs = std::filesystem;

constexpr int kWaitStep = 100;                                 // milliseconds between looks
constexpr int kMostLooks = kLineTimeoutMs / kWaitStep;         // only keeps a broken run from hanging
constexpr std::uint32_t kTextsColour = 0xC83C28;               // the host's "texts" view
constexpr std::uint32_t kFilesColour = 0x2878C8;               // the host's "files" view

// A helper program of the test's own, its output on a pipe; stopped (SIGTERM) at the end.
class Helper {
public:
    // `errors`: where its standard error goes (empty: the test's).
    explicit Helper(const std::vector<std::string>& arguments, const std::string& errors = "") {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (!errors.empty())
            posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        std::vector<char*> argv;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        fromHelper_ = out[0];
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    ~Helper() {
        stop();
        if (fromHelper_ >= 0) close(fromHelper_);
    }

    // Its next line of output; nullopt when it ends or falls silent.
    std::optional<std::string> nextLine() {
        for (;;) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            pollfd p{fromHelper_, POLLIN, 0};
            if (poll(&p, 1, kLineTimeoutMs) <= 0) return std::nullopt;
            char chunk[512];
            const ssize_t n = read(fromHelper_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, std::size_t(n));
        }
    }

    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int fromHelper_ = -1;
    std::string buffer_;
};

// A variable of the test's environment set (or, with nullopt, removed) for a while.
class Environment {
public:
    Environment(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* before = std::getenv(name)) before_ = before;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    ~Environment() {
        if (before_)
            setenv(name_, before_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> before_;
};

// What the fake portal noted of its last call.
struct PortalCall {
    std::string method, sender, parent, title;
    std::map<std::string, std::string> options;
};

std::optional<PortalCall> readCall(const fs::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    PortalCall call;
    for (std::string line; std::getline(in, line);) {
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space), value = line.substr(space + 1);
        if (key == "method") call.method = value;
        if (key == "sender") call.sender = value;
        if (key == "parent") call.parent = value;
        if (key == "title") call.title = value;
        if (key == "option") call.options[value.substr(0, value.find('='))] = value.substr(value.find('=') + 1);
    }
    return call;
}

bool waitForFile(const fs::path& file) {
    for (int look = 0; look < kMostLooks; ++look) {
        if (fs::exists(file)) return true;
        usleep(kWaitStep * 1000);
    }
    return false;
}

// The filters the host's types give, as the portal sees them.
const std::string kWave = R"x(("Wave (.wav)", [(0, "*.[wW][aA][vV]")]))x";
const std::string kAiffOpen = R"x(("Aiff (.aif)", [(0, "*.[aA][iI][fF]"), (0, "*.[aA][iI][fF][fF]")]))x";
const std::string kAiffSave = R"x(("Aiff (.aif)", [(0, "*.[aA][iI][fF]")]))x";
const std::string kAllTypes =
    R"x(("All Types: (*.wav;*.aif;*.aiff)", [(0, "*.[wW][aA][vV]"), (0, "*.[aA][iI][fF]"), (0, "*.[aA][iI][fF][fF]")]))x";
const std::string kAnyType = R"x(("Any Type (*.*)", [(0, "*")]))x";
const std::string kOpenFilters = "[" + kWave + ", " + kAiffOpen + ", " + kAllTypes + ", " + kAnyType + "]";

class PortalChooser : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) / ("x11-portal-" + std::to_string(getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "services");
        writeFakeZenity("/tmp/from zenity.wav");
    }
    void TearDown() override {
        // The portal and the bus first: a chooser still waiting for them ends with them.
        portal.reset();
        bus.reset();
        endHost();
        fs::remove_all(dir);
    }

    // A session bus of the test's own: only the services in dir/services can be started.
    void startBus() {
        std::ofstream(dir / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n  <type>session</type>\n"
               "  <listen>unix:path=" << (dir / "bus").string() << "</listen>\n"
               "  <servicedir>" << (dir / "services").string() << "</servicedir>\n"
               "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
        fs::remove(dir / "bus");
        bus = std::make_unique<Helper>(std::vector<std::string>{
            "dbus-daemon", "--config-file=" + (dir / "bus.conf").string(), "--nofork", "--print-address=1"},
            (dir / "bus.log").string());
        const auto address = bus->nextLine();
        ASSERT_TRUE(address) << "dbus-daemon did not start";
        busAddress = *address;
    }
    std::vector<std::string> portalArguments(const std::vector<std::string>& extra) const {
        std::vector<std::string> arguments{FAKE_PORTAL, (dir / "call").string(), (dir / "script").string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    }
    void startPortal(const std::vector<std::string>& extra = {}) {
        {
            const Environment address("DBUS_SESSION_BUS_ADDRESS", busAddress);
            const Environment starter("DBUS_STARTER_ADDRESS", std::nullopt);
            portal = std::make_unique<Helper>(portalArguments(extra));
        }
        ASSERT_EQ(portal->nextLine(), "ready");
    }
    // The host with the test's bus (or `address`) and the fake zenity first on the PATH.
    // With `runtimeDir` the host has no bus address and only the user's bus socket in that
    // folder to go by.
    void startHost(const std::string& address = "", const std::optional<fs::path>& runtimeDir = std::nullopt) {
        {
            const Environment path("PATH", (dir / "bin").string() + ":" + std::getenv("PATH"));
            const Environment bus("DBUS_SESSION_BUS_ADDRESS",
                                  runtimeDir ? std::nullopt : std::optional(address.empty() ? busAddress : address));
            const Environment runtime("XDG_RUNTIME_DIR",
                                      runtimeDir ? std::optional(runtimeDir->string()) : std::nullopt);
            host = std::make_unique<HostProcess>(X11_DROP_HOST);
        }
        ASSERT_TRUE(host->running());
        const auto window = host->awaitLine("window ");
        ASSERT_TRUE(window);
        windowId = window->substr(7);
        const std::string tree = commandOutput("xwininfo -tree -id " + windowId);
        const std::string field = "Parent window id: 0x";
        const std::size_t at = tree.find(field);
        ASSERT_NE(at, std::string::npos) << tree;
        topLevel = tree.substr(at + field.size(), tree.find(' ', at + field.size()) - at - field.size());
    }
    void endHost() {
        if (host) {
            EXPECT_EQ(host->quit(), 0);
        }
        host.reset();
    }

    void script(const std::string& mode, const std::vector<std::string>& uris = {}) {
        std::ofstream out(dir / "script");
        out << mode << "\n";
        for (const std::string& uri : uris) out << uri << "\n";
    }
    void writeFakeZenity(const std::string& answer) {
        const fs::path zenity = dir / "bin" / "zenity";
        std::ofstream(zenity) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (dir / "zenity-arguments").string()
                              << "'\nprintf '%s\\n' '" << answer << "'\n";
        fs::permissions(zenity, fs::perms::owner_all);
    }

    // Runs the chooser; what the record holds afterwards.
    std::vector<std::string> choose(int command, const std::string& start = "") {
        fs::remove(dir / "call");
        fs::remove(dir / "zenity-arguments");
        host->send("choose " + std::to_string(command) + (start.empty() ? "" : " " + start));
        return results();
    }
    std::vector<std::string> results() {
        std::vector<std::string> paths;
        const auto chosen = host->awaitLine("chosen ");
        EXPECT_TRUE(chosen);
        if (!chosen) return paths;
        for (int n = std::atoi(chosen->c_str() + 7); n > 0; --n) {
            const auto line = host->nextLine();
            if (!line || line->rfind("path ", 0) != 0) break;
            paths.push_back(line->substr(5));
        }
        return paths;
    }
    bool zenityRan() const { return fs::exists(dir / "zenity-arguments"); }

    // Whether the connection `name` is on the bus; a closed connection leaves it shortly
    // after, so this waits a while for it to go.
    bool stillOnBus(const std::string& name) {
        for (int look = 0; look < kMostLooks; ++look) {
            const std::string names = commandOutput("dbus-send --bus='" + busAddress +
                                                    "' --print-reply --dest=org.freedesktop.DBus "
                                                    "/org/freedesktop/DBus org.freedesktop.DBus.ListNames");
            // A listing that lacks the portal is no listing.
            const bool listed = names.find("\"org.freedesktop.portal.Desktop\"") != std::string::npos;
            if (listed && names.find("\"" + name + "\"") == std::string::npos) return false;
            usleep(kWaitStep * 1000);
        }
        return true;
    }

    fs::path dir;
    std::unique_ptr<Helper> bus, portal;
    std::string busAddress;
    std::unique_ptr<HostProcess> host;
    std::string windowId, topLevel;
};

TEST_F(PortalChooser, ChosenFilesArriveAsPlainPathsAndTheOptionsFollowTheRecord) {
    startBus();
    startPortal();
    startHost();
    script("chosen", {"file:///tmp/a%20b/%C3%BC%20%22q%22.wav", "file:///tmp/it's%20%E2%82%AC.aiff",
                      "file://localhost/tmp/100%25.wav", "https://example.invalid/remote.wav"});
    const std::vector<std::string> paths = choose(2, "/home/me/s\xC3\xA4mples");
    EXPECT_EQ(paths, (std::vector<std::string>{"/tmp/a b/\xC3\xBC \"q\".wav", "/tmp/it's \xE2\x82\xAC.aiff",
                                               "/tmp/100%.wav"}));
    EXPECT_FALSE(zenityRan());

    auto call = readCall(dir / "call");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->method, "OpenFile");
    EXPECT_EQ(call->parent, "x11:" + topLevel);
    EXPECT_EQ(call->title, "Pick samples");
    const std::string token = call->options["handle_token"];
    // An element of an object path, in quotes.
    ASSERT_GT(token.size(), 2u);
    EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_", 1),
              token.size() - 1)
        << token;
    EXPECT_EQ(call->options, (std::map<std::string, std::string>{
                                 {"current_filter", kWave},
                                 {"current_folder", "b\"/home/me/s\xC3\xA4mples\\0\""},
                                 {"filters", kOpenFilters},
                                 {"handle_token", token},
                                 {"modal", "true"},
                                 {"multiple", "true"},
                             }));
    // The dialog's connection was closed with the dialog.
    EXPECT_FALSE(stillOnBus(call->sender));
    // A second dialog gets a request of its own.
    script("chosen", {"file:///tmp/again.wav"});
    EXPECT_EQ(choose(0, "/tmp"), std::vector<std::string>{"/tmp/again.wav"});
    auto second = readCall(dir / "call");
    ASSERT_TRUE(second);
    EXPECT_NE(second->options["handle_token"], token);
    EXPECT_NE(second->sender, call->sender);
}

// The bus carries UTF-8 only: a title in the toolkit's Windows-1252 is converted, one
// already in UTF-8 is left alone.
TEST_F(PortalChooser, TitlesReachThePortalAsUtf8) {
    startBus();
    startPortal();
    startHost();
    const std::pair<std::string, std::string> titles[] = {
        {"S\xE4mples \x80 \x9F", "S\xC3\xA4mples \xE2\x82\xAC \xC5\xB8"},
        {"S\xC3\xA4mples", "S\xC3\xA4mples"},
    };
    for (const auto& [sent, shown] : titles) {
        host->send("title " + sent);
        script("chosen", {"file:///tmp/t.wav"});
        EXPECT_EQ(choose(0, "/tmp"), std::vector<std::string>{"/tmp/t.wav"});
        const auto call = readCall(dir / "call");
        ASSERT_TRUE(call);
        EXPECT_EQ(call->title, shown);
    }
}

TEST_F(PortalChooser, EachCommandAsksWithItsOwnOptions) {
    struct Case {
        int command;
        std::string start;
        std::string uri;
        std::string method;
        std::map<std::string, std::string> options;  // without handle_token
        std::string path;                            // what the record holds
    };
    const Case cases[] = {
        {0, "", "file:///tmp/one.wav", "OpenFile",
         {{"current_filter", kWave}, {"filters", kOpenFilters}, {"modal", "true"}, {"multiple", "false"}},
         "/tmp/one.wav"},
        // Saving: the name starts empty; a name without an extension gets the first type's.
        {1, "/tmp/out", "file:///tmp/out/mix", "SaveFile",
         {{"current_filter", kWave},
          {"current_folder", "b\"/tmp/out\\0\""},
          {"current_name", "\"\""},
          {"filters", "[" + kWave + ", " + kAiffSave + "]"},
          {"modal", "true"}},
         "/tmp/out/mix.wav"},
        {1, "/tmp/out", "file:///tmp/out/take%201.aif", "SaveFile",
         {{"current_filter", kWave},
          {"current_folder", "b\"/tmp/out\\0\""},
          {"current_name", "\"\""},
          {"filters", "[" + kWave + ", " + kAiffSave + "]"},
          {"modal", "true"}},
         "/tmp/out/take 1.aif"},
        {3, "/srv", "file:///srv/a%20folder", "OpenFile",
         {{"accept_label", "\"Select\""},
          {"current_folder", "b\"/srv\\0\""},
          {"directory", "true"},
          {"modal", "true"},
          {"multiple", "false"}},
         "/srv/a folder"},
    };
    startBus();
    startPortal();
    startHost();
    for (const Case& c : cases) {
        SCOPED_TRACE("command " + std::to_string(c.command) + " " + c.uri);
        script("chosen", {c.uri});
        EXPECT_EQ(choose(c.command, c.start), std::vector<std::string>{c.path});
        auto call = readCall(dir / "call");
        ASSERT_TRUE(call);
        EXPECT_EQ(call->method, c.method);
        EXPECT_EQ(call->title, "Pick samples");
        EXPECT_EQ(call->options.erase("handle_token"), 1u);
        EXPECT_EQ(call->options, c.options);
        EXPECT_FALSE(zenityRan());
    }
}

TEST_F(PortalChooser, ACancelAnswersNothingAndAFailureGoesOnToTheNextChooser) {
    struct Case {
        std::string mode;
        std::vector<std::string> portalFlags;
        std::vector<std::string> paths;
        bool zenity;
    };
    const Case cases[] = {
        {"cancel", {}, {}, false},
        {"fail", {}, {"/tmp/from zenity.wav"}, true},
        {"error", {}, {"/tmp/from zenity.wav"}, true},
        // An answer the portal sends before its reply, or on a request path of its own.
        {"early", {}, {"/tmp/x y.wav"}, false},
        {"early-broadcast", {}, {"/tmp/x y.wav"}, false},
        {"chosen", {"--other-handle"}, {"/tmp/x y.wav"}, false},
        // Chosen, but nothing local: the same as a cancel.
        {"chosen-remote", {}, {}, false},
    };
    startBus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        startPortal(c.portalFlags);
        startHost();
        if (c.mode == "chosen-remote")
            script("chosen", {"sftp://elsewhere/x.wav"});
        else
            script(c.mode, {"file:///tmp/x%20y.wav"});
        EXPECT_EQ(choose(0, "/tmp"), c.paths);
        EXPECT_TRUE(readCall(dir / "call"));
        EXPECT_EQ(zenityRan(), c.zenity);
        portal.reset();
        endHost();
    }
}

TEST_F(PortalChooser, APortalThatNeverAnswersKeepsTheEditorAliveAndItsEndEndsTheWait) {
    startBus();
    startPortal();
    startHost();
    script("never");
    host->send("choose 0 /tmp");
    ASSERT_TRUE(waitForFile(dir / "call"));
    // While the dialog is up, the panel is painted again when the server asks for it.
    xdotool("windowunmap --sync " + windowId);
    xdotool("windowmap --sync " + windowId);
    const std::string shot = (dir / "panel.png").string();
    bool painted = false;
    for (int look = 0; look < kMostLooks && !painted; ++look) {
        ASSERT_EQ(std::system(("import -window " + windowId + " " + shot).c_str()), 0);
        const auto picture = readPng(shot);
        ASSERT_TRUE(picture);
        painted = picture->at(30, 30) == kTextsColour && picture->at(250, 50) == kFilesColour;
        if (!painted) usleep(kWaitStep * 1000);
    }
    EXPECT_TRUE(painted) << "see " << shot;
    EXPECT_FALSE(zenityRan());
    // The portal goes away: the chooser goes on to the next one.
    portal.reset();
    EXPECT_EQ(results(), std::vector<std::string>{"/tmp/from zenity.wav"});
    EXPECT_TRUE(zenityRan());
    host->send("ping");
    EXPECT_EQ(host->awaitLine("pong"), "pong");
}

TEST_F(PortalChooser, WithoutAUsablePortalZenityIsAsked) {
    struct Case {
        std::string name;
        bool bus;
        std::vector<std::string> portalFlags;  // no portal when empty and `portal` is false
        bool portal;
        int command;
        bool portalAsked;
    };
    const Case cases[] = {
        {"no bus at the address", false, {}, false, 0, false},
        {"no portal on the bus", true, {}, false, 0, false},
        {"a portal without a file chooser", true, {"--no-file-chooser"}, true, 0, false},
        {"a folder from a portal too old for folders", true, {"--version", "2"}, true, 3, false},
        {"a file from that portal", true, {"--version", "2"}, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bus) startBus();
        if (c.portal) startPortal(c.portalFlags);
        script("chosen", {"file:///tmp/from%20portal.wav"});
        startHost(c.bus ? "" : "unix:path=" + (dir / "no-bus").string());
        const std::vector<std::string> paths = choose(c.command, "/tmp");
        EXPECT_EQ(paths, std::vector<std::string>{c.portalAsked ? "/tmp/from portal.wav" : "/tmp/from zenity.wav"});
        EXPECT_EQ(fs::exists(dir / "call"), c.portalAsked);
        EXPECT_EQ(zenityRan(), !c.portalAsked);
        portal.reset();
        bus.reset();
        endHost();
    }
}

TEST_F(PortalChooser, WithoutAnAddressTheUsersBusSocketIsUsed) {
    // No address and no socket: no bus, zenity.
    fs::create_directories(dir / "empty-runtime");
    startHost("", dir / "empty-runtime");
    EXPECT_EQ(choose(0, "/tmp"), std::vector<std::string>{"/tmp/from zenity.wav"});
    endHost();
    // The test's bus listens where the user's bus socket is kept: <runtime dir>/bus.
    startBus();
    startPortal();
    script("chosen", {"file:///tmp/by%20socket.wav"});
    startHost("", dir);
    EXPECT_EQ(choose(0, "/tmp"), std::vector<std::string>{"/tmp/by socket.wav"});
    EXPECT_FALSE(zenityRan());
}

TEST_F(PortalChooser, APortalTheBusCanStartIsStartedForTheDialog) {
    const fs::path pidFile = dir / "portal.pid";
    std::string exec;
    for (const std::string& a : portalArguments({"--pid-file", pidFile.string()})) exec += (exec.empty() ? "" : " ") + a;
    std::ofstream(dir / "services" / "org.freedesktop.portal.Desktop.service")
        << "[D-BUS Service]\nName=org.freedesktop.portal.Desktop\nExec=" << exec << "\n";
    startBus();
    startHost();
    script("chosen", {"file:///tmp/started.wav"});
    EXPECT_EQ(choose(0, "/tmp"), std::vector<std::string>{"/tmp/started.wav"});
    EXPECT_FALSE(zenityRan());
    // The bus started it: it is stopped here, by its id.
    ASSERT_TRUE(waitForFile(pidFile));
    pid_t started = 0;
    std::ifstream(pidFile) >> started;
    ASSERT_GT(started, 0);
    kill(started, SIGTERM);
}

}  // namespace
