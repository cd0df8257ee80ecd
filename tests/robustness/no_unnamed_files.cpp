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
using OpenAtFunction = int (*)(int, const char*, int, ...);

bool Unnamed(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

mode_t ModeOf(int flags, va_list arguments) {
  return (flags & O_CREAT) != 0 || Unnamed(flags) ? va_arg(arguments, mode_t) : 0;
}

int OpenRefusingUnnamed(const char* name, const char* path, int flags, va_list arguments) {
  if (Unnamed(flags)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const mode_t mode = ModeOf(flags, arguments);
  const auto next = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, name));
  return next(path, flags, mode);
}

int OpenAtRefusingUnnamed(const char* name, int folder, const char* path, int flags,
                          va_list arguments) {
  if (Unnamed(flags)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const mode_t mode = ModeOf(flags, arguments);
  const auto next = reinterpret_cast<OpenAtFunction>(dlsym(RTLD_NEXT, name));
  return next(folder, path, flags, mode);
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

extern "C" int openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int fd = OpenAtRefusingUnnamed("openat", folder, path, flags, arguments);
  va_end(arguments);
  return fd;
}

extern "C" int openat64(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int fd = OpenAtRefusingUnnamed("openat64", folder, path, flags, arguments);
  va_end(arguments);
  return fd;
}
