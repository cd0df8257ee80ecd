#pragma once
// How the command-line programs end on SIGTERM, SIGINT and SIGHUP while they
// write a file: the temporary file of the write is removed, and the program
// ends by the same signal, so that the shell sees 128 + its number and a
// script around it stops too. The library itself installs no handler.

#include "quilar/temporary_file_watch.h"

namespace quilar::cli {

// The watch that the program hands to its file writes; one per process.
TemporaryFileWatch& EndingWatch();

// Installs the handler for the three signals (a signal ignored from the start,
// as under nohup, stays ignored) and ignores SIGXFSZ, so that a write beyond
// the file size limit fails and is reported instead of ending the program.
void HandleEndingSignals();

}  // namespace quilar::cli
