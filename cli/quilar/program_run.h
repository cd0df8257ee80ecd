#pragma once
// The run of the quilar program: Quifile.dat in the working directory, its
// console to one file descriptor, its warnings ("quilar: warning: ...", each
// as soon as it is known) and the report of an end that is not normal
// ("quilar: ...") to another, the answers to the name prompt from a stream,
// and the result file written beside the parameter file.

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

}  // namespace quilar::cli
