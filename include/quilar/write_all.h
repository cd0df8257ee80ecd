#pragma once
// Hands bytes to a file descriptor until all are written, going on after a
// partial write or an interruption.

#include <cstddef>
#include <string_view>

namespace quilar {

// False, with the errno of the failure in `error`, when a write fails (a write
// that takes nothing counts as failing, with EIO).
bool WriteAll(int fd, std::string_view bytes, int& error);

}  // namespace quilar
