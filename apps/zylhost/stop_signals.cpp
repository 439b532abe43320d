/*
 * Turns SIGINT, SIGTERM and SIGHUP into a flag plus a byte on a nonblocking pipe, and ignores
 * SIGPIPE, for as long as a StopSignals object lives. The handler and the accessors share the
 * file-scope flag and pipe, which is why only one object may exist at a time. The constructor
 * saves the old handlers, and the destructor restores them before closing the pipe.
 */
#include "stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace zylhost {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t stopSignal = 0;
int wakePipe[2] = {-1, -1};
// One saved action per entry of kStopSignals, by the same index.
struct sigaction previous[3];
struct sigaction previousPipe;

// Stores the signal number and writes one byte, keeping errno as the interrupted code left it.
// Because the pipe is nonblocking, a full pipe makes the write fail rather than hang.
void onStopSignal(int signal) {
    const int saved = errno;
    stopSignal = signal;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

StopSignals::StopSignals() {
    stopSignal = 0;
    // Without a pipe both ends are -1; the flag still works, and wakeDescriptor returns -1.
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &action, &previous[i]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previousPipe);
}

StopSignals::~StopSignals() {
    // Handlers go back first, so no signal can write to the pipe after its ends are closed.
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &previous[i], nullptr);
    sigaction(SIGPIPE, &previousPipe, nullptr);
    for (int& end : wakePipe) {
        if (end >= 0) close(end);
        end = -1;
    }
}

bool StopSignals::stopRequested() const { return stopSignal != 0; }

int StopSignals::signalNumber() const { return stopSignal; }

int StopSignals::wakeDescriptor() const { return wakePipe[0]; }

}  // namespace zylhost
