#pragma once
// The run of the quilar program: Quifile.dat in the working directory, its
// console to one file descriptor, its warnings ("quilar: warning: ...", each
// as soon as it is known) and the report of an end that is not normal
// ("quilar: ...") to another, the answers to the name prompt from a stream,
// and the result file written beside the parameter file. quilar itself and the
// sweep's runs in its worker processes both make their runs by it, so a run
// gives the same files and the same exit status whichever made it.

#include <cstdio>
#include <optional>
#include <string>

#include "quilar/run.h"

namespace quilar::cli {

// The program's command line: the result file's name when FILE is blank, and
// --strict.
struct ProgramArguments {
  std::optional<std::string> result_name;
  bool strict = false;
};

struct ProgramStreams {
  int console;       // standard output
  int report;        // standard error
  std::FILE* input;  // standard input, for the name prompt
};

// The exit status of the run (0 after a normal end, then the result file is
// written; see quilar --help). Call HandleEndingSignals first.
int RunQuilar(const ProgramArguments& arguments, const ProgramStreams& streams);

// The end of a run whose result file is written but not yet in place.
struct PendingEnd {
  bool pending = false;  // the result file waits for FinishQuilar
  ResultFileDraft draft;
  bool console_failed = false;
};

// RunQuilar for a caller that makes the files of many runs durable at once: a
// normal end whose result file could be written gives 0 with `end.pending`
// set, and FinishQuilar gives the run's exit status once the caller has
// synced the file system (see ResultFileDraft).
int RunQuilar(const ProgramArguments& arguments, const ProgramStreams& streams, PendingEnd& end);
int FinishQuilar(PendingEnd& end, int report);

}  // namespace quilar::cli
