// Runs one program the way a sweep does (standard output to /dev/null) and
// prints its wall time in nanoseconds, its peak resident memory in KiB and its
// exit status. A small launcher of its own, because the peak that wait4 reports
// includes the memory of the process that forked before the exec: forked from
// Python it would be Python's.
//
// Usage: measure_process FOLDER PROGRAM [ARG...]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {

long long Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: measure_process FOLDER PROGRAM [ARG...]\n", stderr);
    return 2;
  }
  const long long start = Now();
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (chdir(argv[1]) != 0 || null < 0) _exit(127);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return 2;
  const long long wall = Now() - start;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%lld %ld %d\n", wall, usage.ru_maxrss, code);
  return 0;
}
