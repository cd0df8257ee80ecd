#pragma once
// Replacing a file as a whole, so that a reader finds the old content or the
// new, never a part: the new content is written to a temporary file in the
// target's folder (unnamed where the file system allows it), flushed to disk,
// given a short name of its own and renamed over the target.
//
// What is replaced:
// - a regular file, or nothing yet: atomically, as above. A replaced file keeps
//   its permission bits and, where the user may set them, its owner and group.
// - a symbolic link: the file it leads to, in that file's folder; the link
//   stays as it is.
// - a character device or a FIFO (/dev/null, a named pipe): never replaced;
//   the content is written straight into it. A FIFO that no process reads
//   fails at once ("open", ENXIO) instead of waiting.
// - a folder: refused ("rename", EISDIR); a block device or a socket: refused
//   ("open", ENOTSUP). Nothing that is not a regular file is ever unlinked or
//   renamed over.
// - a file that is immutable or append-only, or one in an append-only folder:
//   refused by Begin ("rename", EPERM) before anything is made, since the
//   rename would fail (and a temporary name in an append-only folder could not
//   be removed); in an immutable folder ("create", EPERM).
//
// The temporary file's name is short whatever the target's ("." and at most
// 24 bytes of the target's name, ".tmp" and 8 random characters), so a target
// whose name is as long as the file system allows can be replaced.
//
// A process that ends by a signal while the temporary file has a name would
// leave it behind. The core installs no signal handler: a front end that
// handles SIGTERM, SIGINT and SIGHUP hands a TemporaryFileWatch to every
// replacement and calls its RemoveTemporary() from the handler before it ends.
// Nothing here keeps state outside the objects; replacements in different
// objects are independent.

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "quilar/temporary_file_watch.h"

namespace quilar {

// The outcome of a step: the operation that failed ("create", "open", "write",
// "rename") and its errno.
struct ReplaceOutcome {
  bool ok = true;
  const char* operation = "";
  int error = 0;
};

// One replacement: Begin, write the content to fd(), Commit. Destroyed or
// abandoned before Commit has succeeded, it removes its temporary file and
// leaves the target as it was (a device or FIFO keeps what was written).
class FileReplacement {
 public:
  explicit FileReplacement(TemporaryFileWatch* watch = nullptr) : watch_(watch) {}
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement() { Abandon(); }

  // Finds what `path` names and opens the file the content goes to.
  ReplaceOutcome Begin(const std::string& path);

  // The open file for the content, -1 before Begin and after Commit.
  int fd() const { return fd_; }

  // True when the content goes straight into a device or FIFO: no fsync, no
  // rename, and what is written is not taken back.
  bool WritesStraight() const { return kind_ == Kind::kStraight; }

  // Gives the written content the target's place: the permissions of the file
  // replaced, fsync, a name, rename, fsync of the folder. For a device or FIFO:
  // close.
  ReplaceOutcome Commit();

  // The same without either fsync, for a caller that makes many replacements
  // durable at once: it syncs the file system after writing the content and
  // before this call, and again after it. Only for an unnamed temporary file,
  // which nothing can leave behind in the meantime.
  ReplaceOutcome CommitSynced();

  // Whether the temporary file has no name until Commit (the file system has
  // unnamed files).
  bool Unnamed() const { return kind_ == Kind::kUnnamed; }

  // Removes the temporary file (if any) and closes everything.
  void Abandon() noexcept;

 private:
  enum class Kind { kNone, kUnnamed, kNamed, kStraight };

  ReplaceOutcome Place(bool sync);
  ReplaceOutcome OpenStraight(const std::string& path);
  ReplaceOutcome CreateTemporary();
  ReplaceOutcome NameTemporary();
  void NextTemporaryName();
  void KeepOwnerAndMode();

  TemporaryFileWatch* watch_;
  Kind kind_ = Kind::kNone;
  int folder_ = -1;  // the target's folder (O_PATH)
  int fd_ = -1;
  std::string base_;                                     // the target's name in folder_
  char temporary_[TemporaryFileWatch::kNameBytes] = {};  // its name, once it has one
  bool temporary_named_ = false;
  bool replacing_ = false;  // a regular file is there: keep its mode and owner
  mode_t old_mode_ = 0;
  uid_t old_uid_ = 0;
  gid_t old_gid_ = 0;
  unsigned long long random_state_ = 0;
};

// Replaces the file at `path` with `bytes` in one call (Begin, WriteAll,
// Commit): the old content stays whole on any failure, whose step and errno
// the outcome gives (FileFailureText words it).
ReplaceOutcome ReplaceFileContent(const std::string& path, std::string_view bytes,
                                  TemporaryFileWatch* watch = nullptr);

// A cheap look, before a long run, at whether `path` can be created or
// replaced at its end: the folder exists and may be written, the name is not
// too long for its file system, the target is no folder, block device or
// socket, a device may be written, a file in a sticky folder may be replaced
// by this user, and neither the folder nor the file forbids it by its flags
// (immutable, append-only; as far as the file system tells). Creates nothing
// (a FIFO is not opened, so whether it has a reader is known only when the
// content comes). The outcome names the operation that would fail, as Begin
// and Commit would.
ReplaceOutcome CheckReplaceable(const std::string& path);

// The message of a failed operation on a file: "cannot OPERATION WHAT'PATH':
// REASON", WHAT naming the file ("result file ") or nothing, with a hint where
// the reason alone puzzles (a FIFO opened without waiting that nobody reads
// says ENXIO).
std::string FileFailureText(const char* operation, std::string_view what, const std::string& path,
                            int error);

}  // namespace quilar
