/*
 * Writes a whole buffer to a descriptor, resuming after partial or interrupted writes.
 */
#include "quilar/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace quilar {

bool WriteAll(int fd, std::string_view bytes, int& error) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A zero return sets no errno, so EIO is reported instead.
      error = n < 0 ? errno : EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace quilar
