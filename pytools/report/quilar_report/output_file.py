"""Writes the page by the rules the program's own files follow
(include/quilar/file_replacement.h): a regular file, or nothing yet, is replaced
atomically through a temporary file in its folder (unnamed where the file
system allows it, else a short name of its own), flushed to disk before it
gets its name; a symbolic link leads to the file replaced, which keeps its
permission bits and, where allowed, its owner and group; a character device or
a FIFO is written straight into (a FIFO without a reader fails at once); a
folder, block device or socket is refused; an immutable or append-only file, a
file in an append-only or immutable folder is refused before anything is made,
as far as the file system tells. Nothing that is not a regular file is unlinked
or renamed over.

A TemporaryWatch holds the temporary file's name while it has one, for the
signal handler of quilar-report.
"""

import errno
import fcntl
import os
import secrets
import stat
import struct
import sys

_MOST_LINKS = 40
_SHOWN_NAME_BYTES = 24
_ALPHABET = "0123456789abcdefghijklmnopqrstuvwxyz"
_NAME_ATTEMPTS = 100
# The flags of linux/fs.h that forbid a rename: FS_IMMUTABLE_FL, FS_APPEND_FL,
# read by FS_IOC_GETFLAGS, _IOR('f', 1, long).
_IMMUTABLE, _APPEND_ONLY = 0x10, 0x20
_FS_IOC_GETFLAGS = (2 << 30) | (struct.calcsize("l") << 16) | (ord("f") << 8) | 1


class ReplaceError(Exception):
    """A failed step: the operation ("create", "open", "write", "rename"),
    the errno and the path."""

    def __init__(self, operation, error, path):
        super().__init__("cannot %s '%s': %s%s" % (
            operation, path, os.strerror(error),
            " (no process reads from it)" if (operation, error) == ("open", errno.ENXIO)
            else ""))
        self.operation = operation
        self.error = error


class TemporaryWatch:
    """The temporary file of a replacement under way, while it has a name."""

    def __init__(self):
        self.path = None

    def remove_temporary(self):
        path = self.path
        if path is not None:
            try:
                os.unlink(path)
            except OSError:
                pass


def _follow_links(path):
    for _ in range(_MOST_LINKS + 1):
        try:
            info = os.lstat(path)
        except FileNotFoundError:
            return path
        if not stat.S_ISLNK(info.st_mode):
            return path
        target = os.readlink(path)
        if not os.path.isabs(target) and "/" in path:
            target = os.path.join(os.path.dirname(path), target)
        path = target
    raise OSError(errno.ELOOP, os.strerror(errno.ELOOP))


class _Target:
    def __init__(self, path):
        """What path names: exists, info, straight (a device or FIFO), and
        for a regular file or nothing the folder and name it has."""
        if not path:
            raise ReplaceError("create", errno.ENOENT, path)
        self.exists = False
        self.info = None
        try:
            self.info = os.stat(path)
            self.exists = True
        except FileNotFoundError:
            pass
        except OSError as error:
            raise ReplaceError("create", error.errno, path)
        mode = self.info.st_mode if self.exists else 0
        if self.exists and stat.S_ISDIR(mode):
            raise ReplaceError("rename", errno.EISDIR, path)
        self.straight = self.exists and (stat.S_ISCHR(mode) or stat.S_ISFIFO(mode))
        if self.straight:
            return
        if self.exists and not stat.S_ISREG(mode):
            raise ReplaceError("open", errno.ENOTSUP, path)
        try:
            resolved = _follow_links(path)
        except OSError as error:
            raise ReplaceError("create", error.errno, path)
        self.folder = os.path.dirname(resolved) or "."
        self.base = os.path.basename(resolved)
        if self.base in ("", ".", ".."):
            raise ReplaceError("create", errno.EISDIR, path)
        if self.exists:
            there = os.lstat(resolved)
            if (there.st_dev, there.st_ino) != (self.info.st_dev, self.info.st_ino):
                raise ReplaceError("create", errno.ENOENT, path)


def _flags(path, folder):
    """The attribute flags of a file or folder, 0 where the file system does
    not tell or it cannot be opened to be asked."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY | os.O_CLOEXEC
                     | (os.O_DIRECTORY if folder else os.O_NOFOLLOW))
    except OSError:
        return 0
    try:
        return int.from_bytes(fcntl.ioctl(fd, _FS_IOC_GETFLAGS, bytes(8))[:4], sys.byteorder)
    except OSError:
        return 0
    finally:
        os.close(fd)


def _check_flags(target, path):
    """Raises ReplaceError where the flags of the folder or of the file forbid
    the replacement, as the system's calls would: an immutable folder takes no
    new file, an append-only one gives no name up (the temporary file's), an
    immutable or append-only file is not renamed over."""
    folder = _flags(target.folder, True)
    if folder & _IMMUTABLE:
        raise ReplaceError("create", errno.EPERM, path)
    if folder & _APPEND_ONLY:
        raise ReplaceError("rename", errno.EPERM, path)
    if target.exists and _flags(os.path.join(target.folder, target.base), False) & (
            _IMMUTABLE | _APPEND_ONLY):
        raise ReplaceError("rename", errno.EPERM, path)


def check_replaceable(path):
    """Raises ReplaceError when writing path at the end would fail: the look
    of CheckReplaceable (include/quilar/file_replacement.h), before any work is done."""
    target = _Target(path)
    if target.straight:
        if stat.S_ISCHR(target.info.st_mode) and not os.access(path, os.W_OK):
            raise ReplaceError("open", errno.EACCES, path)
        return
    if not os.path.isdir(target.folder):
        raise ReplaceError("create", errno.ENOTDIR if os.path.exists(target.folder)
                           else errno.ENOENT, path)
    if not os.access(target.folder, os.W_OK | os.X_OK, effective_ids=True):
        raise ReplaceError("create", errno.EACCES, path)
    if len(os.fsencode(target.base)) > os.pathconf(target.folder, "PC_NAME_MAX"):
        raise ReplaceError("create", errno.ENAMETOOLONG, path)
    folder = os.stat(target.folder)
    if (target.exists and folder.st_mode & stat.S_ISVTX and os.geteuid() != 0
            and os.geteuid() not in (target.info.st_uid, folder.st_uid)):
        raise ReplaceError("rename", errno.EPERM, path)
    _check_flags(target, path)


def _temporary_name(base):
    shown = os.fsencode(base)[:_SHOWN_NAME_BYTES].decode("utf-8", "ignore")
    return "." + shown + ".tmp" + "".join(secrets.choice(_ALPHABET) for _ in range(8))


def _write_all(fd, data):
    view = memoryview(data)
    while view:
        view = view[os.write(fd, view):]


def _keep_owner_and_mode(fd, old):
    now = os.fstat(fd)
    if (now.st_uid, now.st_gid) != (old.st_uid, old.st_gid):
        try:
            os.fchown(fd, old.st_uid, old.st_gid)
        except OSError:
            try:
                os.fchown(fd, -1, old.st_gid)
            except OSError:
                pass
        now = os.fstat(fd)
    same = (now.st_uid, now.st_gid) == (old.st_uid, old.st_gid)
    os.fchmod(fd, stat.S_IMODE(old.st_mode) & (0o7777 if same else 0o777))


def replace_file(path, data, watch=None):
    """Writes the bytes data to path by the rules above."""
    watch = watch or TemporaryWatch()
    target = _Target(path)
    if target.straight:
        try:
            fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK | os.O_NOCTTY | os.O_CLOEXEC)
        except OSError as error:
            raise ReplaceError("open", error.errno, path)
        try:
            os.set_blocking(fd, True)
            _write_all(fd, data)
        except OSError as error:
            raise ReplaceError("write", error.errno, path)
        finally:
            os.close(fd)
        return
    # Nothing is made that could not be put in place, or not removed again.
    _check_flags(target, path)
    # Created for the user alone when a file is replaced; its mode comes at the end.
    mode = 0o600 if target.exists else 0o666
    final = os.path.join(target.folder, target.base)
    fd = None
    try:
        try:
            fd = os.open(target.folder, os.O_TMPFILE | os.O_WRONLY | os.O_CLOEXEC, mode)
            unnamed = True
        except OSError as error:
            if error.errno in (errno.ENOENT, errno.ENOTDIR, errno.EACCES, errno.EROFS):
                raise ReplaceError("create", error.errno, path)
            unnamed = False
            fd = _create_named(target, mode, watch, path)
        try:
            _write_all(fd, data)
            if target.exists:
                _keep_owner_and_mode(fd, target.info)
            os.fsync(fd)
        except OSError as error:
            raise ReplaceError("write", error.errno, path)
        if unnamed:
            _link_unnamed(fd, target, watch, path)
        try:
            os.close(fd)
        except OSError as error:
            raise ReplaceError("write", error.errno, path)
        finally:
            fd = None
        try:
            there = os.lstat(final)
            if not stat.S_ISREG(there.st_mode):
                raise ReplaceError("rename", errno.EISDIR if stat.S_ISDIR(there.st_mode)
                                   else errno.EEXIST, path)
        except FileNotFoundError:
            pass
        try:
            os.rename(watch.path, final)
        except OSError as error:
            raise ReplaceError("rename", error.errno, path)
        watch.path = None
        _sync_folder(target.folder)
    finally:
        if fd is not None:
            os.close(fd)
        watch.remove_temporary()
        watch.path = None


def _create_named(target, mode, watch, path):
    for _ in range(_NAME_ATTEMPTS):
        watch.path = os.path.join(target.folder, _temporary_name(target.base))
        try:
            return os.open(watch.path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, mode)
        except FileExistsError:
            watch.path = None
        except OSError as error:
            watch.path = None
            raise ReplaceError("create", error.errno, path)
    raise ReplaceError("create", errno.EEXIST, path)


def _link_unnamed(fd, target, watch, path):
    # With a folder descriptor os.link calls linkat, which follows the
    # /proc/self/fd entry to the file (link alone would not).
    folder = os.open(target.folder, os.O_PATH | os.O_DIRECTORY | os.O_CLOEXEC)
    try:
        for _ in range(_NAME_ATTEMPTS):
            name = _temporary_name(target.base)
            watch.path = os.path.join(target.folder, name)
            try:
                os.link("/proc/self/fd/%d" % fd, name, dst_dir_fd=folder, follow_symlinks=True)
                return
            except FileExistsError:
                watch.path = None
            except OSError as error:
                watch.path = None
                raise ReplaceError("create", error.errno, path)
        raise ReplaceError("create", errno.EEXIST, path)
    finally:
        os.close(folder)


def _sync_folder(folder):
    try:
        fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    except OSError:
        return
    try:
        os.fsync(fd)
    except OSError:
        pass
    finally:
        os.close(fd)
