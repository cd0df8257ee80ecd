#pragma once
// The console of one run: its records in the order the run writes them, each
// shown without its first character (the carriage control), each line ended by
// CR LF only when the next output needs it.
//
// The bytes collect in the run's own buffer and reach the sink in large pieces.
// What the run writes after the last commit is tentative: a pass of the step
// loop whose arithmetic must be done again (run/run_driver.cpp) takes its
// output back, and a console that is muted writes nothing while keeping track
// of its line ends, so that the pass done again writes exactly the same bytes.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace quilar {

struct Console {
  // Receives the bytes, in order, in pieces of any size; never called with
  // tentative bytes.
  std::function<void(std::string_view)> sink;

  std::string buffer;              // bytes not yet delivered
  std::size_t committed = 0;       // of them, final ones
  bool line_end_pending = false;   // the last record's line end is still to come
  bool committed_pending = false;  // line_end_pending at the last commit
  bool muted = false;              // writes change nothing but the line end state
};

// Writes a pending line end (CR LF) and clears it, then the record without its
// first character, then marks a line end pending.
void WriteConsoleRecord(Console& console, std::string_view record);

// Writes CR LF if a line end is pending, without clearing it (before the stop
// message and before the file-name prompt).
void WritePendingLineEnd(Console& console);

// Writes raw bytes (the stop message, the prompt).
void WriteConsoleText(Console& console, std::string_view text);

// Makes everything written so far final; hands the buffer to the sink once it
// is large.
void CommitConsole(Console& console);

// Takes back everything written since the last commit.
void UndoConsole(Console& console);

// Commits and hands everything to the sink now (before standard input is read,
// for example).
void DeliverConsole(Console& console);

// End of the run on every path: the pending line end, if any, then everything
// to the sink.
void FinishConsole(Console& console);

}  // namespace quilar
