/*
 * Keeps a run folder's state in files: a flock on run.lock marks a run under way, and the mere
 * presence of exit-status marks a finished one. The lock has to come before RunFinished, which
 * deletes the temporary file that a run still going could be writing.
 */
#include "cli/batch/run_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quilar::sweep {
namespace {

constexpr const char* kExitStatusTemporary = "exit-status.tmp";

}  // namespace

const char* const kRunLock = "run.lock";
const char* const kExitStatusFile = "exit-status";

FolderHold HoldFolder(int& lock, bool inherited) {
  lock = open(kRunLock, O_RDWR | O_CREAT | (inherited ? 0 : O_CLOEXEC), 0644);
  if (lock < 0) return FolderHold::kCannotOpen;
  if (flock(lock, LOCK_EX | LOCK_NB) == 0) return FolderHold::kHeld;
  // close may overwrite errno, which the caller reports, so it is saved here and put back.
  const int error = errno;
  close(lock);
  lock = -1;
  errno = error;
  return error == EWOULDBLOCK ? FolderHold::kBusy : FolderHold::kCannotLock;
}

bool RunFinished() {
  struct stat info {};
  if (stat(kExitStatusFile, &info) == 0) return true;
  unlink(kExitStatusTemporary);
  return false;
}

bool WriteExitStatus(int status, int folder) {
  static_assert(kWorkingDirectory == AT_FDCWD);
  const std::string text = std::to_string(status) + "\n";
  const int fd =
      openat(folder, kExitStatusTemporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // The descriptor is closed even after a short write, and a failed close also keeps the rename
  // from happening.
  if (close(fd) != 0 || !written) return false;
  return renameat(folder, kExitStatusTemporary, folder, kExitStatusFile) == 0;
}

}  // namespace quilar::sweep
