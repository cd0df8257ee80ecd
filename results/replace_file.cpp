#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <random>
#include <string_view>

#include "quilar/file_replacement.h"
#include "quilar/write_all.h"

namespace quilar {
namespace {

// Links followed to the file they lead to, as the kernel allows.
constexpr int kMostLinks = 40;
// The part of the target's name that the temporary name shows, in bytes.
constexpr std::size_t kShownNameBytes = 24;
constexpr std::size_t kRandomCharacters = 8;
constexpr int kNameAttempts = 100;

static_assert(1 + kShownNameBytes + 4 + kRandomCharacters < TemporaryFileWatch::kNameBytes);

ReplaceOutcome Failed(const char* operation, int error) { return {false, operation, error}; }

// The folder part of a path ("." when there is none) and its last part.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with symbolic links in its last part followed until it names a file
// that is no link, or nothing. False with the errno when a link cannot be read
// or the links go round.
bool FollowLinks(std::string& path, int& error) {
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) return true;  // created there
      error = errno;
      return false;
    }
    if (!S_ISLNK(info.st_mode)) return true;
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0) {
      error = errno;
      return false;
    }
    target.resize(static_cast<std::size_t>(length));
    if (target.empty()) {
      error = ENOENT;
      return false;
    }
    if (target.front() != '/' && path.find('/') != std::string::npos) {
      target = FolderOf(path) + "/" + target;
    }
    path = std::move(target);
  }
  error = ELOOP;
  return false;
}

bool IsDotName(const std::string& base) { return base.empty() || base == "." || base == ".."; }

// What a path names, followed through its links, for both the replacement and
// the look before it.
struct Target {
  bool exists = false;
  struct stat info {};
  std::string folder;  // for a regular file or nothing: where it is created
  std::string base;
};

ReplaceOutcome FindTarget(const std::string& path, Target& target) {
  if (path.empty()) return Failed("create", ENOENT);
  if (stat(path.c_str(), &target.info) == 0) {
    target.exists = true;
    if (S_ISDIR(target.info.st_mode)) return Failed("rename", EISDIR);
    if (S_ISCHR(target.info.st_mode) || S_ISFIFO(target.info.st_mode)) return {};
    if (!S_ISREG(target.info.st_mode)) return Failed("open", ENOTSUP);
  } else if (errno != ENOENT) {
    return Failed("create", errno);
  }
  std::string resolved = path;
  int error = 0;
  if (!FollowLinks(resolved, error)) return Failed("create", error);
  target.folder = FolderOf(resolved);
  target.base = BaseOf(resolved);
  if (IsDotName(target.base)) return Failed("create", EISDIR);
  if (target.exists) {
    // The path may have led to the file by a way the links do not show (a
    // /proc/self/fd entry of a deleted file): only the file itself is replaced.
    struct stat there {};
    if (lstat(resolved.c_str(), &there) != 0 || there.st_dev != target.info.st_dev ||
        there.st_ino != target.info.st_ino) {
      return Failed("create", ENOENT);
    }
  }
  return {};
}

// The flags of a file or folder that forbid a replacement, as far as its file
// system tells.
struct Flags {
  bool immutable = false;
  bool append_only = false;
};

// The flags of the entry `name` of the open folder `folder` ("." for the
// folder itself, which must then be open for reading): statx's attributes
// where the file system reports them, else FS_IOC_GETFLAGS where the entry
// can be opened to be asked; none where nothing tells.
Flags FlagsOf(int folder, const char* name) {
  Flags flags;
#ifdef __linux__
  struct statx info {};
  constexpr auto kBoth = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
  if (statx(folder, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE, &info) == 0 &&
      (info.stx_attributes_mask & kBoth) == kBoth) {
    flags.immutable = (info.stx_attributes & STATX_ATTR_IMMUTABLE) != 0;
    flags.append_only = (info.stx_attributes & STATX_ATTR_APPEND) != 0;
    return flags;
  }
  const int fd = openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return flags;
  int bits = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &bits) == 0) {
    flags.immutable = (bits & FS_IMMUTABLE_FL) != 0;
    flags.append_only = (bits & FS_APPEND_FL) != 0;
  }
  close(fd);
#else
  (void)folder;
  (void)name;
#endif
  return flags;
}

// What the flags of the target's folder (open as O_PATH) and of the target in
// it allow, as the system's calls would refuse it: an immutable folder takes no
// new file, an append-only one gives no name up (the temporary file's), and an
// immutable or append-only file is not renamed over.
ReplaceOutcome FlagsAllow(int folder_path, const Target& target) {
  const int folder = openat(folder_path, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    const Flags own = FlagsOf(folder, ".");
    close(folder);
    if (own.immutable) return Failed("create", EPERM);
    if (own.append_only) return Failed("rename", EPERM);
  }
  if (target.exists) {
    const Flags file = FlagsOf(folder_path, target.base.c_str());
    if (file.immutable || file.append_only) return Failed("rename", EPERM);
  }
  return {};
}

bool Straight(const Target& target) {
  return target.exists && (S_ISCHR(target.info.st_mode) || S_ISFIFO(target.info.st_mode));
}

unsigned long long Seed() {
  unsigned long long seed = 0;
  try {
    std::random_device entropy;
    seed = (static_cast<unsigned long long>(entropy()) << 32) ^ entropy();
  } catch (...) {
    // No source of entropy: the clock and the process tell replacements apart.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    seed = static_cast<unsigned long long>(now.tv_nsec) ^
           (static_cast<unsigned long long>(now.tv_sec) << 20) ^
           (static_cast<unsigned long long>(getpid()) << 40);
  }
  return seed;
}

// splitmix64: a new well-mixed number from the state.
unsigned long long NextRandom(unsigned long long& state) {
  unsigned long long z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

void TemporaryFileWatch::RemoveTemporary() const noexcept {
  const int saved = errno;
  const int folder = folder_.load(std::memory_order_acquire);
  if (folder >= 0) unlinkat(folder, name_, 0);
  errno = saved;
}

void TemporaryFileWatch::Watch(int folder, const char* name) noexcept {
  folder_.store(-1, std::memory_order_release);
  std::size_t length = 0;
  while (length < kNameBytes - 1 && name[length] != '\0') ++length;
  std::memcpy(name_, name, length);
  name_[length] = '\0';
  folder_.store(folder, std::memory_order_release);
}

void TemporaryFileWatch::Clear() noexcept { folder_.store(-1, std::memory_order_release); }

void FileReplacement::NextTemporaryName() {
  // "." and the first bytes of the target's name, cut before a byte that
  // continues a UTF-8 character, then ".tmp" and random characters.
  std::size_t shown = std::min(base_.size(), kShownNameBytes);
  while (shown > 0 && shown < base_.size() &&
         (static_cast<unsigned char>(base_[shown]) & 0xC0) == 0x80) {
    --shown;
  }
  char* at = temporary_;
  *at++ = '.';
  at = std::copy_n(base_.data(), shown, at);
  at = std::copy_n(".tmp", 4, at);
  static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  unsigned long long bits = NextRandom(random_state_);
  for (std::size_t i = 0; i < kRandomCharacters; ++i) {
    *at++ = kAlphabet[bits % 36];
    bits /= 36;
  }
  *at = '\0';
}

ReplaceOutcome FileReplacement::Begin(const std::string& path) {
  Abandon();
  Target target;
  const ReplaceOutcome found = FindTarget(path, target);
  if (!found.ok) return found;
  if (Straight(target)) return OpenStraight(path);
  replacing_ = target.exists;
  old_mode_ = target.info.st_mode;
  old_uid_ = target.info.st_uid;
  old_gid_ = target.info.st_gid;
  base_ = target.base;
  folder_ = open(target.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) return Failed("create", errno);
  // Nothing is made that could not be put in place, or not removed again.
  if (const ReplaceOutcome allowed = FlagsAllow(folder_, target); !allowed.ok) {
    Abandon();
    return allowed;
  }
  random_state_ = Seed();
  const ReplaceOutcome created = CreateTemporary();
  if (!created.ok) Abandon();
  return created;
}

ReplaceOutcome FileReplacement::OpenStraight(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO waits for a reader, maybe for ever.
  fd_ = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) return Failed("open", errno);
  kind_ = Kind::kStraight;
  struct stat info {};
  const int flags = fcntl(fd_, F_GETFL);
  if (fstat(fd_, &info) != 0 || flags < 0 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    Abandon();
    return Failed("open", error);
  }
  if (!S_ISCHR(info.st_mode) && !S_ISFIFO(info.st_mode)) {
    // It changed since the look: nothing else is written without replacement.
    Abandon();
    return Failed("open", EAGAIN);
  }
  return {};
}

ReplaceOutcome FileReplacement::CreateTemporary() {
  // Created for the user alone when a file is replaced (its own mode comes at
  // the end); otherwise with the mode a new file gets under the umask.
  const mode_t mode = replacing_ ? 0600 : 0666;
  fd_ = openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd_ >= 0) {
    kind_ = Kind::kUnnamed;
    return {};
  }
  if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EROFS) {
    return Failed("create", errno);
  }
  // No unnamed files here: a named one beside the target, watched from before
  // it exists.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    NextTemporaryName();
    if (watch_ != nullptr) watch_->Watch(folder_, temporary_);
    fd_ = openat(folder_, temporary_, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ >= 0) {
      kind_ = Kind::kNamed;
      temporary_named_ = true;
      return {};
    }
    const int error = errno;
    if (watch_ != nullptr) watch_->Clear();
    if (error != EEXIST) return Failed("create", error);
  }
  return Failed("create", EEXIST);
}

ReplaceOutcome FileReplacement::NameTemporary() {
  const std::string by_fd = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    NextTemporaryName();
    if (watch_ != nullptr) watch_->Watch(folder_, temporary_);
    int linked = linkat(AT_FDCWD, by_fd.c_str(), folder_, temporary_, AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT) {
      // No /proc: the file itself, where the user may link by descriptor.
      linked = linkat(fd_, "", folder_, temporary_, AT_EMPTY_PATH);
    }
    if (linked == 0) {
      temporary_named_ = true;
      return {};
    }
    const int error = errno;
    if (watch_ != nullptr) watch_->Clear();
    if (error != EEXIST) return Failed("create", error);
  }
  return Failed("create", EEXIST);
}

void FileReplacement::KeepOwnerAndMode() {
  struct stat now {};
  if (fstat(fd_, &now) != 0) return;
  if (now.st_uid != old_uid_ || now.st_gid != old_gid_) {
    // The owner only the superuser may give; the group any member of it.
    if (fchown(fd_, old_uid_, old_gid_) != 0 &&
        fchown(fd_, static_cast<uid_t>(-1), old_gid_) != 0) {
      // Neither may be given: the file keeps the owner and group it was made with.
    }
    if (fstat(fd_, &now) != 0) return;
  }
  // Set-user and set-group bits only go with the owner and group they had.
  const bool same_owner = now.st_uid == old_uid_ && now.st_gid == old_gid_;
  fchmod(fd_, old_mode_ & (same_owner ? 07777 : 0777));
}

ReplaceOutcome FileReplacement::Commit() { return Place(true); }

ReplaceOutcome FileReplacement::CommitSynced() {
  if (kind_ != Kind::kUnnamed) return Failed("create", EBADF);
  return Place(false);
}

ReplaceOutcome FileReplacement::Place(bool sync) {
  if (kind_ == Kind::kNone) return Failed("create", EBADF);
  if (kind_ == Kind::kStraight) {
    const int fd = fd_;
    fd_ = -1;
    kind_ = Kind::kNone;
    if (close(fd) != 0) return Failed("write", errno);
    return {};
  }
  if (replacing_) KeepOwnerAndMode();
  // The content is on the disk before the file gets a name.
  if (sync && fsync(fd_) != 0) {
    const int error = errno;
    Abandon();
    return Failed("write", error);
  }
  if (kind_ == Kind::kUnnamed) {
    const ReplaceOutcome named = NameTemporary();
    if (!named.ok) {
      Abandon();
      return named;
    }
  }
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    const int error = errno;
    Abandon();
    return Failed("write", error);
  }
  // Only a regular file, or nothing, gives way to the new one.
  struct stat there {};
  if (fstatat(folder_, base_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISREG(there.st_mode)) {
    Abandon();
    return Failed("rename", S_ISDIR(there.st_mode) ? EISDIR : EEXIST);
  }
  if (renameat(folder_, temporary_, folder_, base_.c_str()) != 0) {
    const int error = errno;
    Abandon();
    return Failed("rename", error);
  }
  temporary_named_ = false;
  if (watch_ != nullptr) watch_->Clear();
  // The new name on the disk too, where the folder can be opened for it.
  const int folder = sync ? openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  Abandon();
  return {};
}

void FileReplacement::Abandon() noexcept {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (temporary_named_) unlinkat(folder_, temporary_, 0);
  temporary_named_ = false;
  if (watch_ != nullptr && kind_ != Kind::kNone) watch_->Clear();
  if (folder_ >= 0) close(folder_);
  folder_ = -1;
  kind_ = Kind::kNone;
  replacing_ = false;
}

ReplaceOutcome ReplaceFileContent(const std::string& path, std::string_view bytes,
                                  TemporaryFileWatch* watch) {
  FileReplacement replacement(watch);
  const ReplaceOutcome begun = replacement.Begin(path);
  if (!begun.ok) return begun;
  if (int error = 0; !WriteAll(replacement.fd(), bytes, error)) return Failed("write", error);
  return replacement.Commit();
}

ReplaceOutcome CheckReplaceable(const std::string& path) {
  Target target;
  const ReplaceOutcome found = FindTarget(path, target);
  if (!found.ok) return found;
  if (Straight(target)) {
    if (S_ISCHR(target.info.st_mode) && access(path.c_str(), W_OK) != 0) {
      return Failed("open", errno);
    }
    return {};
  }
  const int folder = open(target.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return Failed("create", errno);
  ReplaceOutcome outcome;
  struct stat folder_info {};
  long name_max = fpathconf(folder, _PC_NAME_MAX);
  if (name_max < 0) name_max = pathconf(target.folder.c_str(), _PC_NAME_MAX);
  if (faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    outcome = Failed("create", errno);
  } else if (name_max > 0 && target.base.size() > static_cast<std::size_t>(name_max)) {
    outcome = Failed("create", ENAMETOOLONG);
  } else if (target.exists && fstat(folder, &folder_info) == 0 &&
             (folder_info.st_mode & S_ISVTX) != 0 && geteuid() != 0 &&
             geteuid() != target.info.st_uid && geteuid() != folder_info.st_uid) {
    // In a sticky folder (/tmp) only the owner may rename over a file.
    outcome = Failed("rename", EPERM);
  } else {
    outcome = FlagsAllow(folder, target);
  }
  close(folder);
  return outcome;
}

std::string FileFailureText(const char* operation, std::string_view what, const std::string& path,
                            int error) {
  std::string message = std::string("cannot ") + operation + " " + std::string(what) + "'" + path +
                        "': " + std::strerror(error);
  if (std::strcmp(operation, "open") == 0 && error == ENXIO)
    message += " (no process reads from it)";
  return message;
}

}  // namespace quilar
