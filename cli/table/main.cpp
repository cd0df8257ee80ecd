// quilar-table RESULT [--wide | --long] [--out FILE]: a result file as CSV for
// R, pandas and spreadsheets.
//
// Exit status: 0 when the table is written; 2 when RESULT is not a result file;
// 1 when RESULT cannot be read or the table cannot be written; 3 for a wrong
// command line. Nothing is written before the whole file has been checked, and
// --out FILE appears only complete. SIGTERM, SIGINT and SIGHUP remove the
// temporary file of --out and end the program by that signal; a reader of
// standard output that stops early ends it quietly by SIGPIPE, as it does cat.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/ending_signals.h"
#include "cli/program_version.h"
#include "quilar/csv.h"
#include "quilar/file_replacement.h"
#include "quilar/input_file.h"

namespace quilar::table {
namespace {

constexpr int kExitWritten = 0;
constexpr int kExitFailed = 1;
constexpr int kExitNotResult = 2;
constexpr int kExitUsage = 3;

constexpr const char* kUsage =
    "usage: quilar-table RESULT [--wide | --long] [--out FILE]\n"
    "\n"
    "Turns the result file RESULT of a run into CSV, each number in the shortest\n"
    "text that reads back as the file's single-precision value, the columns named\n"
    "as the program's column list names them (XL(3), LI_2). The labels are checked\n"
    "against that list, so that a file that is no result file is refused.\n"
    "\n"
    "  --wide         one row per print time, one column per variable (default)\n"
    "  --long         one row per print time and variable: time_s,variable,layer,value\n"
    "                 (layer -1 for a variable without layers)\n"
    "  --out FILE     write FILE (complete or not at all) instead of standard output\n"
    "  -h, --help     this text\n"
    "      --version  the version\n"
    "\n"
    "Exit status: 0 written, 2 RESULT is no result file (the message names the\n"
    "line), 1 RESULT cannot be read or the table cannot be written, 3 for a wrong\n"
    "command line.\n";

struct Options {
  std::string result;
  std::string out;
  CsvForm form = CsvForm::kWide;
};

int Usage(const std::string& problem) {
  std::fprintf(stderr, "quilar-table: %s\n%s", problem.c_str(), kUsage);
  return kExitUsage;
}

// Returns -1 when the options are usable, otherwise the exit status.
int ParseOptions(int argc, char** argv, Options& options) {
  bool form_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return kExitWritten;
    }
    if (arg == "--version") return cli::PrintVersion("quilar-table");
    if (arg == "--wide" || arg == "--long") {
      const CsvForm form = arg == "--wide" ? CsvForm::kWide : CsvForm::kLong;
      if (form_given && form != options.form) return Usage("--wide and --long exclude each other");
      options.form = form;
      form_given = true;
    } else if (arg == "--out") {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') return Usage("--out needs a file name");
      options.out = argv[++i];
    } else if (arg.starts_with("-") && arg != "-") {
      return Usage("unknown option " + std::string(arg));
    } else if (options.result.empty()) {
      options.result = arg;
    } else {
      return Usage("more than one result file given");
    }
  }
  if (options.result.empty()) return Usage("no result file given");
  return -1;
}

bool SameFile(const std::string& a, int fd) {
  struct stat out {};
  struct stat in {};
  return stat(a.c_str(), &out) == 0 && fstat(fd, &in) == 0 && out.st_dev == in.st_dev &&
         out.st_ino == in.st_ino;
}

int Failed(const std::string& name, const CsvResult& result) {
  if (result.status == CsvStatus::kNotResultFile) {
    std::fprintf(stderr, "quilar-table: %s is not a result file: line %lld: %s\n", name.c_str(),
                 static_cast<long long>(result.line), result.message.c_str());
    return kExitNotResult;
  }
  if (result.status == CsvStatus::kUnreadable) {
    std::fprintf(stderr, "quilar-table: %s: %s\n", name.c_str(), result.message.c_str());
    return kExitFailed;
  }
  std::fprintf(stderr, "quilar-table: %s\n", result.message.c_str());
  return kExitFailed;
}

int Convert(const Options& options) {
  // Opened as every input file of the program is: a FIFO is not waited for.
  int error = 0;
  const int fd = OpenInputFile(options.result.c_str(), error);
  if (fd < 0 && (error == EISDIR || error == EINVAL)) {
    std::fprintf(stderr, "quilar-table: %s is not a result file: %s\n", options.result.c_str(),
                 error == EISDIR ? "it is a folder" : "it is not a regular file");
    return kExitNotResult;
  }
  if (fd < 0) {
    std::fprintf(stderr, "quilar-table: cannot open '%s': %s%s\n", options.result.c_str(),
                 std::strerror(error),
                 error == ENOENT ? " (RESULT is the file a run of quilar wrote)" : "");
    return kExitFailed;
  }
  if (!options.out.empty() && SameFile(options.out, fd)) {
    return Usage("--out names the result file itself");
  }
  // An --out that cannot be written fails now, not after the whole file.
  if (!options.out.empty()) {
    const ReplaceOutcome check = CheckReplaceable(options.out);
    if (!check.ok) {
      std::fprintf(stderr, "quilar-table: %s\n",
                   FileFailureText(check.operation, "", options.out, check.error).c_str());
      return kExitFailed;
    }
  }
  const CsvResult result =
      WriteResultCsv(fd, options.form, options.out, &quilar::cli::EndingWatch());
  if (result.status != CsvStatus::kWritten) return Failed(options.result, result);
  close(fd);
  return kExitWritten;
}

}  // namespace
}  // namespace quilar::table

int main(int argc, char** argv) {
  quilar::table::Options options;
  const int status = quilar::table::ParseOptions(argc, argv, options);
  if (status >= 0) return status;
  quilar::cli::HandleEndingSignals();
  return quilar::table::Convert(options);
}
