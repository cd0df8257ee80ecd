// quilar-run-batch: the runs of a sweep in many run folders, JOBS at a time,
// each made by quilar's own code (cli/program_run.h) in a worker process of
// this one rather than by a new process of quilar: no program is started, no
// dynamic loading and no start-up is paid per run, and the folders are kept as
// quilar-run-one keeps them.
//
//   quilar-run-batch [--strict] JOBS < FOLDERS
//
// The folders come on standard input, one a line, up to an empty line or the
// end of the input; a relative name is a folder of the caller's working
// directory (held open from the start, whichever folder a process is in). A
// list closed by an empty line on a pipe, socket or terminal is held: the runs
// end when standard input then reaches its end (the sweep holds the other end,
// so a sweep that is killed takes its runs with it), and standard error says
// so. A list read from a file, or ended by the end of the input, is run to its
// end. Each worker takes the next folder, enters it, takes the lock on run.lock
// (held for as long as the run goes on), leaves alone a folder whose run is
// under way or that holds exit-status, and otherwise makes the run there as
// quilar would (standard input /dev/null, standard output into stdout.txt,
// standard error into stderr.txt), then writes exit-status atomically.
// Standard output gets the number (from 0, in the order given) of each folder
// whose turn is over, one a line, as soon as it is, followed by the exit status
// where this program marked the run finished. A worker that dies with
// its run (a fault of the process itself) leaves the exit status 128 + the
// signal's number, as quilar-run-one does for quilar, and another takes its
// place; a run stopped from outside (hang-up, interrupt, kill, termination)
// gets none, so that a resumed sweep runs it again.
//
// The workers end with this process, whatever ends it. With --strict the runs
// are those of quilar --strict.
//
// Exit status: 0 once every folder has had its turn, 128 + the signal's number
// when it was stopped, 1 when it cannot start, 2 for a wrong command line.

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/batch/run_folder.h"
#include "cli/ending_signals.h"
#include "cli/program_run.h"
#include "cli/program_version.h"

namespace {

constexpr int kMostJobs = 1024;
constexpr int kNoFolder = -1;

// What the workers share with this process: the next folder to take and the
// folder each worker has in hand.
struct Shared {
  bool strict = false;  // the runs are those of quilar --strict
  std::atomic<int> next{0};
  std::atomic<int> in_hand[kMostJobs];
};
static_assert(std::atomic<int>::is_always_lock_free);

int Fail(const char* what) {
  std::fprintf(stderr, "quilar-run-batch: %s: %s\n", what, std::strerror(errno));
  return 1;
}

// The line of a folder whose turn is over: its number, and the exit status
// where this program marked its run finished.
void Tell(int report, int folder, int status = -1) {
  char line[32];
  const int length = status >= 0 ? std::snprintf(line, sizeof line, "%d %d\n", folder, status)
                                 : std::snprintf(line, sizeof line, "%d\n", folder);
  (void)!write(report, line, static_cast<std::size_t>(length));  // a few bytes: one write
}

// A run made and not yet marked finished: its folder and lock, its stderr.txt
// for the end's report, and its exit status or the end still to finish.
struct Turn {
  int folder = kNoFolder;
  int directory = -1;
  int lock = -1;
  int report = -1;
  int status = 0;
  quilar::cli::PendingEnd end;
};

// The runs of a group are marked finished together: one sync of the file
// system puts the content of all their files on the disk, then the result
// files take their places, and a second sync puts the names there too, before
// any exit-status is written. A group closes after this long or this many runs.
// Only the marking puts result files in place (their temporary files are
// unnamed until then), so it alone uses the process's temporary-file watch.
// A run of a group holds five files open until it is marked (its folder, its
// lock, stderr.txt, the result's temporary file and folder), and a worker has
// two groups at a time, the one that runs and the one being marked: a group
// is kept to what the limit of open files allows (MostInGroup).
constexpr auto kGroupTime = std::chrono::milliseconds(100);
constexpr std::size_t kMostInGroup = 64;
constexpr std::size_t kFilesPerRun = 5;
constexpr std::size_t kFilesBesides = 32;  // the run's own, standard streams and the like

// The runs a group may hold under the limit of open files, raised as far as
// the system lets it go first.
std::size_t MostInGroup() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return 1;
  if (files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &files) != 0) getrlimit(RLIMIT_NOFILE, &files);
  }
  if (files.rlim_cur == RLIM_INFINITY) return kMostInGroup;
  const std::size_t open = static_cast<std::size_t>(files.rlim_cur);
  if (open <= kFilesBesides + 2 * kFilesPerRun) return 1;
  return std::min(kMostInGroup, (open - kFilesBesides) / (2 * kFilesPerRun));
}

void CloseTurn(Turn& turn) {
  for (const int fd : {turn.report, turn.lock, turn.directory}) {
    if (fd >= 0) close(fd);
  }
}

// Syncs every file system that holds a folder of the group.
bool SyncGroup(const std::vector<Turn>& group) {
  std::vector<dev_t> synced;
  for (const Turn& turn : group) {
    struct stat info {};
    if (fstat(turn.directory, &info) != 0) return false;
    if (std::find(synced.begin(), synced.end(), info.st_dev) != synced.end()) continue;
    if (syncfs(turn.directory) != 0) return false;
    synced.push_back(info.st_dev);
  }
  return true;
}

void MarkGroup(std::vector<Turn>& group, int report) {
  if (group.empty()) return;
  bool synced = SyncGroup(group);
  for (Turn& turn : group) {
    if (turn.end.pending) turn.status = quilar::cli::FinishQuilar(turn.end, turn.report);
  }
  synced = SyncGroup(group) && synced;
  for (Turn& turn : group) {
    // A sync that failed leaves the runs unfinished: a resumed sweep runs them again.
    const bool marked = synced && quilar::sweep::WriteExitStatus(turn.status, turn.directory);
    CloseTurn(turn);
    Tell(report, turn.folder, marked ? turn.status : -1);
  }
  group.clear();
}

// Makes the folder at `path` the working directory, a relative path taken in
// the caller's working directory `caller`; the open folder, or -1.
int EnterFolder(int caller, const char* path) {
  const int folder = openat(caller, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0 && fchdir(folder) != 0) {
    close(folder);
    return -1;
  }
  return folder;
}

// One folder's turn in a worker: a run made there joins the group; a folder
// whose run is under way or has finished is left alone. The working directory
// is left at /.
void TakeTurn(Shared& shared, int worker, int caller, const char* path, int folder,
              std::vector<Turn>& group, int report) {
  Turn turn;
  turn.folder = folder;
  turn.directory = EnterFolder(caller, path);
  if (turn.directory >= 0) {
    if (quilar::sweep::HoldFolder(turn.lock, false) == quilar::sweep::FolderHold::kHeld &&
        !quilar::sweep::RunFinished()) {
      const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      turn.report = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      std::FILE* in = std::fopen("/dev/null", "re");
      if (out >= 0 && turn.report >= 0 && in != nullptr) {
        shared.in_hand[worker].store(folder);
        quilar::cli::ProgramArguments arguments;
        arguments.strict = shared.strict;
        turn.status = quilar::cli::RunQuilar(arguments, {out, turn.report, in}, turn.end);
        shared.in_hand[worker].store(kNoFolder);
      } else {
        turn.status = 126;  // as for a quilar that cannot start
      }
      if (out >= 0) close(out);
      if (in != nullptr) std::fclose(in);
      chdir("/");
      group.push_back(std::move(turn));
      return;
    }
  }
  chdir("/");
  CloseTurn(turn);
  Tell(report, folder);
}

[[noreturn]] void Work(Shared& shared, int worker, int caller, char** folders, int count,
                       int report, pid_t parent) {
#ifdef __linux__
  prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  if (getppid() != parent) _exit(137);  // the parent was gone before the line above
  quilar::cli::HandleEndingSignals();
  const std::size_t most = MostInGroup();
  // A group is marked finished in a thread of its own while the next one runs;
  // one group at a time.
  std::thread marking;
  std::vector<Turn> group;
  auto opened = std::chrono::steady_clock::now();
  for (;;) {
    const int folder = shared.next.fetch_add(1);
    if (folder >= count) break;
    if (group.empty()) opened = std::chrono::steady_clock::now();
    TakeTurn(shared, worker, caller, folders[folder], folder, group, report);
    if (group.size() >= most || std::chrono::steady_clock::now() - opened >= kGroupTime) {
      if (marking.joinable()) marking.join();
      marking =
          std::thread([done = std::move(group), report]() mutable { MarkGroup(done, report); });
      group.clear();
    }
  }
  if (marking.joinable()) marking.join();
  MarkGroup(group, report);
  _exit(0);
}

// The exit status of a run whose worker died in it, written under the
// folder's lock, which the worker's death has given up.
void EndedWithWorker(int caller, const char* path, int signal) {
  if (signal == SIGHUP || signal == SIGINT || signal == SIGKILL || signal == SIGTERM) return;
  const int folder = EnterFolder(caller, path);
  if (folder < 0) return;
  int lock = -1;
  if (quilar::sweep::HoldFolder(lock, false) == quilar::sweep::FolderHold::kHeld) {
    if (!quilar::sweep::RunFinished()) quilar::sweep::WriteExitStatus(128 + signal);
    close(lock);
  }
  close(folder);
  chdir("/");
}

// The folders, one a line, up to an empty line or the end of the input;
// `closed` tells whether an empty line ended them. The sweep sends nothing
// after the empty line.
std::vector<std::string> ReadFolders(bool& closed) {
  std::string text;
  char buffer[65536];
  while (text != "\n" && text.find("\n\n") == std::string::npos) {
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  std::vector<std::string> folders;
  closed = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (end == at) {
      closed = true;
      break;
    }
    folders.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return folders;
}

}  // namespace

constexpr const char* kUsage =
    "usage: quilar-run-batch [--strict] JOBS < FOLDERS\n"
    "\n"
    "The runs of a sweep in the run folders named on standard input (one a line, up\n"
    "to an empty line), JOBS at a time (1 to 1024), each made by quilar's own code\n"
    "in a worker process and kept as quilar-run-one keeps its folder: run.lock held\n"
    "while the run goes on, stdout.txt, stderr.txt, the result file and, once they\n"
    "are on the disk, exit-status. Standard output gets the number of each folder\n"
    "whose turn is over, with the exit status where this program marked its run\n"
    "finished. Standard input reaching its end stops every run.\n"
    "\n"
    "  --strict       the runs of quilar --strict\n"
    "  -h, --help     this text\n"
    "      --version  the version\n"
    "\n"
    "Exit status: 0 once every folder has had its turn, 128 + the signal's number\n"
    "when it was stopped, 1 when it cannot start, 2 for a wrong command line.\n";

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "-h" || std::string_view(argv[1]) == "--help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    return quilar::cli::PrintVersion("quilar-run-batch");
  }
  const bool strict = argc == 3 && std::string_view(argv[1]) == "--strict";
  const int jobs = argc == 2 || strict ? std::atoi(argv[argc - 1]) : 0;
  if (jobs < 1 || jobs > kMostJobs) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  bool closed = false;
  std::vector<std::string> names = ReadFolders(closed);
  // Relative names are the caller's folders, wherever a process of this one is.
  const int caller = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (caller < 0 && std::any_of(names.begin(), names.end(),
                                [](const std::string& name) { return name.front() != '/'; })) {
    return Fail("cannot open the working directory for its folders");
  }
  struct stat input {};
  const bool held = closed && (fstat(STDIN_FILENO, &input) != 0 || !S_ISREG(input.st_mode));
  std::vector<char*> list;
  for (std::string& name : names) list.push_back(name.data());
  char** const folders = list.data();
  const int count = static_cast<int>(list.size());
  void* memory =
      mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return Fail("cannot share memory with the workers");
  Shared& shared = *new (memory) Shared;
  shared.strict = strict;
  for (auto& folder : shared.in_hand) folder.store(kNoFolder);
  int reports[2];
  if (pipe2(reports, O_CLOEXEC) != 0) return Fail("cannot make a pipe for the workers");

  const pid_t parent = getpid();
  const std::size_t worker_count = static_cast<std::size_t>(std::min(jobs, std::max(count, 1)));
  std::vector<std::atomic<pid_t>> workers(worker_count);
  const auto start = [&](std::size_t w) {
    const pid_t pid = fork();
    if (pid == 0) Work(shared, static_cast<int>(w), caller, folders, count, reports[1], parent);
    workers[w].store(pid);
    return pid > 0;
  };
  for (std::size_t w = 0; w < worker_count; ++w) {
    if (!start(w)) return Fail("cannot start a worker");
  }

  // The end of a held input stops everything: every worker dies, with the run
  // it has in hand, which gets no exit status; this process ends once they are
  // gone, and their locks with them.
  static std::atomic<bool> stopped{false};
  if (held) {
    std::thread([&workers] {
      char buffer[256];
      for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0 || (got < 0 && errno != EINTR)) break;
      }
      stopped.store(true);
      for (const std::atomic<pid_t>& worker : workers) kill(worker.load(), SIGKILL);
    }).detach();
  }

  // Forwards the workers' lines until the last writer is gone.
  std::thread forward([&] {
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(reports[0], buffer, sizeof buffer);
      if (got == 0 || (got < 0 && errno != EINTR)) break;
      if (got > 0) (void)!write(STDOUT_FILENO, buffer, static_cast<std::size_t>(got));
    }
  });
  // Waits for the workers; replaces one that died while folders are left.
  std::size_t running = worker_count;
  while (running > 0) {
    int status = 0;
    const pid_t pid = wait(&status);
    if (pid < 0) {
      if (errno == EINTR) continue;
      break;
    }
    std::size_t w = 0;
    while (w < worker_count && workers[w].load() != pid) ++w;
    if (w == worker_count) continue;
    --running;
    if (!WIFSIGNALED(status)) continue;
    const int signal = WTERMSIG(status);
    const int folder = shared.in_hand[w].exchange(kNoFolder);
    if (signal == SIGHUP || signal == SIGINT || signal == SIGTERM) {
      // Stopped from outside: this process is told the same and ends with it.
      continue;
    }
    if (folder != kNoFolder) {
      EndedWithWorker(caller, folders[folder], signal);
      Tell(reports[1], folder);
    }
    if (shared.next.load() < count && signal != SIGKILL && !stopped.load()) {
      if (!start(w)) return Fail("cannot start a worker");
      if (stopped.load()) kill(workers[w].load(), SIGKILL);  // stopped while it started
      ++running;
    }
  }
  close(reports[1]);
  forward.join();
  if (!stopped.load()) return 0;
  std::fputs("quilar-run-batch: standard input ended: the runs were stopped\n", stderr);
  return 128 + SIGKILL;
}
