#pragma once
// The result file: a header line with the twelve characters of FILE, then one
// line per recorded column, its label and its value at every print time in E15.7
// fields, each line ended by CR LF.
//
// The file is replaced atomically (results/replace_file.h): it is written to a
// temporary file in the same folder and renamed over the target only when it
// is complete, so an existing file of that name is never left half-written.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "results/result_table.h"
#include "textio/console.h"

namespace quilar {

class TemporaryFileWatch;

// The name of the result file: the twelve characters of FILE up to the first code
// 0, without leading and trailing blanks.
std::string ResultFileName(const std::array<char, 12>& file);

// Leading and trailing blanks (spaces) removed.
std::string TrimBlanks(std::string_view text);

enum class NameStatus { kNamed, kInputEnded };

// One line of the answer to the name prompt: its characters with the line feed
// that ended it, if one did; nothing when the input has ended. A reader may
// leave out what a line holds beyond its first kAnswerReadBytes characters.
using AnswerReader = std::function<std::optional<std::string>()>;
inline constexpr std::size_t kAnswerReadBytes = 300;

// When `name` is empty, takes the command-line argument (trimmed), and when that
// is missing or blank asks on the console until a line of the answer gives a
// name. kInputEnded when the answers end first (or there is no reader).
NameStatus ObtainResultFileName(std::string& name, const std::optional<std::string>& argument,
                                Console& console, const AnswerReader& read_answer);

struct WriteOutcome {
  bool ok = true;
  const char* operation = "";  // what failed: "create", "write", "rename", ...
  int error = 0;               // errno of the failure
};

// Writes the header and the column lines of the table to the file `path`.
// `watch`, when given, shows a signal handler the temporary file while it has
// a name (results/replace_file.h).
WriteOutcome WriteResultFile(const std::string& path, const std::array<char, 12>& file,
                             const ResultTable& table, TemporaryFileWatch* watch = nullptr);

// The header line and the column lines of the table, written to the open file
// `fd` in large pieces. False, with the errno of the failure in `error`, when a
// write fails.
bool WriteResultLines(int fd, const std::array<char, 12>& file, const ResultTable& table,
                      int& error);

// The same lines as bytes in memory.
std::string ResultFileText(const std::array<char, 12>& file, const ResultTable& table);

}  // namespace quilar
