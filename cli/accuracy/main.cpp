// quilar-accuracy [FILE] [--tolerance 1%] [--grids N] [--jobs N] [--csv FILE] [--summary]
// How accurate is a run: the parameter file (default Quifile.dat) as given,
// with its layer count doubled and quadrupled and with a halved time step,
// in threads of this process; the report goes to standard output.
//
// Exit status: 0 when the estimated error is within the tolerance, 4 when it
// is not (or no estimate can be made); 2 when the run as given stops and 1
// when it fails, as the program's; 1 when the CSV cannot be written; 3 for a
// wrong command line; 128 + the signal when one ends it.

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/accuracy/progress_line.h"
#include "cli/ending_signals.h"
#include "cli/program_version.h"
#include "quilar/accuracy/accuracy_study.h"
#include "quilar/accuracy/study_text.h"
#include "quilar/file_replacement.h"
#include "quilar/parameters.h"
#include "quilar/run.h"
#include "quilar/write_all.h"

namespace {

constexpr int kExitUsage = 3;
// Also the status when the CSV or standard output can't be written and when memory runs out,
// whatever the study found.
constexpr int kExitFailure = 1;

// Goes to standard output for --help and to standard error after a wrong command line. Its
// defaults and limits are plain text, so a changed option default or bound must be changed here
// too.
constexpr const char* kUsage =
    "usage: quilar-accuracy [FILE] [--tolerance 1%] [--grids N] [--jobs N] [--csv OUT]\n"
    "                       [--summary] [--max-layer-passes N]\n"
    "\n"
    "How accurate is the run's grid? Runs the parameter file as given, with INC\n"
    "doubled and quadrupled (and further while the finest three grids do not show\n"
    "first order), every other parameter as in the file, and with FTD and DELTA\n"
    "halved, and reports TOTRT of every grid, the observed order, the Richardson\n"
    "extrapolation, the estimated error of the grid as given and the layer count\n"
    "that reaches the tolerance. It writes nothing unless asked (--csv).\n"
    "\n"
    "  FILE                 the parameter file (default Quifile.dat)\n"
    "  --tolerance T        the relative error to reach: 1%, 0.5%, 0.01 (default 1%)\n"
    "  --grids N            grids of INC, 2 INC, 4 INC, ... (2 to 8; default: 3, and more\n"
    "                       while the three finest do not show first order)\n"
    "  --jobs N             runs at a time (default: every core)\n"
    "  --csv OUT            write TOTRT of every run at every print time to OUT\n"
    "  --summary            print only the last line: the estimated error and the verdict\n"
    "  --max-layer-passes N a grid expected to need more passes x layers is not run\n"
    "                       (default 1e9, about ten seconds of one core)\n"
    "  -h, --help           this text\n"
    "      --version        the version\n"
    "\n"
    "Exit status: 0 within the tolerance, 4 not within it (or no estimate), 2 when the\n"
    "run as given stops, 1 when it fails, 3 for a wrong command line.\n";

// What the command line leaves unnamed keeps the value set here or in StudyOptions; an empty csv
// means that no CSV is written.
struct Arguments {
  std::string path = "Quifile.dat";
  std::optional<std::string> csv;
  bool summary = false;
  bool version = false;
  quilar::accuracy::StudyOptions options;
};

int Usage(const std::string& problem) {
  std::fprintf(stderr, "quilar-accuracy: %s\n%s", problem.c_str(), kUsage);
  return kExitUsage;
}

// "1%", "0.5 %" or "0.01".
std::optional<double> ReadTolerance(std::string_view text) {
  bool percent = false;
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // Spaces go before the sign is looked for and again after it is cut, so "0.5 % " comes down to
  // "0.5" and ends as 0.005.
  if (!text.empty() && text.back() == '%') {
    percent = true;
    text.remove_suffix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text: a second % or a trailing letter is left over and
  // refuses it, as does an empty text.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  if (percent) value /= 100.0;
  // Checked after the division, so the limits apply to the share whichever way it was written: 1%
  // and 0.01 are the same value here.
  if (!quilar::accuracy::ToleranceAllowed(value)) return std::nullopt;
  return value;
}

// Tries the text as an integer first, which keeps every digit, then as a floating-point number
// that must be whole. "1e9" stops the integer reader at the e and passes the second way as
// 1000000000; "2.5" fails both. Both ways hold to lowest and highest, ends included.
std::optional<long long> ReadWhole(std::string_view text, long long lowest, long long highest) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc() && end == text.data() + text.size() && !text.empty() &&
      value >= lowest && value <= highest) {
    return value;
  }
  // 1e9 for a count of layer-passes.
  double real = 0.0;
  const auto [real_end, real_error] = std::from_chars(text.data(), text.data() + text.size(), real);
  if (real_error == std::errc() && real_end == text.data() + text.size() && !text.empty() &&
      real == static_cast<double>(static_cast<long long>(real)) &&
      real >= static_cast<double>(lowest) && real <= static_cast<double>(highest)) {
    return static_cast<long long>(real);
  }
  return std::nullopt;
}

// Parses the command line into `a`; a message for a wrong one.
std::optional<std::string> Parse(int argc, char** argv, Arguments& a, bool& help) {
  bool have_path = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Ends the reading at once, so whatever follows isn't checked, but a mistake before it is
    // still reported.
    if (arg == "-h" || arg == "--help") {
      help = true;
      return std::nullopt;
    }
    if (arg == "--version") {
      a.version = true;
      return std::nullopt;
    }
    if (arg == "--summary") {
      a.summary = true;
      continue;
    }
    if (!arg.starts_with("-") || arg == "-") {
      if (have_path) return "one parameter file at most";
      a.path = std::string(arg);
      have_path = true;
      continue;
    }
    std::string name(arg);
    std::optional<std::string> value;
    // Cut at the first =, so a value may hold more of them: --csv=a=b.csv gives the file a=b.csv.
    // Without one the next argument is taken as it stands, even if it starts with a dash.
    if (const std::size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    } else if (i + 1 < argc) {
      value = argv[++i];
    }
    // Checked before the missing value, so that an unknown last option is called unknown rather
    // than incomplete.
    if (name != "--tolerance" && name != "--grids" && name != "--jobs" && name != "--csv" &&
        name != "--max-layer-passes") {
      return "unknown option " + name;
    }
    // Empty only when the option is the last argument and has no =. --csv= gives an empty text
    // instead, which is refused further down.
    if (!value) return name + " needs a value";
    if (name == "--tolerance") {
      const std::optional<double> t = ReadTolerance(*value);
      if (!t) return "--tolerance takes a share above 0 and below 100 %, such as 1% or 0.01";
      a.options.tolerance = *t;
    } else if (name == "--grids") {
      const std::optional<long long> n =
          ReadWhole(*value, quilar::accuracy::kFewestGrids, quilar::accuracy::kMostGrids);
      if (!n) return "--grids takes a whole number from 2 to 8";
      a.options.grids = static_cast<int>(*n);
    } else if (name == "--jobs") {
      const std::optional<long long> n = ReadWhole(*value, 1, quilar::accuracy::kMostJobs);
      if (!n) return "--jobs takes a whole number from 1 to 1024";
      a.options.jobs = static_cast<int>(*n);
    } else if (name == "--max-layer-passes") {
      const std::optional<long long> n = ReadWhole(*value, 1, 1'000'000'000'000'000LL);
      if (!n) return "--max-layer-passes takes a whole number of at least 1";
      a.options.max_layer_passes = static_cast<double>(*n);
    } else {
      if (value->empty()) return "--csv needs a file name";
      a.csv = *value;
    }
  }
  return std::nullopt;
}

// The CSV, written whole or not at all.
std::optional<std::string> WriteCsv(const std::string& path, const std::string& text) {
  quilar::FileReplacement replacement(&quilar::cli::EndingWatch());
  const auto failed = [&](const quilar::ReplaceOutcome& o) {
    return quilar::FileFailureText(o.operation, "", path, o.error);
  };
  quilar::ReplaceOutcome outcome = replacement.Begin(path);
  if (!outcome.ok) return failed(outcome);
  // Returns before Commit, so a text that was only partly written never takes the place of the
  // file at `path`.
  if (int error = 0; !quilar::WriteAll(replacement.fd(), text, error)) {
    return failed({false, "write", error});
  }
  outcome = replacement.Commit();
  if (!outcome.ok) return failed(outcome);
  return std::nullopt;
}

int Run(int argc, char** argv) {
  Arguments a;
  bool help = false;
  if (const std::optional<std::string> problem = Parse(argc, argv, a, help)) return Usage(*problem);
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (a.version) return quilar::cli::PrintVersion("quilar-accuracy");
  // Checked before the study, so a name that can't be used doesn't cost all its runs first.
  if (a.csv) {
    if (const std::optional<std::string> problem = quilar::CheckResultFileName(*a.csv)) {
      std::fprintf(stderr, "quilar-accuracy: %s\n", problem->c_str());
      return kExitFailure;
    }
  }
  quilar::cli::HandleEndingSignals();
  // A reader of standard output that goes away is told at the end.
  ::signal(SIGPIPE, SIG_IGN);

  // What the runs read of the file, read as a run reads it (only a regular
  // file; a FIFO is never waited for): a line of megabytes is not kept.
  const quilar::ParameterFileBytes records = quilar::ReadLookedUpRecords(a.path);
  if (!records.ok) {
    // The program's own words for a file it cannot open.
    quilar::RunOptions options;
    options.console = [](std::string_view) {};
    const quilar::RunResult run = quilar::RunParameterFile(a.path, options);
    // A run that ends with 0 after all, for instance because the file became readable in between,
    // still counts as stopped: without the records there is no study, and 0 would mean within the
    // tolerance.
    std::printf("quilar-accuracy: %s\n\nThe run as given stops: %s (%s)\nexit status %d\n",
                a.path.c_str(), run.message.c_str(), run.detail.c_str(),
                run.exit_status == 0 ? 2 : run.exit_status);
    return run.exit_status == 0 ? 2 : run.exit_status;
  }

  // Declared before the study because the callback holds a reference to it; off a terminal the
  // callback is left unset.
  quilar::accuracy::ProgressLine progress(STDERR_FILENO);
  if (progress.shown()) {
    a.options.progress = [&progress](const std::vector<quilar::accuracy::StudyRun>& runs) {
      progress.Show(runs);
    };
  }
  const quilar::accuracy::Study study =
      quilar::accuracy::StudyAccuracy(records.bytes, a.options, a.path);
  // Standard error and standard output may be the same terminal, so the progress line goes before
  // the report is printed.
  progress.Clear();

  const std::string report = a.summary ? quilar::accuracy::StudySummary(study) + "\n"
                                       : quilar::accuracy::StudyReport(study);
  std::fwrite(report.data(), 1, report.size(), stdout);
  // Pushes the report out now, so that a failed write shows in ferror below and not after the exit
  // status is chosen.
  std::fflush(stdout);
  if (a.csv) {
    if (const std::optional<std::string> problem =
            WriteCsv(*a.csv, quilar::accuracy::StudyCsv(study))) {
      std::fprintf(stderr, "quilar-accuracy: %s\n", problem->c_str());
      return kExitFailure;
    }
  }
  // Tested after the CSV, so a reader that has gone away doesn't cost the CSV. With SIGPIPE
  // ignored the failed write only sets the stream's error flag.
  if (std::ferror(stdout)) {
    std::fputs("quilar-accuracy: cannot write standard output\n", stderr);
    return kExitFailure;
  }
  return study.exit_status;
}

}  // namespace

int main(int argc, char** argv) {
  // Turns memory that runs out into a message and status 1; uncaught it would end the process by
  // abort.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("quilar-accuracy: out of memory\n", stderr);
    return kExitFailure;
  }
}
