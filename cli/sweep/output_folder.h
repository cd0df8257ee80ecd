#pragma once
// The sweep's output folder, reached through a descriptor of its own: every
// file the sweep makes, replaces or removes there is named relative to that
// descriptor (openat, renameat, unlinkat) and never through a symbolic link.
// Anyone who may write into a shared sweep folder could plant a link where
// the sweep writes (a run folder leading to another folder, the lock, the
// summary or the store leading to another file); the sweep refuses such a
// link, naming it, and the calls below do not follow one even when it
// appears in the meantime.
//
// The sweep never opens an existing file to write into it: a new content goes
// to a new file of its own (unnamed where the file system allows it), is
// flushed to disk and then takes its name, so that a reader finds the old
// content or the new, never a part, and a failure (a full disk) leaves
// nothing behind.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quilar::sweep {

enum class EntryKind { kMissing, kFile, kFolder, kLink, kOther };

class Folder {
 public:
  Folder() = default;
  ~Folder();
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // The folder at `path` as the user named it (a link there is the user's
  // own and is followed), made with its parents when `create` and missing.
  static std::optional<Folder> Open(const std::string& path, bool create, std::string& message);

  // The folder `name` in this one, made when `create` and missing; a link
  // there is refused.
  std::optional<Folder> Child(std::string_view name, bool create, std::string& message) const;

  int fd() const { return fd_; }
  // The name for messages: the folder's path and the name in it.
  std::string Shown(std::string_view name = {}) const;
  // A path to `name` in this folder for a library that takes paths: through
  // the descriptor (/proc/self/fd) where the system has it, so that no link
  // on the way to the folder is followed after it was opened.
  std::string Reachable(std::string_view name) const;

  // What `name` is here, not following a link.
  EntryKind Kind(std::string_view name) const;
  // The names in the folder ("." and ".." left out), in no order.
  std::vector<std::string> Names() const;
  // The message that refuses a link at `name` ("... is a symbolic link; ..."),
  // or nothing when there is none.
  std::optional<std::string> RefuseLink(std::string_view name) const;

  // Removes the file (or the name of a link) `name`; nothing to do when it is
  // missing.
  bool Remove(std::string_view name, std::string& message) const;
  // Removes the folder `name` and the files in it (not following any link).
  bool RemoveTree(std::string_view name, std::string& message) const;
  // Makes renames and removals so far durable.
  bool Sync(std::string& message) const;
  // Puts everything written on the folder's file system on the disk.
  bool SyncFileSystem(std::string& message) const;

 private:
  int fd_ = -1;
  std::string path_;
};

// A new file for `name` in a folder: written, flushed to disk and only then
// given its name, replacing what had it (a link there is refused). Destroyed
// before Commit, it leaves nothing behind.
class NewFile {
 public:
  NewFile() = default;
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  bool Begin(const Folder& folder, std::string name, mode_t mode, std::string& message);
  // Appends bytes (buffered).
  bool Write(std::string_view bytes, std::string& message);
  // With `sync` false the file is not flushed to disk here: the caller makes
  // many files durable at once (SyncFileSystem) before it relies on them.
  bool Commit(std::string& message, bool sync = true);

 private:
  bool Flush(std::string& message);
  void Abandon() noexcept;

  const Folder* folder_ = nullptr;
  std::string name_;
  std::string temporary_;  // empty for an unnamed file
  int fd_ = -1;
  std::string buffer_;
};

// A temporary name for a file that a library makes by path in `folder`:
// ".NAME.tmp-" and eight random characters, not taken yet.
std::string TemporaryName(const Folder& folder, std::string_view name);

// Whether `name` is one of the temporary names above.
bool IsTemporaryName(std::string_view name);

// Gives the file at `temporary` in `from` (made by a library through
// Reachable) the name `name` in `to`, a folder of the same file system:
// flushed to disk, renamed over what had it (a link there is refused), the
// folders flushed.
bool PlaceFile(const Folder& from, const std::string& temporary, const Folder& to,
               std::string_view name, std::string& message);

// "cannot WHAT PATH: REASON" for the errno.
std::string FileFailure(std::string_view what, const std::string& shown, int error);

}  // namespace quilar::sweep
