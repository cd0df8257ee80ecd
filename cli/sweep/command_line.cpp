/*
 * Turns the words of the command line into a SweepOptions, or into one message saying why it
 * cannot. A single pass over the words fills the options and collects the words that are no
 * option; rules that tie options together are checked only after the pass, so options may come in
 * any order. Values go through small strict parsers that accept a text only when all of it is
 * used. Nothing here touches a file: whether the table, columns or folder exist is left to the
 * steps that use the options.
 */
#include "cli/sweep/command_line.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "quilar/quoted_text.h"

namespace quilar::sweep {

// After a wrong command line Main prints this text up to its first empty line, so the synopsis
// must stay one block with an empty line after it. Without one, npos + 1 wraps to 0 and no usage
// would be shown. The defaults and limits quoted here (30 seconds, 1000 tasks) are plain text and
// must be changed together with the constants in command_line.h.
const char* const kUsage =
    "usage: quilar-sweep BASE SWEEP.csv OUTDIR [--jobs N] [--keep COLUMN]... [--times T,...]\n"
    "                    [--result-files] [--strict] [--unread warn|refuse]\n"
    "                    [--emit slurm|parallel] [--tasks N]\n"
    "                    [--cpus-per-task N] [--slurm-option OPTION]...\n"
    "\n"
    "Runs BASE once for every row of SWEEP.csv, whose header names parameter keys\n"
    "(IMAX,KM,INC): each row's values are set into BASE by the program's own writer\n"
    "and read back with its lookups before anything runs; a row that cannot be\n"
    "written is refused, naming row and key, and nothing runs. The runs go N at a\n"
    "time in threads of this process (default: every core it may use). OUTDIR gets\n"
    "sweep.nc, a netCDF-4 store of the kept outputs of every run (run x time, and\n"
    "layer for per-layer outputs, with units), and summary.csv, one row per run.\n"
    "A failed run is recorded and the others go on. Started again after an\n"
    "interruption, the sweep runs only what has not finished.\n"
    "\n"
    "  --jobs N           runs at a time (with --emit slurm: array tasks at a time)\n"
    "  --keep COLUMN      keep this output: a column as quilar-table names it (TOTRT,\n"
    "                     XLC(3)), Q(*) for quantity Q in every layer (XLC(*)), * for\n"
    "                     every scalar column (the default); repeatable\n"
    "  --times T,...      keep them at these times (seconds, or with h or d: 6h,1d),\n"
    "                     linear in TIME between print times; default: every print time\n"
    "  --result-files     also keep each run's folder run-N with its parameter file,\n"
    "                     console and result file\n"
    "  --save-every S     put the runs made so far on the disk every S seconds\n"
    "                     (default 30): what a sweep killed outright loses\n"
    "  --strict           every run as quilar --strict (a warning stops it)\n"
    "  --unread warn|refuse  a swept key that the row's run does not read under its\n"
    "                     switches (B unless SWE is 2, DE unless SWF is 0): the row is\n"
    "                     refused (the default, and always with --strict), or it runs\n"
    "                     and its warnings say so\n"
    "  --emit slurm|parallel  write a SLURM job array (slurm-array.sh) or a GNU parallel\n"
    "                     command file (parallel-commands.txt) instead of running: each\n"
    "                     task runs a chunk of rows on its cores; the sweep started\n"
    "                     again merges what they wrote\n"
    "  --tasks N          tasks of an emitted sweep (default: up to 1000)\n"
    "  --cpus-per-task N  cores of each emitted task (default 1)\n"
    "  --slurm-option OPTION  one more #SBATCH option, as --time=01:00:00 (repeatable)\n"
    "  -h, --help         this text\n"
    "      --version      the version\n"
    "\n"
    "Exit status: 0 when every run ended with status 0; 1 when a run failed or did not\n"
    "finish; 2 when the sweep cannot be set up\n"
    "(nothing is run); 3 when sweep.nc or summary.csv cannot be written; 130 when it\n"
    "was interrupted.\n";

namespace {

// A whole number from 1 to most, or nothing. from_chars takes no leading blank or sign for an
// unsigned and reports overflow, and the test of end refuses trailing text: "8" gives 8, while "",
// "+8", "8x" and "0" give nothing.
std::optional<unsigned> Count(std::string_view text, unsigned most) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > most) {
    return std::nullopt;
  }
  return value;
}

// The shortest text that reads back as the same double: 21600.0 gives "21600", 100000.0 gives
// "1e+05". No double needs more than 24 characters in this form, so the buffer cannot run out and
// the error code is not looked at.
std::string Shortest(double value) {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

// "21600", "6h", "0.25d": seconds.
std::optional<double> Seconds(std::string_view text) {
  double scale = 1.0;
  if (text.ends_with('h')) {
    scale = 3600.0;
  } else if (text.ends_with('d')) {
    scale = 86400.0;
  }
  // One suffix letter at most is taken off, so "6hd" leaves "6h" and fails below; a plain "s" is
  // accepted too, with scale 1.
  if (text.ends_with('h') || text.ends_with('d') || text.ends_with('s')) text.remove_suffix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A bare "h" is empty by now and refused. The product is tested, not just the number, because
  // scaling can overflow ("1e308d") and from_chars itself accepts "inf" and "nan".
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value * scale)) {
    return std::nullopt;
  }
  return value * scale;
}

}  // namespace

// Gives either options or a problem: options is set only at the two successful returns, so a
// caller need only test it. The first problem found ends the parsing.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  SweepOptions o;
  std::vector<std::string> positional;
  // Returns a copy of line, whose options are still unset at every call.
  const auto fail = [&](std::string problem) {
    line.problem = std::move(problem);
    return line;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    std::optional<std::string> attached;
    // Only the first '=' splits, so "--slurm-option=--time=01:00:00" gives the value
    // "--time=01:00:00". Words without the leading "--" are left whole, so a path may contain '='.
    if (argument.starts_with("--") && argument.find('=') != std::string::npos) {
      attached = argument.substr(argument.find('=') + 1);
      argument = argument.substr(0, argument.find('='));
    }
    // Advances i when it takes the next word, so the loop does not read that word again as an
    // argument; call it once per option. The next word is taken even if it begins with a dash. An
    // attached empty value ("--jobs=") counts as given.
    const auto value = [&]() -> std::optional<std::string> {
      if (attached) return attached;
      if (i + 1 < arguments.size()) return arguments[++i];
      return std::nullopt;
    };
    // A switch with a value attached, such as "--strict=1", fails this test and falls through to
    // the unknown options.
    const auto flag = [&]() { return !attached.has_value(); };
    if (argument == "-h" || argument == "--help") {
      o.help = true;
    } else if (argument == "--version") {
      o.version = true;
    } else if (argument == "--result-files" && flag()) {
      o.result_files = true;
    } else if (argument == "--strict" && flag()) {
      o.strict = true;
    } else if (argument == "--unread") {
      const std::optional<std::string> text = value();
      if (!text || (*text != "warn" && *text != "refuse")) {
        return fail("--unread takes warn or refuse" + (text ? ", not " + QuotedText(*text) : ""));
      }
      o.warn_unread = *text == "warn";
    } else if (argument == "--jobs" || argument == "--cpus-per-task" || argument == "--tasks") {
      const std::optional<std::string> text = value();
      const unsigned most = argument == "--tasks" ? kMostTasks : kMostJobs;
      const std::optional<unsigned> n = text ? Count(*text, most) : std::nullopt;
      if (!n) {
        return fail(argument + " takes a whole number from 1 to " + std::to_string(most) +
                    (text ? ", not " + QuotedText(*text) : ""));
      }
      if (argument == "--jobs") o.jobs = n;
      if (argument == "--tasks") o.tasks = n;
      if (argument == "--cpus-per-task") o.cpus_per_task = *n;
    } else if (argument == "--save-every") {
      const std::optional<std::string> text = value();
      double seconds = 0.0;
      // A missing value is turned into a parse error, so the one test below covers it.
      const auto [end, error] =
          text ? std::from_chars(text->data(), text->data() + text->size(), seconds)
               : std::from_chars_result{nullptr, std::errc::invalid_argument};
      // Written as !(seconds > 0.0) so that a NaN is refused as well.
      if (!text || error != std::errc() || end != text->data() + text->size() || !(seconds > 0.0) ||
          !std::isfinite(seconds)) {
        return fail("--save-every takes a number of seconds above 0");
      }
      o.save_every = seconds;
    } else if (argument == "--keep") {
      const std::optional<std::string> text = value();
      if (!text || text->empty()) return fail("--keep takes a column's name, Q(*) or *");
      o.keep.push_back(*text);
    } else if (argument == "--times") {
      const std::optional<std::string> text = value();
      if (!text) return fail("--times takes times: seconds, or with h or d (6h,12h,1d)");
      std::string_view rest = *text;
      // Runs once per item: "6h,1d" adds 21600 and then 86400. An empty item, as after a trailing
      // comma, is no time and is refused. A repeated --times adds to the list.
      for (;;) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        const std::optional<double> seconds = Seconds(item);
        if (!seconds) {
          return fail("--times: " + QuotedText(item) +
                      " is no time: give seconds, or hours or days with h or d (6h,1d)");
        }
        o.times.push_back(*seconds);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
    } else if (argument == "--emit") {
      const std::optional<std::string> text = value();
      // A missing value compares unequal to both words and so reaches the message below.
      if (text == "slurm") {
        o.emit = Emit::kSlurm;
      } else if (text == "parallel") {
        o.emit = Emit::kParallel;
      } else {
        return fail("--emit takes slurm or parallel");
      }
    } else if (argument == "--slurm-option") {
      // An option of sbatch begins with a dash: the word after is always its value.
      const std::optional<std::string> text = value();
      if (!text) return fail("--slurm-option takes an option of sbatch, such as --time=01:00:00");
      o.slurm_options.push_back(*text);
    } else if (argument == kTaskOption) {
      const std::optional<std::string> text = value();
      // For "3/8" the slash is at 1, giving k = 3 and n = 8. Without a slash both stay empty; a
      // second slash lands in the count's text and fails there. Count's lower limit of 1 keeps
      // task 0 free to mean that this is no task.
      const std::size_t slash = text ? text->find('/') : std::string::npos;
      const std::optional<unsigned> k =
          slash != std::string::npos ? Count(std::string_view(*text).substr(0, slash), kMostTasks)
                                     : std::nullopt;
      const std::optional<unsigned> n =
          slash != std::string::npos ? Count(std::string_view(*text).substr(slash + 1), kMostTasks)
                                     : std::nullopt;
      if (!k || !n || *k > *n) return fail("--task takes K/COUNT, as the emitted files give it");
      o.task = *k;
      o.task_count = *n;
    } else if (argument == "--quilar") {
      return fail(
          "--quilar is no longer taken: quilar-sweep makes every run with quilar's own code in "
          "its threads (to run another build of quilar, run that build's quilar-sweep)");
    } else if (argument.size() > 1 && argument[0] == '-') {
      // Shows the word as typed, with any attached value. A lone "-" is not caught here and counts
      // as positional, whereas "--" is refused.
      return fail("unknown option " + arguments[i]);
    } else {
      positional.push_back(arguments[i]);
    }
  }
  // Returns before the positional arguments are required, but after the whole pass: a bad option
  // anywhere on the line is still reported instead of the help.
  if (o.help || o.version) {
    line.options = std::move(o);
    return line;
  }
  if (positional.size() != 3) {
    return fail(positional.size() < 3 ? "BASE, SWEEP.csv and OUTDIR are needed"
                                      : "unexpected argument " + positional[3]);
  }
  if (!o.slurm_options.empty() && o.emit != Emit::kSlurm) {
    return fail("--slurm-option goes with --emit slurm");
  }
  if (o.tasks && o.emit == Emit::kNone) return fail("--tasks goes with --emit");
  // Compares with the default, so an explicit "--cpus-per-task 1" passes without --emit.
  if (o.cpus_per_task != 1 && o.emit == Emit::kNone) {
    return fail("--cpus-per-task goes with --emit");
  }
  if (o.emit != Emit::kNone && o.task != 0) return fail("--task is a task's own: not with --emit");
  o.base = positional[0];
  o.table = positional[1];
  o.outdir = positional[2];
  // The text is built from the parsed seconds, not from what was typed, so "6h,1d" and
  // "21600,86400" both give "21600,86400". It stays empty when no times were chosen.
  for (std::size_t t = 0; t < o.times.size(); ++t) {
    if (t > 0) o.times_text += ',';
    o.times_text += Shortest(o.times[t]);
  }
  line.options = std::move(o);
  return line;
}

}  // namespace quilar::sweep
