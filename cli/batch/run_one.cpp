// quilar-run-one: one run of a sweep in its run folder, with the folder kept
// to that one run.
//
//   quilar-run-one QUILAR FOLDER [--until-input-ends] [--strict]
//
// In FOLDER it takes the lock on run.lock, which is held for as long as the
// run goes on (by this process and by quilar, which inherits it), so that no
// second run can start there and a sweep can tell a run under way from one
// that has ended. A folder that holds exit-status has finished and is left
// alone (exit status 0). Otherwise quilar runs there with standard input from
// /dev/null, standard output into stdout.txt and standard error into
// stderr.txt, and when it has ended by itself its exit status is written to
// exit-status (through exit-status.tmp, so that it is never seen half
// written). A run stopped from outside (hang-up, interrupt, kill, termination)
// gets none, so that a resumed sweep runs it again.
//
// quilar ends with this process, whatever ends it. With --until-input-ends the
// run also ends when standard input reaches its end: the sweep that started
// the run holds the other end of that pipe, so a sweep that is killed takes
// its runs with it. With --strict quilar runs with --strict.
//
// Exit status: quilar's, 128 + the signal's number when it was stopped, 75
// when another run holds the folder, 1 when the folder cannot be used.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/batch/run_folder.h"
#include "cli/program_version.h"

namespace {

using quilar::sweep::FolderHold;

int Fail(const std::string& what) {
  std::fprintf(stderr, "quilar-run-one: %s: %s\n", what.c_str(), std::strerror(errno));
  return 1;
}

// In the child, between fork and exec: quilar dies with this process, reads
// nothing, and writes into the run's files.
[[noreturn]] void StartQuilar(const char* quilar, bool strict, pid_t parent) {
#ifdef __linux__
  prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  if (getppid() != parent) _exit(137);  // the parent was gone before the line above
  const int in = open("/dev/null", O_RDONLY);
  const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
    _exit(126);
  }
  close(in);
  close(out);
  close(err);
  if (strict) {
    execl(quilar, quilar, "--strict", static_cast<char*>(nullptr));
  } else {
    execl(quilar, quilar, static_cast<char*>(nullptr));
  }
  const int code = errno == ENOENT ? 127 : 126;
  std::fprintf(stderr, "quilar-run-one: cannot run %s: %s\n", quilar, std::strerror(errno));
  _exit(code);
}

// Ends the run when standard input reaches its end. The child is killed only
// while it has not been reaped, so that its process id cannot have gone to
// another process.
struct InputWatch {
  std::mutex mutex;
  bool ended = false;  // the child has ended; it is not killed any more
  pid_t child = 0;

  void Watch() {
    char buffer[256];
    for (;;) {
      const ssize_t got = read(0, buffer, sizeof buffer);
      if (got == 0 || (got < 0 && errno != EINTR)) break;
    }
    const std::lock_guard<std::mutex> hold(mutex);
    if (!ended) kill(child, SIGKILL);
  }
};

}  // namespace

constexpr const char* kUsage =
    "usage: quilar-run-one QUILAR FOLDER [--until-input-ends] [--strict]\n"
    "\n"
    "One run of a sweep in its run folder, kept to that one run: quilar-run-one\n"
    "holds FOLDER/run.lock while QUILAR runs there (standard input /dev/null,\n"
    "standard output into stdout.txt, standard error into stderr.txt) and then\n"
    "writes its exit status into exit-status. A folder that holds exit-status has\n"
    "finished and is left alone; a run stopped from outside gets no exit status.\n"
    "\n"
    "  --until-input-ends  the run also ends when standard input reaches its end\n"
    "  --strict            runs QUILAR with --strict\n"
    "  -h, --help          this text\n"
    "      --version       the version\n"
    "\n"
    "Exit status: quilar's; 128 + the signal's number when it was stopped, 75 when\n"
    "another run holds the folder, 1 when the folder cannot be used, 2 for a wrong\n"
    "command line.\n";

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "-h" || std::string_view(argv[1]) == "--help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    return quilar::cli::PrintVersion("quilar-run-one");
  }
  bool watch = false;
  bool strict = false;
  std::vector<const char*> named;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--until-input-ends") {
      watch = true;
    } else if (argument == "--strict") {
      strict = true;
    } else {
      named.push_back(argv[i]);
    }
  }
  if (named.size() != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const char* const quilar = named[0];
  const std::string folder = named[1];
  if (chdir(folder.c_str()) != 0) return Fail("cannot enter " + folder);

  // Inherited: quilar holds the lock too, for as long as it lives.
  int lock = -1;
  switch (quilar::sweep::HoldFolder(lock, true)) {
    case FolderHold::kHeld:
      break;
    case FolderHold::kCannotOpen:
      return Fail("cannot open " + folder + "/" + quilar::sweep::kRunLock);
    case FolderHold::kCannotLock:
      return Fail("cannot lock " + folder + "/" + quilar::sweep::kRunLock);
    case FolderHold::kBusy:
      std::fprintf(stderr, "quilar-run-one: a run is going on in %s already\n", folder.c_str());
      return quilar::sweep::kFolderBusy;
  }
  if (quilar::sweep::RunFinished()) return 0;

  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) return Fail("cannot start quilar in " + folder);
  if (child == 0) StartQuilar(quilar, strict, parent);

  // Static, because the watcher may still be reading when main returns.
  static InputWatch input;
  input.child = child;
  std::thread watcher;
  if (watch) {
    watcher = std::thread(&InputWatch::Watch, &input);
    watcher.detach();
  }
  // Waits without reaping, so that the watcher may still kill the child.
  siginfo_t ended{};
  while (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return Fail("cannot wait for quilar in " + folder);
  }
  {
    const std::lock_guard<std::mutex> hold(input.mutex);
    input.ended = true;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return Fail("cannot wait for quilar in " + folder);
  }
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    if (signal == SIGHUP || signal == SIGINT || signal == SIGKILL || signal == SIGTERM) {
      return 128 + signal;
    }
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (!quilar::sweep::WriteExitStatus(code)) {
    return Fail("cannot write " + folder + "/" + quilar::sweep::kExitStatusFile);
  }
  return code;
}
