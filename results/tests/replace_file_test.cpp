/*
 * Exercises the replacement of a file as a whole against a real file system: FileReplacement step
 * by step (Begin, writes to fd, Commit), ReplaceFileContent in one call, and CheckReplaceable,
 * which must foretell the outcome without creating anything. The fixture gives every test its own
 * folder under /tmp, and Entries lists what is in it, so a temporary file left behind shows up as
 * an extra name. Cases that depend on missing rights run in a child process through AsAnotherUser
 * and send their outcome back over a pipe. Tests that need the superuser, a device node or
 * attribute flags skip themselves where these are not to be had.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "quilar/file_replacement.h"

namespace quilar {
namespace {

namespace fs = std::filesystem;

// Reads to the end of the input, which for a FIFO means until its writers have closed it. A file
// that cannot be opened gives an empty string, the same as an empty file.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void Put(const fs::path& path, const std::string& text, mode_t mode = 0644) {
  // The unnamed stream closes at the end of this statement, so the text is in the file before the
  // mode changes. The mode is set by chmod because the umask does not apply to it: 0666 stays 0666
  // under a umask of 022.
  std::ofstream(path, std::ios::binary) << text;
  chmod(path.c_str(), mode);
}

// Uses lstat, so a symbolic link would report itself and not its target. The file type bits are
// part of the result, which is why callers compare with S_IFREG | 0644 and the like.
mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(0, lstat(path.c_str(), &info)) << path;
  return info.st_mode;
}

// Begin, the text written in two pieces, Commit.
ReplaceOutcome Replace(const std::string& path, const std::string& text,
                       TemporaryFileWatch* watch = nullptr) {
  // Every return before Commit destroys the replacement uncommitted, which must leave the target
  // as it was.
  FileReplacement replacement(watch);
  const ReplaceOutcome begun = replacement.Begin(path);
  if (!begun.ok) return begun;
  const std::size_t half = text.size() / 2;
  // A short write counts as a failure too. For an odd length the second piece is the longer one:
  // "new" goes out as 1 and 2 bytes.
  if (write(replacement.fd(), text.data(), half) != static_cast<ssize_t>(half) ||
      write(replacement.fd(), text.data() + half, text.size() - half) !=
          static_cast<ssize_t>(text.size() - half)) {
    return {false, "write", errno};
  }
  return replacement.Commit();
}

// Gives each test an empty folder and a fixed umask, and puts both right again afterwards,
// whatever modes the test has left on its folders.
struct ReplaceFile : ::testing::Test {
  fs::path folder;
  mode_t umask_before = 0;
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // array.
    char pattern[] = "/tmp/quilar-replace-XXXXXX";
    folder = mkdtemp(pattern);
    // With the umask fixed, a new file asked for with 0666 comes out as 0644 in whatever
    // environment the tests run.
    umask_before = umask(022);
  }
  void TearDown() override {
    umask(umask_before);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      // Folders get their write permission back so that remove_all can empty them. Links are left
      // out because chmod would follow them and change the target's mode.
      if (!entry.is_symlink() && entry.is_directory()) chmod(entry.path().c_str(), 0755);
    }
    chmod(folder.c_str(), 0755);
    fs::remove_all(folder);
  }
  // Every entry of the folder and its subfolders, relative to it.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      names.push_back(entry.path().lexically_relative(folder).string());
    }
    // Directory iteration has no defined order; sorting makes the list comparable with a literal
    // one.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ReplaceFile, NewFileGetsTheModeOfTheUmask) {
  ASSERT_TRUE(Replace(folder / "new.out", "text").ok);
  EXPECT_EQ("text", Slurp(folder / "new.out"));
  EXPECT_EQ(S_IFREG | 0644, ModeOf(folder / "new.out"));
  EXPECT_EQ(std::vector<std::string>{"new.out"}, Entries());
}

TEST_F(ReplaceFile, ReplacedFileKeepsItsMode) {
  for (const mode_t mode : {0600, 0640, 0444, 0755}) {
    const fs::path path = folder / "kept.out";
    // The old content is much longer than the new, so any remainder of it would show in the
    // comparison. Mode 0444 belongs to the list because renaming over a file needs write
    // permission on the folder, not on the file.
    Put(path, std::string(5000, 'o'), mode);
    ASSERT_TRUE(Replace(path, "new").ok) << std::oct << mode;
    EXPECT_EQ("new", Slurp(path));
    EXPECT_EQ(S_IFREG | mode, ModeOf(path)) << std::oct << mode;
    EXPECT_EQ(std::vector<std::string>{"kept.out"}, Entries());
  }
}

TEST_F(ReplaceFile, ReplacedFileKeepsItsGroupWhereAllowed) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file another owner";
  const fs::path path = folder / "theirs.out";
  Put(path, "old", 0640);
  ASSERT_EQ(0, chown(path.c_str(), 65534, 65534));
  ASSERT_TRUE(Replace(path, "new").ok);
  struct stat info {};
  ASSERT_EQ(0, stat(path.c_str(), &info));
  // A file made by the superuser would belong to user 0, so these ids can only be there if the
  // replacement carried them over.
  EXPECT_EQ(65534u, info.st_uid);
  EXPECT_EQ(65534u, info.st_gid);
  EXPECT_EQ(S_IFREG | 0640, info.st_mode);
}

TEST_F(ReplaceFile, SymbolicLinkLeadsToTheFileReplaced) {
  fs::create_directory(folder / "data");
  fs::create_directory(folder / "links");
  Put(folder / "data" / "target.out", "old", 0600);
  // A relative target counts from the folder of the link itself: "../data/target.out" seen from
  // links is data/target.out. Resolving it from the folder of second.out would lead outside the
  // test's folder.
  fs::create_symlink("../data/target.out", folder / "links" / "link.out");
  fs::create_symlink("links/link.out", folder / "second.out");  // a link to the link
  ASSERT_TRUE(Replace(folder / "second.out", "new").ok);
  EXPECT_EQ("new", Slurp(folder / "data" / "target.out"));
  EXPECT_EQ(S_IFREG | 0600, ModeOf(folder / "data" / "target.out"));
  // Both links must still be links with their old targets: the rename has to hit the file at the
  // end of the chain, not a link on the way.
  EXPECT_EQ("../data/target.out", fs::read_symlink(folder / "links" / "link.out"));
  EXPECT_EQ("links/link.out", fs::read_symlink(folder / "second.out"));
  EXPECT_EQ((std::vector<std::string>{"data", "data/target.out", "links", "links/link.out",
                                      "second.out"}),
            Entries());
}

TEST_F(ReplaceFile, DanglingLinkGetsItsFileCreated) {
  fs::create_directory(folder / "data");
  // Only the folder data exists, not later.out in it, so the link's target has to be created there
  // and the link kept.
  fs::create_symlink("data/later.out", folder / "link.out");
  ASSERT_TRUE(Replace(folder / "link.out", "new").ok);
  EXPECT_EQ("new", Slurp(folder / "data" / "later.out"));
  EXPECT_TRUE(fs::is_symlink(folder / "link.out"));
}

TEST_F(ReplaceFile, LinksThatGoRoundAreRefused) {
  fs::create_symlink("b", folder / "a");
  fs::create_symlink("a", folder / "b");
  // a leads to b and b back to a, so following them never reaches a file; the attempt must end
  // with ELOOP.
  const ReplaceOutcome outcome = Replace(folder / "a", "new");
  EXPECT_FALSE(outcome.ok);
  EXPECT_STREQ("create", outcome.operation);
  EXPECT_EQ(ELOOP, outcome.error);
}

TEST_F(ReplaceFile, CharacterDeviceIsWrittenStraight) {
  const fs::path device = folder / "null";
  // Device 1, 3 is the null device on Linux. Making a node usually takes the superuser's rights,
  // hence the skip.
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  }
  FileReplacement replacement;
  ASSERT_TRUE(replacement.Begin(device).ok);
  // A rename would put a regular file in place of the device node, so the text must go to the
  // device directly.
  EXPECT_TRUE(replacement.WritesStraight());
  ASSERT_EQ(4, write(replacement.fd(), "text", 4));
  ASSERT_TRUE(replacement.Commit().ok);
  EXPECT_TRUE(S_ISCHR(ModeOf(device)));
  EXPECT_EQ(std::vector<std::string>{"null"}, Entries());
}

TEST_F(ReplaceFile, FullDeviceReportsTheWrite) {
  FileReplacement replacement;
  // /dev/full can be opened like any device and refuses only the writes, so Begin succeeds and the
  // error comes with the first write.
  ASSERT_TRUE(replacement.Begin("/dev/full").ok);
  EXPECT_EQ(-1, write(replacement.fd(), "text", 4));
  EXPECT_EQ(ENOSPC, errno);
  EXPECT_TRUE(S_ISCHR(ModeOf("/dev/full")));
}

TEST_F(ReplaceFile, FifoWithAReaderGetsTheContent) {
  const fs::path fifo = folder / "pipe";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  std::string got;
  std::thread reader([&] { got = Slurp(fifo); });
  // The reader opens the FIFO in its own time: until it has, there is nothing
  // to write to.
  ReplaceOutcome outcome;
  // Each half is 150000 bytes, more than a pipe holds by default, so the writes must wait for the
  // reader and still return the full count.
  const std::string text(300000, 'x');
  for (int i = 0; i < 5000; ++i) {
    outcome = Replace(fifo, text);
    // ENXIO means that no reader has the FIFO open yet and is the only error worth another try;
    // with 1 ms between tries the loop goes on for at least 5 seconds.
    if (outcome.ok || outcome.error != ENXIO) break;
    usleep(1000);
  }
  // The join comes before the assertions: `got` is complete only when the thread has ended, and a
  // failed ASSERT would return with the thread still joinable, which terminates the program.
  reader.join();
  ASSERT_TRUE(outcome.ok) << outcome.operation << " " << std::strerror(outcome.error);
  EXPECT_EQ(text, got);
  EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
  EXPECT_EQ(std::vector<std::string>{"pipe"}, Entries());
}

TEST_F(ReplaceFile, FifoWithoutAReaderFailsAtOnce) {
  const fs::path fifo = folder / "pipe";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  // A plain open for writing would wait for a reader; the replacement must report ENXIO at once
  // instead, under the operation "open".
  const ReplaceOutcome outcome = Replace(fifo, "text");
  EXPECT_FALSE(outcome.ok);
  EXPECT_STREQ("open", outcome.operation);
  EXPECT_EQ(ENXIO, outcome.error);
  EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
  EXPECT_EQ(std::vector<std::string>{"pipe"}, Entries());
}

TEST_F(ReplaceFile, FolderIsRefusedBeforeAnythingIsWritten) {
  fs::create_directory(folder / "result.out");
  FileReplacement replacement;
  // The operation reads "rename" although nothing was renamed: Begin names the step that would
  // have failed, before any descriptor is open.
  const ReplaceOutcome outcome = replacement.Begin(folder / "result.out");
  EXPECT_FALSE(outcome.ok);
  EXPECT_STREQ("rename", outcome.operation);
  EXPECT_EQ(EISDIR, outcome.error);
  EXPECT_EQ(-1, replacement.fd());
  EXPECT_EQ(std::vector<std::string>{"result.out"}, Entries());
}

TEST_F(ReplaceFile, NamesAsLongAsTheFileSystemTakes) {
  const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
  ASSERT_GT(longest, 30);
  // With a limit of 255 the lengths are 243 and 255. A temporary name made by only adding to the
  // target's name would no longer fit at the full length. The first call creates the file, the
  // second replaces it.
  for (const long length : {longest - 12, longest}) {
    const std::string name(static_cast<std::size_t>(length), 'n');
    ASSERT_TRUE(Replace(folder / name, "first").ok) << length;
    ASSERT_TRUE(Replace(folder / name, "second").ok) << length;
    EXPECT_EQ("second", Slurp(folder / name));
    fs::remove(folder / name);
  }
  // The temporary name shows the start of the target's name, whole characters.
  const std::string accented = "\xC3\xA9t\xC3\xA9-" + std::string(200, 'x');
  ASSERT_TRUE(Replace(folder / accented, "text").ok);
  EXPECT_EQ(std::vector<std::string>{accented}, Entries());
}

TEST_F(ReplaceFile, AbandonedReplacementLeavesTheOldFile) {
  const fs::path path = folder / "old.out";
  Put(path, "old content");
  {
    // The inner block ends the replacement's life without a Commit, after part of the new text has
    // been written.
    FileReplacement replacement;
    ASSERT_TRUE(replacement.Begin(path).ok);
    ASSERT_EQ(3, write(replacement.fd(), "new", 3));
  }
  EXPECT_EQ("old content", Slurp(path));
  EXPECT_EQ(std::vector<std::string>{"old.out"}, Entries());
}

// The content replaces the file whole or not at all: a write stopped by the
// file size limit (as a full disk stops it) leaves the old file as it was and
// no temporary file behind; a full device reports its write.
TEST_F(ReplaceFile, ContentInOneCallReplacesTheFileWholeOrNotAtAll) {
  const fs::path path = folder / "Quifile.dat";
  Put(path, "old content");
  ASSERT_TRUE(ReplaceFileContent(path, "new content").ok);
  EXPECT_EQ("new content", Slurp(path));

  // The size limit and the ignored signal apply to the whole process, so they are set in a child
  // and the test program keeps its own.
  const pid_t child = fork();
  if (child == 0) {
    // By default SIGXFSZ would end the child at the limit; when it is ignored, the write fails
    // with EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
    // At most 4 of the 100 bytes fit, so the content cannot be completed.
    const rlimit limit{4, 4};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    const ReplaceOutcome o = ReplaceFileContent(path, std::string(100, 'x'));
    // _exit leaves without running the exit handlers or flushing the output buffers inherited from
    // the parent. Status 0 means the expected outcome, 1 another outcome and 2 that the limit
    // could not be set.
    _exit(!o.ok && std::strcmp(o.operation, "write") == 0 && o.error == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ("new content", Slurp(path));
  EXPECT_EQ(std::vector<std::string>{"Quifile.dat"}, Entries());

  const ReplaceOutcome full = ReplaceFileContent("/dev/full", "text");
  EXPECT_FALSE(full.ok);
  EXPECT_STREQ("write", full.operation);
  EXPECT_EQ(ENOSPC, full.error);
}

TEST_F(ReplaceFile, WatchIsEmptyOutsideAReplacement) {
  TemporaryFileWatch watch;
  Put(folder / "kept.out", "old");
  watch.RemoveTemporary();  // nothing named: nothing happens
  ASSERT_TRUE(Replace(folder / "kept.out", "new", &watch).ok);
  // The temporary file has become kept.out by now, so the watch must have nothing left to remove.
  watch.RemoveTemporary();
  EXPECT_EQ("new", Slurp(folder / "kept.out"));
  EXPECT_EQ(std::vector<std::string>{"kept.out"}, Entries());
}

// Runs `check` as a user who is neither the owner of the test's files nor the
// superuser: in a child that gives up the superuser's rights when it has them.
ReplaceOutcome AsAnotherUser(const std::function<ReplaceOutcome()>& check) {
  // The child has its own copy of the memory, so the outcome can come back only as text through
  // this pipe.
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {false, "pipe", errno};
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    // The group goes first: once the user id is given up, the process may no longer change its
    // group. A run without the superuser's rights keeps its own user.
    if (geteuid() == 0 && (setgid(65533) != 0 || setuid(65533) != 0)) _exit(2);
    const ReplaceOutcome outcome = check();
    char report[64];
    const int length = std::snprintf(report, sizeof report, "%d %s %d", outcome.ok ? 1 : 0,
                                     outcome.operation, outcome.error);
    _exit(write(pipe_fds[1], report, static_cast<std::size_t>(length)) == length ? 0 : 3);
  }
  // With the parent's copy of the write end closed, the read returns 0 if the child ends without a
  // report, instead of waiting for ever.
  close(pipe_fds[1]);
  char report[64] = {};
  const ssize_t got = read(pipe_fds[0], report, sizeof report - 1);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // No report arrives, for example, when the child could not give up its rights and left with
  // status 2.
  if (got <= 0) return {false, "child", 0};
  int ok = 0;
  int error = 0;
  char operation[16] = {};
  // A success has an empty operation and reads "1  0": %s then takes the "0", `error` stays 0, and
  // since "0" is no known name the result is still ok, "", 0.
  std::sscanf(report, "%d %15s %d", &ok, operation, &error);
  // The operation names are the library's own strings; compare by text.
  for (const char* known : {"create", "open", "write", "rename"}) {
    // ReplaceOutcome holds only a pointer, so the result must point to a literal and not to the
    // local buffer, which ends with this function.
    if (std::strcmp(known, operation) == 0) return {ok == 1, known, error};
  }
  return {ok == 1, "", error};
}

// One situation and the outcome CheckReplaceable must give for it. `what` also serves as the name
// of the case's folder, so it must be unique and fit as a file name.
struct CheckCase {
  const char* what;
  std::function<std::string(const fs::path&)> make;  // makes the case, returns the path
  bool ok;
  const char* operation;
  int error;
};

TEST_F(ReplaceFile, CheckTellsBeforehandWhatWouldFail) {
  const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
  const CheckCase cases[] = {
      {"new file", [](const fs::path& f) { return f / "new.out"; }, true, "", 0},
      {"existing file",
       [](const fs::path& f) {
         Put(f / "old.out", "old");
         return f / "old.out";
       },
       true, "", 0},
      {"folder missing", [](const fs::path& f) { return f / "gone" / "r.out"; }, false, "create",
       ENOENT},
      {"a file where the folder would be",
       [](const fs::path& f) {
         Put(f / "plain", "x");
         return f / "plain" / "r.out";
       },
       false, "create", ENOTDIR},
      {"longest name",
       [&](const fs::path& f) { return f / std::string(static_cast<std::size_t>(longest), 'n'); },
       true, "", 0},
      {"name too long",
       [&](const fs::path& f) {
         // One byte over the limit, against the case before, which uses it up exactly.
         return f / std::string(static_cast<std::size_t>(longest + 1), 'n');
       },
       false, "create", ENAMETOOLONG},
      {"a folder",
       [](const fs::path& f) {
         fs::create_directory(f / "sub");
         return f / "sub";
       },
       false, "rename", EISDIR},
      {"a FIFO",
       [](const fs::path& f) {
         mkfifo((f / "pipe").c_str(), 0600);
         return f / "pipe";
       },
       true, "", 0},
      {"a writable device", [](const fs::path&) { return fs::path("/dev/null"); }, true, "", 0},
      {"a link into a missing folder",
       [](const fs::path& f) {
         // Unlike a link whose target alone is missing, this one points into a folder that does
         // not exist, so the file could not be created.
         fs::create_symlink("gone/r.out", f / "link");
         return f / "link";
       },
       false, "create", ENOENT},
      {"empty name", [](const fs::path&) { return fs::path(); }, false, "create", ENOENT},
  };
  for (const CheckCase& c : cases) {
    // A folder for each case lets names such as r.out and pipe come up again without meeting those
    // of another case.
    const fs::path sub = folder / c.what;
    fs::create_directory(sub);
    const std::string path = c.make(sub);
    const ReplaceOutcome outcome = CheckReplaceable(path);
    EXPECT_EQ(c.ok, outcome.ok) << c.what;
    EXPECT_STREQ(c.operation, outcome.operation) << c.what;
    EXPECT_EQ(c.error, outcome.error) << c.what << ": " << std::strerror(outcome.error);
    // The check creates nothing.
    if (c.ok && std::string(c.what) == "new file") {
      EXPECT_FALSE(fs::exists(path));
    }
  }
}

TEST_F(ReplaceFile, CheckAndReplacementRefuseAFolderThatMayNotBeWritten) {
  // mkdtemp makes the folder with mode 0700; the other user has to pass through it to reach the
  // path at all.
  chmod(folder.c_str(), 0755);
  fs::create_directory(folder / "ro");
  Put(folder / "ro" / "r.out", "old");
  // Mode 0555 allows the search but not a new entry, so the temporary file cannot be made. The
  // superuser would pass over these bits, which is why both steps run as another user.
  chmod((folder / "ro").c_str(), 0555);
  const std::string path = folder / "ro" / "r.out";
  for (const auto& step : {std::function<ReplaceOutcome()>([&] { return CheckReplaceable(path); }),
                           std::function<ReplaceOutcome()>([&] { return Replace(path, "new"); })}) {
    const ReplaceOutcome outcome = AsAnotherUser(step);
    EXPECT_FALSE(outcome.ok);
    EXPECT_STREQ("create", outcome.operation);
    EXPECT_EQ(EACCES, outcome.error);
  }
  EXPECT_EQ("old", Slurp(path));
  EXPECT_EQ((std::vector<std::string>{"ro", "ro/r.out"}), Entries());
}

TEST_F(ReplaceFile, CheckKnowsTheStickyFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs a file of another user";
  chmod(folder.c_str(), 0755);
  fs::create_directory(folder / "shared");
  // In a sticky folder anyone may create files, but only the owner of a file, the owner of the
  // folder or the superuser may rename over it. So the failure belongs to "rename" and not to
  // "create", and mode 0666 on the file does not help.
  chmod((folder / "shared").c_str(), 01777);
  Put(folder / "shared" / "theirs.out", "old", 0666);
  ASSERT_EQ(0, chown((folder / "shared" / "theirs.out").c_str(), 65534, 65534));
  const std::string path = folder / "shared" / "theirs.out";
  const ReplaceOutcome checked = AsAnotherUser([&] { return CheckReplaceable(path); });
  EXPECT_FALSE(checked.ok);
  EXPECT_STREQ("rename", checked.operation);
  EXPECT_EQ(EPERM, checked.error);
  // And the replacement itself fails as the check said, the file as it was.
  const ReplaceOutcome replaced = AsAnotherUser([&] { return Replace(path, "new"); });
  EXPECT_FALSE(replaced.ok);
  EXPECT_STREQ("rename", replaced.operation);
  EXPECT_EQ(EPERM, replaced.error);
  EXPECT_EQ("old", Slurp(path));
  // The temporary file could be created here, so the failed rename must also have removed it.
  EXPECT_EQ((std::vector<std::string>{"shared", "shared/theirs.out"}), Entries());
}

// Sets or clears an attribute flag of a file or folder (FS_IMMUTABLE_FL,
// FS_APPEND_FL, as chattr does); false where the file system or the user
// cannot.
bool SetFlag(const fs::path& path, int flag, bool on) {
  // Opening for reading is enough for the flag calls and works for folders as well as files;
  // O_NONBLOCK keeps the open from waiting on a FIFO.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  // The flags are read first so that only the wanted bit changes. If the reading fails, nothing is
  // written back.
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | flag : flags & ~flag;
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return done;
}

// An immutable or append-only file cannot be renamed over, nor a name moved
// out of an append-only folder, nor anything made in an immutable one: the
// look before the work says so, and the replacement fails the same way
// before it makes anything (a temporary file in an append-only folder could
// not be removed again).
TEST_F(ReplaceFile, CheckAndReplacementKnowTheFlagsThatForbidTheRename) {
  // The operation separates the two kinds of folder: an append-only one would still take a new
  // temporary file but not let its name go, hence "rename"; an immutable one takes no new entry,
  // hence "create".
  const struct {
    const char* what;
    const char* flagged;  // relative to the case's folder; "." for the folder itself
    int flag;
    const char* target;
    const char* operation;
    int error;
  } cases[] = {
      {"immutable file", "r.out", FS_IMMUTABLE_FL, "r.out", "rename", EPERM},
      {"append-only file", "r.out", FS_APPEND_FL, "r.out", "rename", EPERM},
      {"a link to an immutable file", "r.out", FS_IMMUTABLE_FL, "link", "rename", EPERM},
      {"a file in an append-only folder", ".", FS_APPEND_FL, "r.out", "rename", EPERM},
      {"a new file in an append-only folder", ".", FS_APPEND_FL, "new.out", "rename", EPERM},
      {"a file in an immutable folder", ".", FS_IMMUTABLE_FL, "r.out", "create", EPERM},
  };
  for (const auto& c : cases) {
    const fs::path sub = folder / c.what;
    fs::create_directory(sub);
    Put(sub / "r.out", "old");
    fs::create_symlink("r.out", sub / "link");
    // Taken anew for each case, since the folders of the earlier cases stay in the list.
    const std::vector<std::string> before = Entries();
    const fs::path flagged = sub / c.flagged;
    if (!SetFlag(flagged, c.flag, true)) {
      GTEST_SKIP() << "this file system or user cannot set the flags of " << c.what;
    }
    const std::string path = sub / c.target;
    const ReplaceOutcome checked = CheckReplaceable(path);
    const ReplaceOutcome replaced = Replace(path, "new");
    // The flag is cleared as soon as both outcomes are known; with it still set, TearDown could
    // not delete the case's files.
    EXPECT_TRUE(SetFlag(flagged, c.flag, false));
    for (const ReplaceOutcome& outcome : {checked, replaced}) {
      EXPECT_FALSE(outcome.ok) << c.what;
      EXPECT_STREQ(c.operation, outcome.operation) << c.what;
      EXPECT_EQ(c.error, outcome.error) << c.what << ": " << std::strerror(outcome.error);
    }
    EXPECT_EQ("old", Slurp(sub / "r.out")) << c.what;
    EXPECT_EQ(before, Entries()) << c.what;
  }
}

}  // namespace
}  // namespace quilar
