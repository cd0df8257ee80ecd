#include "results/result_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "textio/console.h"
#include "textio/formatted_write.h"
#include "textio/output_fields.h"

namespace quilar {
namespace {

constexpr std::size_t kFlushAt = std::size_t{1} << 20;
constexpr std::size_t kAnswerLength = 260;

// The folder part of a path ("." when there is none), for the temporary file.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool WriteAll(int fd, const char* data, std::size_t size, int& error) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A file being written: unnamed until it is complete where the file system
// allows it, so that nothing is left behind if the process dies on the way.
struct TemporaryFile {
  int fd = -1;
  bool unnamed = false;
  std::string name;  // the name it has now, if any

  ~TemporaryFile() {
    if (fd >= 0) close(fd);
    if (!name.empty()) unlink(name.c_str());
  }
};

bool CreateTemporary(const std::string& path, TemporaryFile& temp, int& error) {
  const std::string folder = FolderOf(path);
  temp.fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (temp.fd >= 0) {
    temp.unnamed = true;
    return true;
  }
  if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EROFS) {
    error = errno;
    return false;
  }
  // No unnamed files here: a named one beside the target.
  std::random_device entropy;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = path + ".tmp" + std::to_string(entropy() % 1000000000u);
    temp.fd = open(candidate.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (temp.fd >= 0) {
      temp.name = std::move(candidate);
      return true;
    }
    if (errno != EEXIST) break;
  }
  error = errno;
  return false;
}

// Gives the finished file its name.
bool Publish(const std::string& path, TemporaryFile& temp, WriteOutcome& outcome) {
  if (fsync(temp.fd) != 0) {
    outcome = {false, "write", errno};
    return false;
  }
  if (temp.unnamed) {
    std::random_device entropy;
    const std::string fd_path = "/proc/self/fd/" + std::to_string(temp.fd);
    for (int attempt = 0; attempt < 100 && temp.name.empty(); ++attempt) {
      std::string candidate = path + ".tmp" + std::to_string(entropy() % 1000000000u);
      if (linkat(AT_FDCWD, fd_path.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temp.name = std::move(candidate);
      } else if (errno != EEXIST) {
        outcome = {false, "create", errno};
        return false;
      }
    }
    if (temp.name.empty()) {
      outcome = {false, "create", EEXIST};
      return false;
    }
  }
  if (close(temp.fd) != 0) {
    temp.fd = -1;
    outcome = {false, "write", errno};
    return false;
  }
  temp.fd = -1;
  if (rename(temp.name.c_str(), path.c_str()) != 0) {
    outcome = {false, "rename", errno};
    return false;
  }
  temp.name.clear();
  return true;
}

}  // namespace

std::string TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string ResultFileName(const std::array<char, 12>& file) {
  std::string_view name(file.data(), file.size());
  const std::size_t nul = name.find('\0');
  if (nul != std::string_view::npos) name = name.substr(0, nul);
  return TrimBlanks(name);
}

NameStatus ObtainResultFileName(std::string& name, int argc, char** argv, std::FILE* input) {
  if (!name.empty()) return NameStatus::kNamed;
  if (argc > 1) name = TrimBlanks(argv[1]);
  while (name.empty()) {
    WritePendingLineEnd();
    WriteConsoleText("File name missing or blank - please enter file name\r\n");
    WriteConsoleText("UNIT 12? ");
    FlushConsole();
    // One line of the answer: up to its line feed, without a carriage return
    // right before it; only its first characters count.
    std::string line;
    bool any = false;
    bool cut = false;
    int ch = 0;
    while ((ch = std::fgetc(input)) != EOF) {
      any = true;
      if (ch == '\n') break;
      if (line.size() <= kAnswerLength) {
        line.push_back(static_cast<char>(ch));
      } else {
        cut = true;
      }
    }
    if (!any) return NameStatus::kInputEnded;
    if (ch == '\n' && !cut && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kAnswerLength) line.resize(kAnswerLength);
    name = TrimBlanks(line);
  }
  return NameStatus::kNamed;
}

void AppendColumnLine(std::string& out, const ResultTable& table, std::int32_t c) {
  const Label& label = table.names[static_cast<std::size_t>(c - 1)];
  out.append(label.data(), label.size());
  const std::int32_t rows = RowCount(table);
  for (std::int32_t first = 1; first <= rows; first += ResultTable::kRowsPerBlock) {
    const float* values = BlockColumn(table, c, first);
    const std::int32_t count = std::min(ResultTable::kRowsPerBlock, rows - first + 1);
    for (std::int32_t i = 0; i < count; ++i) AppendE15_7(out, values[i]);
  }
  out.append("\r\n");
}

WriteOutcome WriteResultFile(const std::string& path, const std::array<char, 12>& file,
                             const ResultTable& table) {
  WriteOutcome outcome;
  TemporaryFile temp;
  int error = 0;
  if (!CreateTemporary(path, temp, error)) return {false, "create", error};

  std::string buffer;
  buffer.reserve(kFlushAt + 4096);
  const Item header[] = {Item::Text(std::string_view(file.data(), file.size()))};
  FormattedWrite(buffer, kHeaderFormat, header);
  const std::int32_t columns = ColumnCount(table);
  for (std::int32_t c = 1; c <= columns; ++c) {
    AppendColumnLine(buffer, table, c);
    if (buffer.size() >= kFlushAt) {
      if (!WriteAll(temp.fd, buffer.data(), buffer.size(), error)) return {false, "write", error};
      buffer.clear();
    }
  }
  if (!WriteAll(temp.fd, buffer.data(), buffer.size(), error)) return {false, "write", error};
  Publish(path, temp, outcome);
  return outcome;
}

}  // namespace quilar
