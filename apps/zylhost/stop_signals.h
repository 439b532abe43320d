// Ctrl-C and termination requests for commands that run until the user stops them: the
// signals only mark that a stop was asked for, so the command ends the way it always does
// (editor closed, effect shut down, nothing half-written left behind).
#pragma once

namespace zylhost {

// While one exists, SIGINT, SIGTERM and SIGHUP set stopRequested() instead of ending the
// process, and a broken pipe on stdout is an error of the write, not the end. Destruction
// puts the previous handlers back. [main thread] One at a time.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool stopRequested() const;
    // The signal that asked for the stop, 0 before one came.
    int signalNumber() const;
    // Readable once a stop was asked for: a descriptor to wait on beside others.
    int wakeDescriptor() const;
};

}  // namespace zylhost
