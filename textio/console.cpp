#include "textio/console.h"

namespace quilar {
namespace {

// A run that prints a line every step hands its console to the sink in pieces
// of about this size, not line by line.
constexpr std::size_t kDeliverAt = 64 * 1024;

constexpr std::string_view kLineEnd = "\r\n";

void Put(Console& console, std::string_view bytes) {
  if (!console.muted) console.buffer.append(bytes);
}

void Deliver(Console& console) {
  if (console.committed == 0) return;
  if (console.sink) console.sink(std::string_view(console.buffer).substr(0, console.committed));
  console.buffer.erase(0, console.committed);
  console.committed = 0;
}

}  // namespace

// A record's line end is written only when the next console output needs it,
// so the first character of every record (the carriage control) is dropped and
// the line it opens stays open until then.
void WriteConsoleRecord(Console& console, std::string_view record) {
  if (console.line_end_pending) Put(console, kLineEnd);
  if (!record.empty()) Put(console, record.substr(1));
  console.line_end_pending = true;
}

// Ends the open console line before the stop message or the file-name prompt;
// the pending line end stays set, so the end of the run writes another.
void WritePendingLineEnd(Console& console) {
  if (console.line_end_pending) Put(console, kLineEnd);
}

void WriteConsoleText(Console& console, std::string_view text) { Put(console, text); }

void CommitConsole(Console& console) {
  console.committed = console.buffer.size();
  console.committed_pending = console.line_end_pending;
  if (console.committed >= kDeliverAt) Deliver(console);
}

void UndoConsole(Console& console) {
  console.buffer.resize(console.committed);
  console.line_end_pending = console.committed_pending;
}

void DeliverConsole(Console& console) {
  console.committed = console.buffer.size();
  console.committed_pending = console.line_end_pending;
  Deliver(console);
}

// The last open line gets its line end.
void FinishConsole(Console& console) {
  if (console.line_end_pending) Put(console, kLineEnd);
  console.line_end_pending = false;
  DeliverConsole(console);
}

}  // namespace quilar
