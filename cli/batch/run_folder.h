#pragma once
// A sweep's run folder as its helpers keep it: one run at a time, under the
// lock on run.lock, held for as long as the run goes on; a folder that holds
// exit-status has finished; the exit status is written there atomically once
// quilar has ended by itself. The working directory is the folder.

#include <string>

namespace quilar::sweep {

inline constexpr int kFolderBusy = 75;
inline constexpr int kWorkingDirectory = -100;  // AT_FDCWD

enum class FolderHold { kHeld, kBusy, kCannotOpen, kCannotLock };

// Opens run.lock and takes its lock without waiting; `lock` is the open file
// (kept open for as long as the run goes on), -1 unless kHeld; errno tells
// why it cannot be opened or locked. `inherited`: the
// lock stays open across exec, for quilar to hold it too.
FolderHold HoldFolder(int& lock, bool inherited);

// Whether the folder holds exit-status; otherwise removes a left exit-status.tmp.
bool RunFinished();

// Writes exit-status through exit-status.tmp, in the folder open as `folder`
// (the working directory by default); false when it cannot.
bool WriteExitStatus(int status, int folder = kWorkingDirectory);

// The names of the folder's files.
extern const char* const kRunLock;
extern const char* const kExitStatusFile;

}  // namespace quilar::sweep
