#pragma once
// The lock of a sweep's folder (OUTDIR/.quilar-sweep.lock): a sweep that runs
// here, merges, or writes the files of --emit holds it alone; the tasks of an
// emitted sweep (SLURM, GNU parallel) hold it together, so that they run side
// by side while no sweep merges or removes what they write. It is released
// when the process ends, however it ends.

#include <string>

#include "cli/sweep/output_folder.h"

namespace quilar::sweep {

inline constexpr const char* kLockFile = ".quilar-sweep.lock";

enum class LockUse { kAlone, kShared };

class SweepLock {
 public:
  SweepLock() = default;
  ~SweepLock();
  SweepLock(const SweepLock&) = delete;
  SweepLock& operator=(const SweepLock&) = delete;

  // Takes the lock: alone without waiting (false, with the message, when
  // another holds it), shared waiting for a sweep that holds it alone.
  bool Take(const Folder& outdir, LockUse use, std::string& message);

 private:
  int fd_ = -1;
};

}  // namespace quilar::sweep
