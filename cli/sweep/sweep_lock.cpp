/*
 * Guards the output folder with flock on a lock file. The lock belongs to the open descriptor, so
 * Take keeps it in fd_ and the SweepLock must live as long as the work it protects; the
 * destructor's close gives the lock up.
 */
#include "cli/sweep/sweep_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace quilar::sweep {

SweepLock::~SweepLock() {
  if (fd_ >= 0) close(fd_);
}

bool SweepLock::Take(const Folder& outdir, LockUse use, std::string& message) {
  if (std::optional<std::string> refused = outdir.RefuseLink(kLockFile)) {
    message = *refused;
    return false;
  }
  // Opened without truncating, never written: a planted hard link loses nothing.
  fd_ = openat(outdir.fd(), kLockFile, O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    // O_NOFOLLOW gives ELOOP when a link has appeared since the check above.
    message = errno == ELOOP ? outdir.RefuseLink(kLockFile).value_or(outdir.Shown(kLockFile))
                             : FileFailure("create", outdir.Shown(kLockFile), errno);
    return false;
  }
  int status = 0;
  do {
    // LOCK_NB makes the lone request fail at once with EWOULDBLOCK; only the shared one can sleep,
    // so only it is retried after a signal.
    status = flock(fd_, use == LockUse::kAlone ? LOCK_EX | LOCK_NB : LOCK_SH);
  } while (status != 0 && errno == EINTR && use == LockUse::kShared);
  if (status == 0) return true;
  message = errno == EWOULDBLOCK
                ? "another quilar-sweep, or a task of this sweep started by SLURM or GNU "
                  "parallel, is working in " +
                      outdir.Shown() + "; start the sweep again when it has ended"
                : FileFailure("lock", outdir.Shown(kLockFile), errno);
  return false;
}

}  // namespace quilar::sweep
