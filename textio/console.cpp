#include "textio/console.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace quilar {

namespace {

// Console output collects here and goes to the operating system only when the
// buffer is full, before standard input is read and at the end of the run, so
// that a run printing a line every step does not pay a system call per line.
constexpr std::size_t kBufferSize = 64 * 1024;
char buffer[kBufferSize];
std::size_t buffered = 0;
int descriptor = STDOUT_FILENO;
bool line_end_pending = false;
bool write_failed = false;

constexpr char kLineEnd[] = {'\r', '\n'};

// The signal handler that may finish the console reads this state; keep the
// compiler from moving its stores past the end of a console call.
void Publish() { std::atomic_signal_fence(std::memory_order_seq_cst); }

// Hands bytes to the operating system, continuing after partial writes and
// interruptions; a failed write drops the rest and is remembered for the end.
// Uses only write(2), so the signal path can share it.
void WriteOut(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(descriptor, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      write_failed = true;
      return;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void WriteBuffered() {
  WriteOut(buffer, buffered);
  buffered = 0;
}

void Put(const char* data, std::size_t size) {
  if (size > kBufferSize - buffered) {
    WriteBuffered();
    if (size >= kBufferSize) {
      WriteOut(data, size);
      return;
    }
  }
  std::memcpy(buffer + buffered, data, size);
  buffered += size;
}

}  // namespace

// A record's line end is written only when the next console output needs it,
// so the first character of every record (the carriage control) is dropped and
// the line it opens stays open until then.
void WriteConsoleRecord(std::string_view record) {
  if (line_end_pending) {
    Put(kLineEnd, sizeof kLineEnd);
    line_end_pending = false;
  }
  if (!record.empty()) Put(record.data() + 1, record.size() - 1);
  line_end_pending = true;
  Publish();
}

// Ends the open console line before the stop message or the file-name prompt;
// the pending line end stays set, so the end of the run writes another.
void WritePendingLineEnd() {
  if (line_end_pending) Put(kLineEnd, sizeof kLineEnd);
  Publish();
}

void WriteConsoleText(std::string_view text) {
  Put(text.data(), text.size());
  Publish();
}

void FlushConsole() {
  WriteBuffered();
  Publish();
}

// End of the run on every path: the last open line gets its line end.
bool FinishConsole() {
  if (line_end_pending) {
    Put(kLineEnd, sizeof kLineEnd);
    line_end_pending = false;
  }
  WriteBuffered();
  Publish();
  return !write_failed;
}

// End of the run from a signal handler: the interrupted code was model
// arithmetic, so the buffer is consistent; only write(2) is called, nothing is
// allocated, and errno is left as it was found.
void FinishConsoleFromSignal() {
  const int saved_errno = errno;
  WriteOut(buffer, buffered);
  buffered = 0;
  if (line_end_pending) {
    WriteOut(kLineEnd, sizeof kLineEnd);
    line_end_pending = false;
  }
  errno = saved_errno;
}

void SetConsoleDescriptor(int fd) {
  descriptor = fd;
  buffered = 0;
  line_end_pending = false;
  write_failed = false;
  Publish();
}

}  // namespace quilar
