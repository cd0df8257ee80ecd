/*
 * Opens folders as descriptors and makes, lists, replaces and removes the entries in them relative
 * to those descriptors. Folder::Open turns a path into the first descriptor and Child derives
 * further ones from it, so later calls do not walk the path to the folder again. New content comes
 * either through NewFile, in the order Begin, Write, Commit, or from a file made under a
 * TemporaryName and handed to PlaceFile. Both ways end in a renameat onto the final name, which
 * swaps the old entry for the new in one step.
 */
#include "cli/sweep/output_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "quilar/write_all.h"

namespace quilar::sweep {
namespace {

// A threshold for flushing, not a cap: 65,000 buffered bytes and a Write of 1,000 make 66,000,
// which then go out together.
constexpr std::size_t kBufferBytes = 1 << 16;
constexpr std::string_view kTemporaryMark = ".tmp-";

std::string Joined(const std::string& folder, std::string_view name) {
  if (name.empty()) return folder;
  // "out" and "a" give "out/a", "/" and "a" give "/a"; an empty folder adds no slash, which would
  // turn a relative name into an absolute one.
  if (folder.empty() || folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

// Makes `path` and its parents, as mkdir -p.
int MakeFolders(const std::string& path) {
  struct stat status {};
  // stat follows links, so a link to a folder counts as a folder.
  if (stat(path.c_str(), &status) == 0) return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
  // The search starts before the last character, so that a trailing slash is not taken for the
  // separator: "a/b/" is searched from index 2, finds the slash at 1 and makes "a" first. A slash
  // at 0 is the root, which needs no making.
  const std::size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
  if (slash != std::string::npos && slash > 0) {
    if (const int error = MakeFolders(path.substr(0, slash)); error != 0) return error;
  }
  // EEXIST is no error: another process may have made the folder since the stat. If the entry is
  // no folder, O_DIRECTORY in Open refuses it.
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  return 0;
}

std::string LinkRefusal(const std::string& shown) {
  return shown +
         " is a symbolic link; quilar-sweep writes only files of its own in its folder and "
         "follows no link there: remove the link (or choose another output folder)";
}

bool ProcHasDescriptors() {
  // Asked once per process. X_OK on a folder is the right to look up names in it, which Reachable
  // and NewFile need.
  static const bool has = access("/proc/self/fd", X_OK) == 0;
  return has;
}

}  // namespace

std::string FileFailure(std::string_view what, const std::string& shown, int error) {
  return "cannot " + std::string(what) + " " + shown + ": " + std::strerror(error);
}

Folder::~Folder() {
  if (fd_ >= 0) close(fd_);
}

// The source is left with -1, so that its destructor does not close the descriptor that now
// belongs here.
Folder::Folder(Folder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
  // Without this test, a folder moved onto itself would close the descriptor it goes on holding.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

std::optional<Folder> Folder::Open(const std::string& path, bool create, std::string& message) {
  if (create) {
    if (const int error = MakeFolders(path); error != 0) {
      message = FileFailure("create the output folder", path, error);
      return std::nullopt;
    }
  }
  Folder folder;
  folder.fd_ = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder.fd_ < 0) {
    message = FileFailure(create ? "create the output folder" : "open the folder", path, errno);
    return std::nullopt;
  }
  folder.path_ = path;
  return folder;
}

std::optional<Folder> Folder::Child(std::string_view name, bool create,
                                    std::string& message) const {
  const std::string entry(name);
  if (std::optional<std::string> refused = RefuseLink(name)) {
    message = *refused;
    return std::nullopt;
  }
  // An existing entry goes on to the openat below, which takes a folder and fails on anything
  // else.
  if (create && mkdirat(fd_, entry.c_str(), 0777) != 0 && errno != EEXIST) {
    message = FileFailure("create the folder", Shown(name), errno);
    return std::nullopt;
  }
  Folder child;
  // The check above gives the clear message; O_NOFOLLOW makes the open itself fail if a link took
  // the name after it.
  child.fd_ = openat(fd_, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (child.fd_ < 0) {
    const int error = errno;
    message = error == ELOOP ? LinkRefusal(Shown(name))
                             : FileFailure("open the folder", Shown(name), error);
    return std::nullopt;
  }
  child.path_ = Shown(name);
  return child;
}

std::string Folder::Shown(std::string_view name) const { return Joined(path_, name); }

std::string Folder::Reachable(std::string_view name) const {
  // Descriptor 5 and "a.nc" give "/proc/self/fd/5/a.nc". The path holds only while this Folder is
  // open, since a closed number can be given to another file.
  if (ProcHasDescriptors()) return Joined("/proc/self/fd/" + std::to_string(fd_), name);
  return Shown(name);
}

EntryKind Folder::Kind(std::string_view name) const {
  struct stat status {};
  if (fstatat(fd_, std::string(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    // Only ENOENT counts as missing, so that RemoveTree does not take an entry it could not
    // examine for one already gone.
    return errno == ENOENT ? EntryKind::kMissing : EntryKind::kOther;
  }
  if (S_ISLNK(status.st_mode)) return EntryKind::kLink;
  if (S_ISREG(status.st_mode)) return EntryKind::kFile;
  if (S_ISDIR(status.st_mode)) return EntryKind::kFolder;
  return EntryKind::kOther;
}

std::vector<std::string> Folder::Names() const {
  std::vector<std::string> names;
  // Opening "." anew gives the listing a read position of its own, so each call starts from the
  // beginning, and closedir leaves fd_ open.
  const int copy = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be read gives an empty list and no message.
  if (copy < 0) return names;
  DIR* listing = fdopendir(copy);
  if (listing == nullptr) {
    // fdopendir takes over the descriptor only when it succeeds.
    close(copy);
    return names;
  }
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(listing);
  return names;
}

std::optional<std::string> Folder::RefuseLink(std::string_view name) const {
  if (Kind(name) != EntryKind::kLink) return std::nullopt;
  return LinkRefusal(Shown(name));
}

bool Folder::Remove(std::string_view name, std::string& message) const {
  if (unlinkat(fd_, std::string(name).c_str(), 0) != 0 && errno != ENOENT) {
    message = FileFailure("remove", Shown(name), errno);
    return false;
  }
  return true;
}

bool Folder::RemoveTree(std::string_view name, std::string& message) const {
  const EntryKind kind = Kind(name);
  if (kind == EntryKind::kMissing) return true;
  // A link goes this way too: its name is removed and its target stays.
  if (kind != EntryKind::kFolder) return Remove(name, message);
  std::optional<Folder> child = Child(name, false, message);
  if (!child) return false;
  // The entries go first, because AT_REMOVEDIR takes only an empty folder. The first failure stops
  // the walk and leaves the rest in place.
  for (const std::string& entry : child->Names()) {
    if (!child->RemoveTree(entry, message)) return false;
  }
  if (unlinkat(fd_, std::string(name).c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
    message = FileFailure("remove", Shown(name), errno);
    return false;
  }
  return true;
}

bool Folder::Sync(std::string& message) const {
  // fsync gives EINVAL or EROFS where the descriptor cannot be synced at all; that is not counted
  // as a failed write.
  if (fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    message = FileFailure("write", path_, errno);
    return false;
  }
  return true;
}

bool Folder::SyncFileSystem(std::string& message) const {
  if (syncfs(fd_) != 0) {
    message = FileFailure("write", path_, errno);
    return false;
  }
  return true;
}

std::string TemporaryName(const Folder& folder, std::string_view name) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (;;) {
    unsigned char random[8] = {};
    // A failed or short read replaces all eight bytes.
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      for (unsigned char& r : random) r = static_cast<unsigned char>(std::rand());
    }
    std::string temporary = std::string(".").append(name).append(kTemporaryMark);
    // The array's size counts its closing zero, hence the 1: 36 letters, and a byte of 255 gives
    // index 3, "d".
    for (const unsigned char r : random) temporary += kLetters[r % (sizeof kLetters - 1)];
    // The name is free only at this moment; NewFile still creates it with O_EXCL or linkat, which
    // fail if it has been taken since.
    if (folder.Kind(temporary) == EntryKind::kMissing) return temporary;
  }
}

bool IsTemporaryName(std::string_view name) {
  // The last mark counts, as `name` may hold one itself. In ".sweep.nc.tmp-" and eight more
  // characters the mark is at 9, and 9 + 5 + 8 is the length of 22.
  const std::size_t mark = name.rfind(kTemporaryMark);
  return name.starts_with('.') && mark != std::string_view::npos &&
         name.size() == mark + kTemporaryMark.size() + 8;
}

bool PlaceFile(const Folder& from, const std::string& temporary, const Folder& to,
               std::string_view name, std::string& message) {
  // Opened only to be synced: the data must be on the disk before the rename, or a crash could
  // leave the final name on incomplete content. A failure up to the rename leaves the temporary
  // file for the caller to remove.
  const int fd = openat(from.fd(), temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    message = FileFailure("open", from.Shown(temporary), errno);
    return false;
  }
  const bool synced = fsync(fd) == 0;
  // Kept now, because close may change errno.
  const int sync_error = errno;
  close(fd);
  if (!synced) {
    message = FileFailure("write", to.Shown(name), sync_error);
    return false;
  }
  if (std::optional<std::string> refused = to.RefuseLink(name)) {
    message = *refused;
    return false;
  }
  if (renameat(from.fd(), temporary.c_str(), to.fd(), std::string(name).c_str()) != 0) {
    message = FileFailure("create", to.Shown(name), errno);
    return false;
  }
  // The rename changed two folders, and each needs its own sync; the same object is synced once.
  return to.Sync(message) && (&from == &to || from.Sync(message));
}

NewFile::~NewFile() { Abandon(); }

// An unnamed file disappears with its last descriptor, a named one has to be unlinked. Both fields
// are reset, so a second call does nothing. The folder is held by pointer and must outlive the
// file under way.
void NewFile::Abandon() noexcept {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temporary_.empty() && folder_ != nullptr) unlinkat(folder_->fd(), temporary_.c_str(), 0);
  temporary_.clear();
}

bool NewFile::Begin(const Folder& folder, std::string name, mode_t mode, std::string& message) {
  Abandon();
  folder_ = &folder;
  name_ = std::move(name);
  if (std::optional<std::string> refused = folder.RefuseLink(name_)) {
    message = *refused;
    return false;
  }
#ifdef O_TMPFILE
  // An unnamed file is named through /proc when it is complete.
  if (ProcHasDescriptors()) fd_ = openat(folder.fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#endif
  // Also reached when the file system refuses O_TMPFILE.
  if (fd_ < 0) {
    temporary_ = TemporaryName(folder, name_);
    fd_ = openat(folder.fd(), temporary_.c_str(),
                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd_ < 0) {
      message = FileFailure("create", folder.Shown(name_), errno);
      // No file was made under this name, so a later Abandon must not unlink it.
      temporary_.clear();
      return false;
    }
  }
  // Under the umask a mode is narrowed, as a file made by open would be.
  const mode_t mask = umask(0);
  // umask can be read only by setting it, so the old value is put back at once.
  umask(mask);
  // A mode of 0666 under a mask of 022 becomes 0644.
  fchmod(fd_, mode & ~mask);
  // Abandon keeps the buffer, so the bytes of a file given up earlier are dropped here.
  buffer_.clear();
  return true;
}

bool NewFile::Flush(std::string& message) {
  int error = 0;
  if (!buffer_.empty() && !WriteAll(fd_, buffer_, error)) {
    message = FileFailure("write", folder_->Shown(name_), error);
    // This resets fd_, so that further Write and Commit calls return false and leave the message
    // of this first failure as it is.
    Abandon();
    return false;
  }
  buffer_.clear();
  return true;
}

bool NewFile::Write(std::string_view bytes, std::string& message) {
  if (fd_ < 0) return false;
  buffer_.append(bytes);
  return buffer_.size() < kBufferBytes || Flush(message);
}

bool NewFile::Commit(std::string& message, bool sync) {
  if (fd_ < 0 || !Flush(message)) return false;
  if (sync && fsync(fd_) != 0) {
    message = FileFailure("write", folder_->Shown(name_), errno);
    Abandon();
    return false;
  }
  // Asked again, because a link may have appeared since Begin.
  if (std::optional<std::string> refused = folder_->RefuseLink(name_)) {
    message = *refused;
    Abandon();
    return false;
  }
  if (temporary_.empty()) {
    // An unnamed file gets a name of its own, then takes the target's.
    const std::string named = TemporaryName(*folder_, name_);
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    // linkat cannot replace an existing name, hence the detour by a temporary one. The /proc entry
    // is itself a link, and AT_SYMLINK_FOLLOW makes linkat name the file behind it.
    if (linkat(AT_FDCWD, self.c_str(), folder_->fd(), named.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      message = FileFailure("create", folder_->Shown(name_), errno);
      Abandon();
      return false;
    }
    // From here on Abandon removes this name if the rename fails.
    temporary_ = named;
  }
  close(fd_);
  fd_ = -1;
  if (renameat(folder_->fd(), temporary_.c_str(), folder_->fd(), name_.c_str()) != 0) {
    message = FileFailure("create", folder_->Shown(name_), errno);
    Abandon();
    return false;
  }
  temporary_.clear();
  // If this sync fails the result is false, although the file already has its final name.
  return !sync || folder_->Sync(message);
}

}  // namespace quilar::sweep
