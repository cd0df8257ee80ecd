#pragma once
// Console records on standard output. Output is buffered in the program and
// always written out before the process ends, on every path.

#include <string_view>

namespace quilar {

// Writes a pending line end (CR LF) and clears it, then the record without its
// first character (the carriage-control blank), then marks a line end pending.
void WriteConsoleRecord(std::string_view record);

// Writes CR LF if a line end is pending, without clearing it (before the stop
// message and before the file-name prompt).
void WritePendingLineEnd();

// Writes raw bytes to standard output (the stop message, the prompt).
void WriteConsoleText(std::string_view text);

// Hands everything buffered to the operating system (before reading standard
// input, for example).
void FlushConsole();

// End of the run: writes the pending line end if any, then flushes. Returns false
// when any write to standard output failed during the run.
bool FinishConsole();

// The same as FinishConsole, safe to call from a signal handler that interrupted
// model arithmetic (never console code).
void FinishConsoleFromSignal();

// Points the console at another file descriptor and starts it afresh: nothing
// buffered, no line end pending, no write failure recorded. The program itself
// always writes to standard output; tests give it a file of their own.
void SetConsoleDescriptor(int fd);

}  // namespace quilar
