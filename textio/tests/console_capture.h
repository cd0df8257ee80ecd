#pragma once
// Test helper: a console whose sink keeps every byte handed to it.

#include <string>
#include <string_view>

#include "textio/console.h"

namespace quilar {

class ConsoleCapture {
 public:
  ConsoleCapture() {
    console.sink = [this](std::string_view bytes) { written_.append(bytes); };
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // Everything the console has handed to its sink so far.
  const std::string& Written() const { return written_; }

  Console console;

 private:
  std::string written_;
};

}  // namespace quilar
