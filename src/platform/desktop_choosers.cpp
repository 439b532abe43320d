/*
 * Runs a file chooser for a request, trying the desktop portal first and then zenity and kdialog,
 * each found on PATH. A found program is started with the request turned into its arguments, and
 * its standard output is piped back. While it runs, the output is read, and every
 * kChooserPaintWait milliseconds without output the pending paint messages are dispatched. Exit
 * status 0 is a choice, 1 a cancel, and any other status moves on to the next program. The answer
 * loses one trailing line end, is split on the program's separator for multiple files, drops empty
 * parts, and gets the default extension when saving.
 */
#include "desktop_choosers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "desktop_portal.h"

// The process's own environment, handed to the spawned chooser unchanged.
extern char** environ;

namespace orbitone::platform::detail {
namespace {

// The exit statuses runDesktopChooser reads as a choice and as a cancel; any other status tries
// the next program.
constexpr int kChosen = 0;
constexpr int kCancelled = 1;

// The program's full path on PATH, or nullopt.
std::optional<std::string> onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    const std::string dirs = path;
    // Using <= lets a trailing ':' yield a last, empty entry. Empty entries are skipped rather
    // than read as the current folder: "/usr/bin::/bin" tries only "/usr/bin" and "/bin".
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        start = end + 1;
        if (dir.empty()) continue;
        const std::string full = dir + "/" + name;
        struct stat info {};
        // The first regular file that this process may execute wins; a directory of that name is
        // passed over.
        if (stat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(full.c_str(), X_OK) == 0) return full;
    }
    return std::nullopt;
}

std::string startFolder(const FileDialogRequest& request) {
    if (request.initialDirectory.empty()) return {};
    // Adds a trailing '/' so the start is read as a folder: "/home/a" becomes "/home/a/". An empty
    // folder gives empty, and callers then leave the option out.
    return request.initialDirectory.back() == '/' ? request.initialDirectory : request.initialDirectory + "/";
}

// ran is true only when the program was both spawned and waited for. exitCode stays -1 unless it
// exited normally, for example when it was killed by a signal.
struct Run {
    bool ran = false;
    int exitCode = -1;
    std::string output;
};

// Runs the program to its end, painting what waits to be painted meanwhile.
Run runProgram(const std::string& program, const std::vector<std::string>& arguments) {
    Run run;
    int out[2];
    // Both ends are close-on-exec, so the child keeps only the copy dup2 puts on its standard
    // output, since a dup2 target does not inherit that flag.
    if (pipe2(out, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Spawns by full path, because onPath has already resolved it, so PATH is not searched again.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's write end is what lets read return 0 once the child and its copies are
    // done; without it the loop would never end.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return run;
    }
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        // Waits at most kChooserPaintWait ms for output; a timeout (0) or EINTR falls through to
        // painting.
        const int ready = poll(&p, 1, kChooserPaintWait);
        if (ready > 0) {
            char chunk[4096];
            const ssize_t n = read(out[0], chunk, sizeof chunk);
            if (n > 0) {
                run.output.append(chunk, std::size_t(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // read returned 0 (end of output) or failed with something other than EINTR.
            break;  // the end of its output
        }
        if (ready < 0 && errno != EINTR) break;
        paintWaitingWindows();
    }
    close(out[0]);
    int status = 0;
    // Retries only on EINTR; reaping the child also avoids leaving a zombie.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.ran = true;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The answer without the one line end the programs put after it.
std::string withoutLineEnd(std::string text) {
    // Only one '\n' is removed, so a name that itself ends in a line end keeps it.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // split("a//b//", "//") collects "a", "b" and a last "", and the empty part is erased below,
    // giving {"a", "b"}.
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    std::erase_if(parts, [](const std::string& p) { return p.empty(); });
    return parts;
}

}  // namespace

std::string caseless(const std::string& pattern) {
    // "*.*" would miss names without a dot; "*" matches those too.
    if (pattern == "*.*") return "*";
    std::string out;
    for (const char c : pattern) {
        // Casting to unsigned char keeps isalpha defined for bytes above 0x7F. "*.wav" becomes
        // "*.[wW][aA][vV]".
        if (std::isalpha(static_cast<unsigned char>(c)))
            out += std::string("[") + char(std::tolower(static_cast<unsigned char>(c))) +
                   char(std::toupper(static_cast<unsigned char>(c))) + "]";
        else
            out.push_back(c);
    }
    return out;
}

void addDefaultExtension(const FileDialogRequest& request, std::vector<std::string>& paths) {
    // Only a Save request with a default extension changes anything.
    if (request.kind != FileDialogKind::Save || request.defaultExtension.empty()) return;
    for (std::string& path : paths) {
        const std::size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        // Only the last component is checked, so "/a.b/song" with "wav" becomes "/a.b/song.wav".
        // Any dot in the name leaves it as it is, and a path ending in '/' has an empty name and
        // is left alone.
        if (!name.empty() && name.find('.') == std::string::npos) path += "." + request.defaultExtension;
    }
}

void paintWaitingWindows() {
    MessageRecord paint;
    while (peekMessage(paint, nullptr, MessageRange::only(Message::Paint), PeekMode::Remove)) dispatchMessage(paint);
}

std::vector<std::string> zenityArguments(const FileDialogRequest& request, unsigned long ownerId) {
    std::vector<std::string> a{"--file-selection"};
    if (!request.title.empty()) a.push_back("--title=" + request.title);
    switch (request.kind) {
        case FileDialogKind::Save: a.push_back("--save"); break;
        case FileDialogKind::OpenMultiple:
            a.push_back("--multiple");
            a.push_back(std::string("--separator=") + kZenitySeparator);
            break;
        case FileDialogKind::Directory: a.push_back("--directory"); break;
        case FileDialogKind::Open: break;
    }
    if (const std::string start = startFolder(request); !start.empty()) a.push_back("--filename=" + start);
    if (request.kind != FileDialogKind::Directory) {
        // The chosen type first: zenity starts with the first filter.
        std::vector<std::size_t> order;
        // An out-of-range filterIndex puts nothing first, and the filters keep their given order.
        if (request.filterIndex < request.filters.size()) order.push_back(request.filterIndex);
        for (std::size_t i = 0; i < request.filters.size(); ++i)
            if (i != request.filterIndex) order.push_back(i);
        for (std::size_t i : order) {
            std::string label = request.filters[i].label;
            std::replace(label.begin(), label.end(), '|', '/');  // '|' ends zenity's label
            // zenity's filter form: "label | pat pat".
            std::string filter = "--file-filter=" + label + " |";
            for (const std::string& pattern : request.filters[i].patterns) filter += " " + caseless(pattern);
            a.push_back(filter);
        }
    }
    if (ownerId != 0) a.push_back("--attach=" + std::to_string(ownerId));
    return a;
}

std::vector<std::string> kdialogArguments(const FileDialogRequest& request, unsigned long ownerId) {
    std::vector<std::string> a;
    if (!request.title.empty()) a.insert(a.end(), {"--title", request.title});
    if (ownerId != 0) a.insert(a.end(), {"--attach", std::to_string(ownerId)});
    // kdialog takes the start as a positional argument, so "." stands in when the request has
    // none.
    const std::string start = request.initialDirectory.empty() ? "." : startFolder(request);
    if (request.kind == FileDialogKind::Directory) {
        a.insert(a.end(), {"--getexistingdirectory", start});
        return a;
    }
    a.push_back(request.kind == FileDialogKind::Save ? "--getsavefilename" : "--getopenfilename");
    a.push_back(start);
    std::string filters;
    for (const FileTypeFilter& filter : request.filters) {
        std::string patterns;
        for (const std::string& pattern : filter.patterns) patterns += (patterns.empty() ? "" : " ") + caseless(pattern);
        std::string label = filter.label;
        std::replace(label.begin(), label.end(), '\n', ' ');
        // kdialog's list is "patterns|label" entries joined by '\n'. The label's own line ends
        // were replaced with spaces above so they cannot split an entry.
        filters += (filters.empty() ? "" : "\n") + patterns + "|" + label;
    }
    if (!filters.empty()) a.push_back(filters);
    // --separate-output puts one path per line, which is why kdialog's separator is "\n".
    if (request.kind == FileDialogKind::OpenMultiple) a.insert(a.end(), {"--multiple", "--separate-output"});
    return a;
}

FileDialogResult runDesktopChooser(const FileDialogRequest& request, std::vector<std::string>& paths,
                                   unsigned long ownerId) {
    struct Chooser {
        const char* name;
        std::vector<std::string> (*arguments)(const FileDialogRequest&, unsigned long);
        const char* separator;  // between several paths
    };
    // A portal that chose or was cancelled is final; only Unavailable falls through to the
    // programs.
    if (const FileDialogResult portal = runPortalChooser(request, paths, ownerId); portal != FileDialogResult::Unavailable)
        return portal;
    const Chooser choosers[] = {{"zenity", &zenityArguments, kZenitySeparator},
                                {"kdialog", &kdialogArguments, "\n"}};
    for (const Chooser& chooser : choosers) {
        const auto program = onPath(chooser.name);
        if (!program) continue;
        const Run run = runProgram(*program, chooser.arguments(request, ownerId));
        // A program that could not be spawned is skipped in favour of the next one.
        if (!run.ran) continue;
        if (run.exitCode == kCancelled) return FileDialogResult::Cancelled;
        if (run.exitCode != kChosen) continue;  // it could not show itself: the next one
        const std::string answer = withoutLineEnd(run.output);
        // For single-file kinds the whole answer is one path, even if it contains the separator.
        paths = request.kind == FileDialogKind::OpenMultiple ? split(answer, chooser.separator)
                                                             : std::vector<std::string>{answer};
        std::erase_if(paths, [](const std::string& p) { return p.empty(); });
        // An answer with no path left counts as a cancel.
        if (paths.empty()) return FileDialogResult::Cancelled;
        addDefaultExtension(request, paths);
        return FileDialogResult::Chosen;
    }
    return FileDialogResult::Unavailable;
}

}  // namespace orbitone::platform::detail
