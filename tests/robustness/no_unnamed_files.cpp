// A file system without unnamed files, for the tests of the result file: loaded
// with LD_PRELOAD, it refuses every open with O_TMPFILE as such file systems do
// (EOPNOTSUPP), so that the writer takes its other way, a temporary file named
// beside the result, and its failures can be tested there too.

#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

namespace {

using OpenFunction = int (*)(const char*, int, ...);

int OpenRefusingUnnamed(const char* name, const char* path, int flags, va_list arguments) {
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const mode_t mode = (flags & O_CREAT) != 0 ? va_arg(arguments, mode_t) : 0;
  const auto next = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, name));
  return next(path, flags, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int fd = OpenRefusingUnnamed("open", path, flags, arguments);
  va_end(arguments);
  return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int fd = OpenRefusingUnnamed("open64", path, flags, arguments);
  va_end(arguments);
  return fd;
}
