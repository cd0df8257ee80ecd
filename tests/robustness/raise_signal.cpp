// A signal at a chosen moment of replacing a file, for the tests of what a
// signal leaves behind. Loaded with LD_PRELOAD, it sends the process the
// signal QUILAR_RAISE_SIGNAL (a number) when QUILAR_RAISE_AT says:
//   write:N  right before the N-th write to the temporary file (N >= 1), a
//            file whose name holds ".tmp" or that has no name yet, so that
//            the temporary file holds part of the content;
//   rename   right before the temporary file is renamed over the target, when
//            it is complete and has its name.
// The signal is raised in the calling thread, so the program's handler runs
// before the write or the rename goes on.

#include <dlfcn.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int SignalWanted() {
  const char* text = std::getenv("QUILAR_RAISE_SIGNAL");
  return text != nullptr ? std::atoi(text) : 0;
}

// 0 when the moment is not a write; otherwise the write that gets the signal.
long WriteWanted() {
  const char* at = std::getenv("QUILAR_RAISE_AT");
  if (at == nullptr || std::strncmp(at, "write:", 6) != 0) return 0;
  return std::atol(at + 6);
}

bool RenameWanted() {
  const char* at = std::getenv("QUILAR_RAISE_AT");
  return at != nullptr && std::strcmp(at, "rename") == 0;
}

bool IsTemporary(const char* name) {
  return std::strstr(name, ".tmp") != nullptr || std::strstr(name, "(deleted)") != nullptr;
}

bool WritesTemporary(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char name[4096];
  const ssize_t length = readlink(link, name, sizeof name - 1);
  if (length <= 0) return false;
  name[length] = '\0';
  return IsTemporary(name);
}

long writes_seen = 0;

void BeforeWrite(int fd) {
  const long wanted = WriteWanted();
  if (wanted > 0 && WritesTemporary(fd) && ++writes_seen == wanted) raise(SignalWanted());
}

void BeforeRename(const char* from) {
  if (RenameWanted() && IsTemporary(from)) raise(SignalWanted());
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  BeforeWrite(fd);
  return Next<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, size);
}

extern "C" int rename(const char* from, const char* to) {
  BeforeRename(from);
  return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

extern "C" int renameat(int from_folder, const char* from, int to_folder, const char* to) {
  BeforeRename(from);
  return Next<int (*)(int, const char*, int, const char*)>("renameat")(from_folder, from, to_folder,
                                                                       to);
}

extern "C" int renameat2(int from_folder, const char* from, int to_folder, const char* to,
                         unsigned int flags) {
  BeforeRename(from);
  return Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2")(
      from_folder, from, to_folder, to, flags);
}
