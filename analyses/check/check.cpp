// The checker as the public interface gives it: the check of the run's own
// start-up and step loop (check_run), handed over as plain values.

#include "quilar/check.h"

#include <string>
#include <string_view>

#include "analyses/check/check_run.h"
#include "analyses/check/conventions_text.h"
#include "analyses/check/report.h"
#include "textio/record_text.h"

namespace quilar {
namespace {

// Turns one lookup record of the trace into plain values for the caller. The text of the value
// field is cut out of the record by the columns that belong to the parameter's kind, so the kind
// decides what p.field shows.
CheckedParameter Parameter(const LookupRecord& r) {
  CheckedParameter p;
  p.key = r.parameter->key;
  p.kind = r.parameter->kind;
  p.fate = r.fate;
  p.status = r.status;
  p.line = r.line;
  const FieldColumns field = ValueColumns(r.parameter->kind);
  p.field = RecordColumns(r.record, field.first, field.last);
  p.real = r.real;
  p.integer = r.integer;
  // The length is passed along with the data so that a zero character inside the text does not end
  // the copy.
  p.text.assign(r.text.data(), r.text.size());
  return p;
}

// Gathers the result once the check has ended. c.state refers to the run inside c, so everything
// has to be copied out here, before the caller's Check goes out of scope.
CheckSummary Summary(const std::string& name, const check::Check& c, const CheckOptions& options) {
  CheckSummary out;
  out.outcome = c.outcome;
  out.words = c.words;
  out.where = c.where;
  out.derived = c.derived;
  out.B = c.state.parameters.B;
  out.DE = c.state.parameters.DE;
  out.INC = c.state.parameters.INC;
  out.SWC = c.state.parameters.SWC;
  for (const LookupRecord& r : c.trace.records()) out.parameters.push_back(Parameter(r));
  out.warnings = c.warnings;
  out.more_warnings = c.more_warnings;
  out.run_warnings = c.run_warnings;
  out.more_run_warnings = c.more_run_warnings;
  out.pool_reports = c.looped ? c.loop.pool_reports : 0;
  // These lines are made whether or not a report is asked for; ReportText builds its own section
  // from the same function.
  out.conventions = check::ConventionLines(c.state.parameters, c.derived);
  if (options.report) out.report = check::ReportText(name, c);
  return out;
}

}  // namespace

std::string_view CheckOutcomeName(CheckOutcome outcome) {
  switch (outcome) {
    case CheckOutcome::kStarts:
      return "starts";
    case CheckOutcome::kFails:
      return "fails";
    case CheckOutcome::kStops:
      return "stops";
  }
  // Reached only by a value that is none of the enumerators; the switch has no default, so a
  // compiler can point out an enumerator added later without a name.
  return "fails";
}

std::string_view LookupFateName(LookupFate fate) {
  switch (fate) {
    case LookupFate::kRead:
      return "read";
    case LookupFate::kNotLookedUp:
      return "not looked up";
    case LookupFate::kNotReached:
      return "not reached";
  }
  return "read";
}

std::string_view LookupStatusName(LookupStatus status) {
  switch (status) {
    case LookupStatus::kFound:
      return "found";
    case LookupStatus::kNotFound:
      return "not found";
    case LookupStatus::kMalformed:
      return "malformed";
    case LookupStatus::kDeviceFailure:
      return "device failure";
  }
  return "not found";
}

CheckSummary CheckParameterFile(const std::string& path, const CheckOptions& options) {
  check::Check c;
  // The bound must be set before the check runs, because it is read when the step loop is
  // followed.
  c.max_layer_passes = options.max_layer_passes;
  check::CheckParameterFile(
      path.c_str(), c,
      options.follow_step_loop ? check::Follow::kStepLoop : check::Follow::kStartUpOnly);
  return Summary(path, c, options);
}

CheckSummary CheckParameterText(std::string_view bytes, std::string_view name,
                                const CheckOptions& options) {
  check::Check c;
  c.max_layer_passes = options.max_layer_passes;
  // A string_view need not end in a zero character, so the name is copied into a string that can
  // supply one. The copy has to live through the check and then names the report.
  const std::string named(name);
  check::CheckParameterText(
      bytes, named.c_str(), c,
      options.follow_step_loop ? check::Follow::kStepLoop : check::Follow::kStartUpOnly);
  return Summary(named, c, options);
}

}  // namespace quilar
