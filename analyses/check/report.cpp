/*
 * Writes a finished check as one text: the parameters in lookup order, the warnings, what the run
 * derives and produces, the conventions and the outcome. Each section appends its lines to the
 * same string, so the order of the calls is the order on the page. The sections only read the
 * check, and they leave out whatever the run did not get as far as. A file that could not be
 * opened gets just the heading and the outcome.
 */
#include "analyses/check/report.h"

#include <cmath>

#include "analyses/check/conventions_text.h"
#include "params/derivation_text.h"
#include "quilar/quoted_text.h"
#include "quilar/tables.h"
#include "results/output_variables.h"
#include "results/result_file.h"
#include "run/run_driver.h"
#include "textio/free_form.h"
#include "textio/real_text.h"
#include "textio/record_text.h"

namespace quilar::check {
namespace {

// Ten blanks, the width of the two leading blanks and the key padded to 8, so that further lines
// stand under the first line's text.
constexpr const char* kIndent = "          ";

void Line(std::string& out, const std::string& text) {
  out += text;
  out += '\n';
}

// The unit comes with its leading blank so that it can be put right behind a number; an empty unit
// or "-" gives nothing at all.
std::string Unit(const ParameterInfo& p) {
  return *p.unit != '\0' && std::string_view(p.unit) != "-" ? std::string(" ") + p.unit : "";
}

// A text made up wholly of zero characters is described in words, since quoting it would show the
// reader no text.
std::string TextValue(const TextValue& text) {
  bool all_zero = true;
  for (const char c : text) all_zero = all_zero && c == '\0';
  if (all_zero) return "12 characters of code 0";
  return QuotedText(std::string_view(text.data(), text.size())) + " (12 characters)";
}

std::string Value(const LookupRecord& r) {
  switch (r.parameter->kind) {
    case ParameterKind::kText:
      return TextValue(r.text);
    case ParameterKind::kInteger:
      return std::to_string(r.integer);
    case ParameterKind::kReal:
      return RealText(r.real) + Unit(*r.parameter);
  }
  return {};
}

// Text that is already as wide or wider comes back uncut, so a long key moves its line to the
// right instead of losing characters.
std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// One parameter: where its value comes from, the columns read, the value.
void WriteParameter(std::string& out, const LookupRecord& r, const ModelParameters& parameters) {
  const ParameterInfo& p = *r.parameter;
  const std::string head = "  " + Padded(p.key, 8);
  const std::string unit = Unit(p);
  const std::string meaning = kIndent + (p.meaning + (unit.empty() ? "" : ", in" + unit));
  // A parameter that is not looked up has a rule in place of a record. B gets the buffer power
  // rule and any other key the diffusion rule, so a further parameter that can be skipped would
  // need a branch of its own.
  if (r.fate == LookupFate::kNotLookedUp) {
    Line(out, head + "not looked up: " +
                  (std::string_view(p.key) == "B" ? BufferPowerRule(parameters) : DiffusionRule(parameters)));
    Line(out, meaning);
    return;
  }
  // A lookup the run does not reach can still have a matching record, so this prefix goes before
  // either of the texts below.
  std::string source =
      r.fate == LookupFate::kNotReached ? "not reached (the run ends before it); " : "";
  // Without a matching record there are no columns to show, only the start value that stays in
  // force.
  if (!r.matched()) {
    Line(out, head + source + "no record: the start value " + Value(r) + " holds");
    Line(out, meaning);
    return;
  }
  source += "line " + std::to_string(r.line) + ": " + QuotedText(r.record);
  // The record kept may be shorter than the one in the file; the full length is then given so that
  // the cut is visible.
  if (r.record_length > r.record.size()) {
    source += " ... (" + std::to_string(r.record_length) + " characters)";
  }
  Line(out, head + source);
  const FieldColumns field = ValueColumns(p.kind);
  const std::string read = "columns " + std::to_string(field.first) + "-" +
                           std::to_string(field.last) + " read " +
                           QuotedText(RecordColumns(r.record, field.first, field.last));
  switch (r.status) {
    // The remark that the run stops is added only when the lookup was really made; a malformed
    // record behind the point where the run ends stops nothing.
    case LookupStatus::kMalformed:
      Line(out, kIndent + read + ": cannot be read as " +
                    (p.kind == ParameterKind::kInteger ? "an integer" : "a real") +
                    (r.fate == LookupFate::kRead ? ": the run stops here" : ""));
      break;
    // A record did match here, but its value field gave no value, so the start value stands as it
    // does without a record.
    case LookupStatus::kNotFound:
      Line(out,
           kIndent + read + ": a code 26 ends the reading, the start value " + Value(r) + " holds");
      break;
    case LookupStatus::kDeviceFailure:
      Line(out, kIndent + read + ": the file could not be read");
      break;
    case LookupStatus::kFound:
      Line(out, kIndent + read + ": value " + Value(r));
      break;
  }
  Line(out, meaning);
}

void WriteConsoleLine(std::string& out, const char* label, double value) {
  const Item items[] = {Item::Text(label), Item::Double(value)};
  // One item list can give several records, and each becomes a console line of its own. The first
  // character is left out of the quotation; a record must hold at least that one, as substr(1)
  // throws on an empty view.
  for (const std::string& record : FreeFormRecords(items)) {
    Line(out, std::string(kIndent) + "console: " + QuotedText(std::string_view(record).substr(1)));
  }
}

std::string Count(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// How many columns a print time records under the switch, as the column list
// has them: "47 + 11 x INC".
std::string BlocksText(std::int32_t swc) {
  // Asking for 0 and for 1 layer separates the fixed columns from those of a layer: 47 and 58 give
  // "47 + 11 x INC". This relies on the count growing evenly with the layers.
  const std::int64_t fixed = ColumnsPerPrintTime(0, swc);
  const std::int64_t per_layer = ColumnsPerPrintTime(1, swc) - fixed;
  return std::to_string(fixed) + " + " + std::to_string(per_layer) + " x INC";
}

// About an amount of passes, print times or bytes; one beyond what any machine
// counts is shown as "more than" that.
std::string About(double n) {
  constexpr double kBeyondAnyMachine = 1e15;
  // The negated test also catches NaN, so the cast below only sees numbers that fit 64 bits. The
  // cast drops a fraction: 2.7 becomes "about 2".
  if (!(n <= kBeyondAnyMachine)) return "more than 10^15";
  return "about " + std::to_string(static_cast<std::int64_t>(n));
}

// An amount known exactly, or estimated.
std::string Exact(double n, bool exact) {
  return exact ? std::to_string(static_cast<std::int64_t>(n)) : About(n);
}

// The followed part of a capped run, and the estimate of the rest.
void WriteEstimate(std::string& out, const Check& c) {
  const LoopForecast& loop = c.loop;
  const ModelState& s = c.state;
  // The counts and steps here are those of the passes really made; the figures marked ESTIMATE are
  // totals for the whole run, not what is left of it.
  Line(out, "  steps   followed for " + Count(loop.passes, "pass", "passes") +
                " up to TIME = " + RealText(loop.time) + " s of FINSEC = " + RealText(s.clock.FINSEC) +
                " s, the checker's bound on work; DELT from " + RealText(loop.smallest_step) +
                " to " + RealText(loop.largest_step) + " s, " + RealText(loop.latest_step) +
                " s at the last");
  Line(out, "          ESTIMATE beyond that point, at the last step: " +
                About(loop.estimated_passes) + " passes in all");
  if (loop.counter_would_overflow) {
    Line(out,
         "          the run would then end with \"quilar: " + std::string(kStepCounterText) + "\"");
  }
  Line(out, "  print   " + Count(loop.print_times, "print time", "print times") +
                " so far; ESTIMATE: " + About(loop.estimated_print_times) + " in all");
}

// Follows the run stage by stage and returns where the run, or the check of it, went no further.
// Lines already written stay, so a run that fails in the grid still shows its B and DE.
void WriteForecast(std::string& out, const Check& c) {
  const ModelState& s = c.state;
  Line(out, "");
  Line(out, "What the run derives and produces");
  if (!c.derived) {
    Line(out, "  (nothing: the run ends before B and DE are derived)");
    return;
  }
  Line(out, "  B       " + RealText(s.parameters.B) + "   " + BufferPowerRule(s.parameters));
  WriteConsoleLine(out, "B =", s.parameters.B);
  Line(out, "  DE      " + RealText(s.parameters.DE) + Unit(*c.trace.Of("DE").parameter) + "   " +
                DiffusionRule(s.parameters));
  WriteConsoleLine(out, "DE =", s.parameters.DE);
  if (!c.grid_built) return;
  Line(out, "  grid    " + Count(s.parameters.INC, "layer", "layers") + ": RSOIL = " + RealText(s.grid.RSOIL) +
                ", THILAY = " + RealText(s.grid.THILAY) + " (R = " + RealText(s.parameters.R) + ")");
  if (!c.looped) return;
  const LoopForecast& loop = c.loop;
  // Holds the counted print times, or the estimated ones for a capped run; the size of the result
  // file is worked out from it.
  double rows = static_cast<double>(loop.print_times);
  switch (loop.end) {
    case LoopForecast::End::kCapped:
      WriteEstimate(out, c);
      rows = loop.estimated_print_times;
      break;
    case LoopForecast::End::kFinished:
      Line(out, "  steps   " + Count(loop.passes, "pass", "passes") + "; DELT from " +
                    RealText(loop.smallest_step) + " to " + RealText(loop.largest_step) + " s");
      Line(out, "  print   " + Count(loop.print_times, "print time", "print times") +
                    " (exact: the step loop was followed to its end)");
      break;
    // Both kinds of failure share this text, and the line about the pools still follows, for the
    // passes made before the end.
    case LoopForecast::End::kFault:
    case LoopForecast::End::kRunFailure:
      Line(out, "  steps   the run ends in pass " + std::to_string(loop.passes) +
                    " at TIME = " + RealText(loop.time) + " s, after " +
                    Count(loop.print_times, "print time", "print times") +
                    "; no result file is written");
      break;
  }
  if (loop.pool_reports > 0) {
    Line(out, "  pools   " + Count(loop.pool_reports, "\"ERROR  \" line", "\"ERROR  \" lines") +
                  " for pools below zero, the first for " + loop.first_report_pool + " of layer " +
                  std::to_string(loop.first_report_layer) + " in pass " +
                  std::to_string(loop.first_report_pass));
  } else {
    Line(out, "  pools   no pool falls below zero");
  }
  // A result file is described only for a loop that finished, or for a capped one whose estimate
  // stays within the step counter.
  if (loop.end != LoopForecast::End::kFinished && loop.end != LoopForecast::End::kCapped) return;
  if (loop.counter_would_overflow) return;
  const bool finished = loop.end == LoopForecast::End::kFinished;
  const std::int64_t columns = ColumnsPerPrintTime(s.parameters.INC, s.parameters.SWC);
  // The header line, then a line per column: its label and a field per print
  // time, each line ended by CR LF.
  constexpr double kLineEnd = 2.0;
  // For 58 columns and 3 print times this is one header of a label and a line end, then 58 lines
  // of a label, 3 fields and a line end. It is reckoned in floating point because estimated print
  // times may exceed what an integer holds.
  const double bytes =
      kResultLabelWidth + kLineEnd +
      static_cast<double>(columns) * (kResultLabelWidth + kResultFieldWidth * rows + kLineEnd);
  const std::string name = ResultFileName(s.parameters.FILE);
  // An empty name means that FILE gives none, and the line says where the name will come from
  // instead. The same size formula serves both cases, but only a finished loop has its figures
  // printed as exact.
  Line(out,
       "  result  " +
           (name.empty() ? std::string("(FILE names none: the first argument or a prompt will)")
                         : QuotedText(name)) +
           ": " + std::to_string(columns) + " columns (SWC " + std::to_string(s.parameters.SWC) + ": " +
           BlocksText(s.parameters.SWC) + ") x " + Exact(rows, finished) +
           " print times = " + Exact(bytes, finished) + " bytes" +
           (loop.end == LoopForecast::End::kCapped ? " (ESTIMATE)" : ""));
}

void WriteConventions(std::string& out, const Check& c) {
  Line(out, "");
  Line(out, "Conventions of the model");
  for (const std::string& line : ConventionLines(c.state.parameters, c.derived)) Line(out, "  " + line);
}

// Gives the end of the run together with its exit status: 0 when it starts, 2 for a stop and 1 for
// a failure.
void WriteOutcome(std::string& out, const Check& c) {
  Line(out, "");
  Line(out, "Outcome");
  switch (c.outcome) {
    case Outcome::kStarts: {
      // A normal end is stated only when the loop was followed to its finish; after a capped loop
      // or a check of the start-up alone the text says no more than that the run starts.
      const bool ends = c.looped && c.loop.end == LoopForecast::End::kFinished;
      Line(out,
           std::string(ends ? "  the run starts and ends normally" : "  the run starts") +
               (ResultFileName(c.state.parameters.FILE).empty()
                    ? ", and at its end takes the result file's name from its first argument or "
                      "asks for it on the console (FILE holds none)"
                    : "") +
               ": exit status 0");
      return;
    }
    case Outcome::kStops:
      Line(out, "  the run stops " + c.where + " with \"" + c.words +
                    "\" and \"Stop - Program terminated.\": exit status 2");
      return;
    // The words of a failure already begin with "quilar: ", put there when the outcome was set,
    // while those of a stop are the bare message.
    case Outcome::kFails:
      Line(out, "  the run ends " + c.where + " with \"" + c.words + "\" on standard error" +
                    ": exit status 1");
      return;
  }
}

}  // namespace

// Expects a check that has run to its end, since the outcome and the warnings are filled in last.
// The path only serves as the name in the heading; no file is opened here.
std::string ReportText(const std::string& path, const Check& c) {
  std::string out;
  Line(out, "quilar-check: " + path + ", read the way the run reads its Quifile.dat");
  if (c.opened) {
    Line(out, "");
    Line(out, "Parameters, in the order of the lookups");
    for (const LookupRecord& r : c.trace.records()) WriteParameter(out, r, c.state.parameters);
    Line(out, "");
    Line(out, "Warnings");
    if (c.warnings.empty()) Line(out, "  none");
    for (const Warning& w : c.warnings) {
      // A line number of 0 marks a warning that belongs to no single line, such as one about the
      // pools, and it is written without a number.
      Line(out, w.line > 0 ? "  line " + std::to_string(w.line) + ": " + w.text : "  " + w.text);
    }
    if (c.more_warnings > 0) Line(out, "  ... and " + std::to_string(c.more_warnings) + " more");
    WriteForecast(out, c);
    WriteConventions(out, c);
  }
  WriteOutcome(out, c);
  return out;
}

}  // namespace quilar::check
