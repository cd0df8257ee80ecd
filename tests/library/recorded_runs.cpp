/*
 * Replays recorded runs through the library and compares what comes out with what each record
 * expects. AllRecordedRuns collects the folders that hold an `expected` directory, and
 * CompareWithRecord takes one of them, feeds its arguments, answers and parameter file to the
 * library and gathers the console in memory. The exit status, the console, the use of standard
 * error and the result file are then checked one after another. Differences are added to one
 * string, so a single replay reports them together, and an empty string means a match.
 */
#include "tests/library/recorded_runs.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

namespace quilar::testing {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the carriage returns, which the comparisons count as content. A file that
// cannot be opened reads as an empty string.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

// The nine credit lines of the banner, whose wording is free, as the records
// hold them.
std::string MaskCredits(const std::string& console) {
  std::vector<std::string> lines;
  std::stringstream in(console);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::string dashes = std::string(39, '-') + "\r";
  // getline drops the line feed but leaves the carriage return, hence the "\r" in the pattern. The
  // rows of dashes at 3, 10 and 20 prove that the banner is there; without them, as when a run
  // stops before it, the text passes unmasked. Rows 11 to 19 are the nine credit lines.
  if (lines.size() > 21 && lines[3] == dashes && lines[10] == dashes && lines[20] == dashes) {
    for (int i = 11; i < 20; ++i) lines[static_cast<std::size_t>(i)] = "<credits>\r";
  }
  std::string masked;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    masked += lines[i];
    // The last line gets a line feed only if the console ended with one, so a lost or added final
    // line end still shows as a difference.
    if (i + 1 < lines.size() || (!console.empty() && console.back() == '\n')) masked += '\n';
  }
  return masked;
}

// The first line at which two texts differ, for the report.
std::string FirstDifference(const std::string& got, const std::string& want) {
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  const std::size_t line =
      static_cast<std::size_t>(std::count(got.begin(), got.begin() + at, '\n'));
  return "line " + std::to_string(line + 1) + " (byte " + std::to_string(at) + ")";
}

}  // namespace

// A run whose command line is the program's own business (an option, more
// than one argument) is no run of the library.
bool CommandLineOnly(const fs::path& folder) {
  if (!fs::exists(folder / "args")) return false;
  const std::string args = Read(folder / "args");
  // `args` holds one argument per line: "out.txt\n" has one line feed and stays a library run,
  // "a\nb\n" has two and does not.
  return args.starts_with("-") || std::count(args.begin(), args.end(), '\n') > 1;
}

std::vector<RecordedRun> AllRecordedRuns() {
  std::vector<RecordedRun> runs;
  for (const char* set : {"conformance", "cases"}) {
    const fs::path root = fs::path(QUILAR_TEST_DATA) / set;
    for (const auto& entry : fs::directory_iterator(root)) {
      if (fs::is_directory(entry.path() / "expected") && !CommandLineOnly(entry.path())) {
        runs.push_back({entry.path(), std::string(set) + "/" + entry.path().filename().string()});
      }
    }
  }
  // Directory iteration has no fixed order; sorting by name makes the list the same everywhere.
  std::sort(runs.begin(), runs.end(),
            [](const RecordedRun& a, const RecordedRun& b) { return a.name < b.name; });
  return runs;
}

std::string CompareWithRecord(const RecordedRun& run, RunOptions options, const fs::path& scratch,
                              std::string* how_it_ended) {
  const fs::path& in = run.folder;
  const fs::path expected = in / "expected";
  const std::string note = fs::exists(in / "NOTE") ? Trimmed(Read(in / "NOTE")) : "";

  if (fs::exists(in / "args")) {
    std::stringstream args(Read(in / "args"));
    std::string first;
    if (std::getline(args, first)) options.result_name = first;
  }
  auto answers = std::make_shared<std::stringstream>(fs::exists(in / "stdin") ? Read(in / "stdin")
                                                                              : std::string());
  // A stream cannot be copied but a std::function must be, so the copies share one stream and its
  // reading position through the pointer.
  options.read_answer = [answers]() -> std::optional<std::string> {
    std::string line;
    if (!std::getline(*answers, line)) return std::nullopt;
    // Gives the answer its line feed back only where the input had one: a last line ended by the
    // end of input is passed on without it.
    if (!answers->eof()) line += '\n';
    return line;
  };
  std::string console;
  options.console = [&console](std::string_view bytes) { console.append(bytes); };
  // As the program does: a name that cannot be written ends the run at once.
  options.check_result_name = [&scratch](const std::string& name) {
    return CheckResultFileName(scratch / name);
  };

  RunResult result;
  // A directory in the place of the parameter file makes the path exist without being a readable
  // file. The last branch passes a path at which this function puts nothing.
  if (note == "directory") {
    fs::create_directories(scratch / "Quifile.dat");
    result = RunParameterFile(scratch / "Quifile.dat", options);
  } else if (fs::exists(in / "Quifile.dat")) {
    result = RunParameterText(Read(in / "Quifile.dat"), options);
  } else {
    result = RunParameterFile(scratch / "Quifile.dat", options);
  }

  if (how_it_ended != nullptr) *how_it_ended = result.detail;
  std::string problems;
  // Kept apart from the result because writing the file comes after the run: a failed write turns
  // a normal end into exit status 1 with a message on standard error.
  int exit_status = result.exit_status;
  bool stderr_written = result.outcome != Outcome::kNormalEnd;
  std::vector<std::string> files;
  if (result.outcome == Outcome::kNormalEnd) {
    const WriteResult written = WriteResultFile(result, scratch / result.result_name);
    if (written.ok) {
      files.push_back(result.result_name);
      if (ResultFileBytes(result) != Read(scratch / result.result_name)) {
        problems += "the written file differs from ResultFileBytes; ";
      }
    } else {
      exit_status = 1;
      stderr_written = true;
    }
  }

  // An empty or absent `exit` file makes stoi throw, so an incomplete record cannot count as a
  // match.
  const int want_exit = std::stoi(Read(expected / "exit"));
  if (exit_status != want_exit) {
    problems += "exit " + std::to_string(exit_status) + ", expected " + std::to_string(want_exit) +
                " (" + result.message + "); ";
  }
  const std::string want_console = Read(expected / "stdout");
  const std::string got_console = MaskCredits(console);
  if (got_console != want_console) {
    problems += "console differs at " + FirstDifference(got_console, want_console) + "; ";
  }
  const bool want_stderr = Trimmed(Read(expected / "stderr_nonempty")) == "yes";
  if (stderr_written != want_stderr) problems += "standard error would differ; ";
  std::vector<std::string> want_files;
  if (fs::is_directory(expected / "files")) {
    for (const auto& entry : fs::directory_iterator(expected / "files")) {
      want_files.push_back(entry.path().filename().string());
    }
  }
  // The order of the directory listing does not matter, since a run yields at most one file.
  if (files != want_files) problems += "other result files; ";
  for (const std::string& name : want_files) {
    // A file the run did not produce is already reported above, so only produced ones are compared
    // by content.
    if (std::find(files.begin(), files.end(), name) != files.end() &&
        ResultFileBytes(result) != Read(expected / "files" / name)) {
      problems += "result file " + name + " differs; ";
    }
  }
  return problems;
}

}  // namespace quilar::testing
