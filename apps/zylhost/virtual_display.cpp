/*
 * Starts Xvfb as a child process and hands out the display it chose. start looks the program up on
 * PATH, forks, and has the child exec the server with -displayfd pointing at a pipe. The parent
 * reads digits from that pipe until a newline, waiting at most kStartLimit. The server's stderr
 * goes to an in-memory file, whose last line is added to the error when startup fails. The
 * destructor stops the server through stopServer: SIGTERM, then SIGKILL after kStopLimit.
 */
#include "virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

namespace zylhost {
namespace {

constexpr const char* kServerProgram = "Xvfb";
constexpr int kDepth = 24;
constexpr auto kStartLimit = std::chrono::seconds(15);  // a server that is slower is broken
constexpr auto kStopLimit = std::chrono::seconds(5);
constexpr auto kStopPoll = std::chrono::milliseconds(10);
constexpr std::size_t kReportedOutput = 300;  // of the server's own messages, when it fails

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    // Without PATH, the two usual directories are searched.
    std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        std::string directory(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        // An empty PATH entry means the current directory: "/usr/bin::/bin" is searched as
        // /usr/bin, . and /bin.
        if (directory.empty()) directory = ".";
        if (access((directory + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// The last line the server wrote before it gave up, for the error message.
std::string lastMessage(int output) {
    std::string text;
    // Rewinds the memory file the server wrote to; a missing file or a failed seek gives an empty
    // message.
    if (output < 0 || lseek(output, 0, SEEK_SET) != 0) return text;
    char chunk[512];
    for (ssize_t n; (n = read(output, chunk, sizeof chunk)) > 0;) text.append(chunk, std::size_t(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (const std::size_t newline = text.rfind('\n'); newline != std::string::npos)
        text.erase(0, newline + 1);
    if (text.size() > kReportedOutput) text.resize(kReportedOutput);
    return text;
}

// Waits for the server to end, for at most `limit`; true when it did.
bool awaitExit(pid_t server, std::chrono::milliseconds limit, int* status) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const pid_t done = waitpid(server, status, WNOHANG);
        // A waitpid error other than EINTR also ends the wait as if the server had ended. With a
        // limit of 0 there is exactly one check before returning.
        if (done == server || (done < 0 && errno != EINTR)) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(kStopPoll);
    }
}

// The server gets SIGTERM first, then after kStopLimit a SIGKILL and a blocking wait, so the child
// is reaped either way.
void stopServer(pid_t server) {
    kill(server, SIGTERM);
    if (awaitExit(server, kStopLimit, nullptr)) return;
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
}

}  // namespace

std::unique_ptr<VirtualDisplay> VirtualDisplay::start(int width, int height, std::string& error) {
    if (!onPath(kServerProgram)) {
        error = "no DISPLAY is set and there is no Xvfb to start a private one (install the "
                "xvfb package, or set DISPLAY)";
        return nullptr;
    }
    // The server names its display on `ready` once it accepts clients.
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        error = std::string("cannot start Xvfb: ") + std::strerror(errno);
        return nullptr;
    }
    // If the memory file cannot be made, output is -1: the server's stderr then goes to /dev/null
    // and failures carry no server message.
    const int output = memfd_create("zylhost-xvfb", MFD_CLOEXEC);
    const std::string readyFd = std::to_string(ready[1]);
    const std::string screen =
        std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(kDepth);
    std::vector<const char*> argv = {kServerProgram, "-displayfd", readyFd.c_str(),
                                     "-screen",      "0",          screen.c_str(),
                                     "-nolisten",    "tcp",        "-noreset",
                                     nullptr};

    // Taken before fork so the child can tell whether this process already died before
    // PR_SET_PDEATHSIG took effect.
    const pid_t parent = getpid();
    const pid_t server = fork();
    if (server < 0) {
        error = std::string("cannot start Xvfb: ") + std::strerror(errno);
        close(ready[0]);
        close(ready[1]);
        if (output >= 0) close(output);
        return nullptr;
    }
    if (server == 0) {
        // The server goes when we do, however we end.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A changed parent means this process ended between fork and prctl, so the death signal
        // would never come; the child gives up instead.
        if (getppid() != parent) _exit(1);
        const int nothing = open("/dev/null", O_RDWR);
        dup2(nothing, STDIN_FILENO);
        dup2(nothing, STDOUT_FILENO);
        dup2(output >= 0 ? output : nothing, STDERR_FILENO);
        fcntl(ready[1], F_SETFD, 0);  // the one descriptor the server keeps
        setpgid(0, 0);  // a Ctrl-C on the terminal is ours to handle, not the server's
        execvp(kServerProgram, const_cast<char* const*>(argv.data()));
        // Reached only when exec fails; the child's end of the pipe then closes with it, and the
        // parent's read sees end of file.
        _exit(127);
    }
    // With its own copy of the write end closed, the parent's read returns 0 as soon as the server
    // exits.
    close(ready[1]);

    std::string number;
    const auto until = std::chrono::steady_clock::now() + kStartLimit;
    bool named = false;
    while (!named) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        pollfd wait{ready[0], POLLIN, 0};
        // A deadline already passed, or a poll that times out, leaves the loop with no display
        // named.
        if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) == 0) break;
        char chunk[32];
        const ssize_t n = read(ready[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the server ended without naming a display
        // Digits are collected and anything else is ignored. A newline ends the wait only after at
        // least one digit, so "99\n" becomes display :99.
        for (ssize_t i = 0; i < n && !named; ++i) {
            if (chunk[i] == '\n') named = !number.empty();
            else if (chunk[i] >= '0' && chunk[i] <= '9') number.push_back(chunk[i]);
        }
    }
    close(ready[0]);
    if (!named) {
        int status = 0;
        // A zero limit makes one check: a server that already ended could not start, and one still
        // running was too slow and is stopped.
        const bool ended = awaitExit(server, std::chrono::milliseconds(0), &status);
        if (!ended) stopServer(server);
        const std::string message = lastMessage(output);
        if (output >= 0) close(output);
        error = ended ? "Xvfb could not start a private X server"
                      : "Xvfb did not start a private X server in time";
        if (!message.empty()) error += " (" + message + ")";
        return nullptr;
    }
    // On success the memory file is no longer needed; the server keeps writing to its own copy of
    // the descriptor.
    if (output >= 0) close(output);

    std::unique_ptr<VirtualDisplay> display(new VirtualDisplay());
    display->server = server;
    display->displayName = ":" + number;
    return display;
}

VirtualDisplay::~VirtualDisplay() {
    if (server > 0) stopServer(server);
}

}  // namespace zylhost
