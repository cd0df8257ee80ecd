#pragma once
// Test helper: points the console at a temporary file and reads back the bytes
// that reached it.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "textio/console.h"

namespace quilar {

class ConsoleCapture {
 public:
  ConsoleCapture() : file_(std::tmpfile()) { SetConsoleDescriptor(fileno(file_)); }
  ~ConsoleCapture() {
    SetConsoleDescriptor(STDOUT_FILENO);
    std::fclose(file_);
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // Everything the console has handed to the operating system so far.
  std::string Written() const {
    struct stat info {};
    fstat(fileno(file_), &info);
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    const ssize_t n = pread(fileno(file_), bytes.data(), bytes.size(), 0);
    bytes.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return bytes;
  }

 private:
  std::FILE* file_;
};

}  // namespace quilar
