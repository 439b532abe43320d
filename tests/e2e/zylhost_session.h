// A zylhost command running beside a test: its stdout read line by line as it comes, its
// stderr kept in a file, its environment chosen by the test, and a bounded wait for its
// end. A session still running when the test ends is killed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace orbitone::testing {

// Bounds that only keep a broken run from hanging the test; none is a time the test
// expects anything to take.
constexpr int kSessionLineTimeoutMs = 15000;
constexpr auto kSessionExitTimeout = std::chrono::seconds(20);

class ZylhostSession {
public:
    // `environment`: variables to set (a value) or to remove (nullopt) for the child.
    explicit ZylhostSession(const std::vector<std::string>& arguments,
                            const std::map<std::string, std::optional<std::string>>& environment = {}) {
        char errPath[] = "/tmp/zylhost-session-errXXXXXX";
        const int errFd = mkstemp(errPath);
        errorPath = errPath;
        int out[2];
        if (errFd < 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, errFd, 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> all = {ZYLHOST};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all) argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<std::string> variables;
        for (char** v = environ; *v != nullptr; ++v) {
            const std::string variable = *v;
            const std::string name = variable.substr(0, variable.find('='));
            if (environment.count(name) == 0) variables.push_back(variable);
        }
        for (const auto& [name, value] : environment)
            if (value) variables.push_back(name + "=" + *value);
        std::vector<char*> envp;
        for (std::string& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid, ZYLHOST, &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(errFd);
        fromChild = out[0];
    }
    ~ZylhostSession() {
        if (fromChild >= 0) close(fromChild);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::remove(errorPath.c_str());
    }
    ZylhostSession(const ZylhostSession&) = delete;
    ZylhostSession& operator=(const ZylhostSession&) = delete;

    bool started() const { return pid > 0; }

    // The next line of stdout, or nullopt when the command ends or falls silent.
    std::optional<std::string> nextLine(int timeoutMs = kSessionLineTimeoutMs) {
        for (;;) {
            if (const auto end = buffer.find('\n'); end != std::string::npos) {
                std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                lines.push_back(line);
                return line;
            }
            pollfd p{fromChild, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
            char chunk[1024];
            const ssize_t n = read(fromChild, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer.append(chunk, std::size_t(n));
        }
    }

    // Reads until a line starting with `prefix`; nullopt when none comes.
    std::optional<std::string> awaitLine(const std::string& prefix) {
        while (auto line = nextLine())
            if (line->rfind(prefix, 0) == 0) return line;
        return std::nullopt;
    }

    void signal(int number) {
        if (pid > 0) kill(pid, number);
    }

    // Reads stdout to its end and waits for the command to exit: its exit status, or -1
    // when it did not exit normally in time (it is killed then).
    int finish() {
        while (nextLine()) {
        }
        const auto until = std::chrono::steady_clock::now() + kSessionExitTimeout;
        int status = 0;
        while (pid > 0) {
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (std::chrono::steady_clock::now() >= until) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    // What the command wrote on stderr so far.
    std::string errors() const {
        std::string text;
        if (FILE* file = std::fopen(errorPath.c_str(), "rb")) {
            char chunk[1024];
            while (std::size_t n = std::fread(chunk, 1, sizeof chunk, file)) text.append(chunk, n);
            std::fclose(file);
        }
        return text;
    }

    std::vector<std::string> lines;  // everything read so far

private:
    pid_t pid = -1;
    int fromChild = -1;
    std::string buffer;
    std::string errorPath;
};

}  // namespace orbitone::testing
