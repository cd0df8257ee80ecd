#pragma once
// How quilar-sweep stops on SIGINT (Ctrl-C), SIGTERM and SIGHUP: the first
// asks the runs under way to end; the sweep then stores what finished, writes
// sweep.nc and summary.csv as they stand and ends with status 130. A second
// signal ends the process at once; what it leaves half-written has a
// temporary name that the next sweep removes.

#include <atomic>

namespace quilar::sweep {

// Installs the handler (a signal ignored from the start, as under nohup,
// stays ignored) and ignores SIGXFSZ, so that a write beyond the file size
// limit fails and is reported.
void HandleStopSignals();

// Set by the first of the signals.
const std::atomic<bool>& StopAsked();

}  // namespace quilar::sweep
