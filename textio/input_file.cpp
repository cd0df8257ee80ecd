/*
 * Opens a path for reading and yields a descriptor the caller must close, or -1 with `error` set
 * unless it is a regular file.
 */
#include "quilar/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quilar {

int OpenInputFile(const char* path, int& error) {
  // Without O_NONBLOCK, a FIFO with no writer would block here, before the type check.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return -1;
  }
  // Best effort: if fcntl fails, the descriptor is still returned.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace quilar
