/*
 * Gathers the warnings about a parameter file into two sorted lists, one with the run's own and
 * one that adds the check's notes. CollectWarnings first lets the shared intake rules fill one
 * list and sorts a copy of it, then has AddCheckNotes walk the lookup trace and add to the first
 * list.
 */
#include "analyses/check/warnings.h"

#include <string>

#include "params/format_warnings.h"
#include "params/intake_warnings.h"
#include "params/warning_list.h"
#include "quilar/quoted_text.h"
#include "textio/input_fields.h"
#include "textio/record_text.h"

namespace quilar::check {
namespace {

// What only a check tells: a real read through implied decimals that no text
// with a point holds, what the run does with a record whose value it cannot
// read, and with a FILE that names no result file.
void AddCheckNotes(const IntakeTrace& trace, WarningList& list) {
  for (const LookupRecord& r : trace.records()) {
    if (!r.matched()) continue;
    const std::string key = r.parameter->key;
    const FieldColumns field = ValueColumns(r.parameter->kind);
    const std::string_view columns = RecordColumns(r.record, field.first, field.last);
    const std::string range = std::to_string(field.first) + "-" + std::to_string(field.last);
    // Only a value that was read is judged here; a malformed one is left to the next test, so no
    // record gets both notes.
    if (r.parameter->kind == ParameterKind::kReal && r.status == LookupStatus::kFound) {
      const std::string collected = CollectedValueText(columns);
      if (HasImpliedDecimals(collected) && !PointTextHolds(r.real)) {
        list.Add(r.line, key, ImpliedDecimalsText(r, collected));
      }
    }
    if (r.status == LookupStatus::kMalformed) {
      const bool integer = r.parameter->kind == ParameterKind::kInteger;
      list.Add(r.line, key,
               "columns " + range + " hold " + QuotedText(columns) + ", which is no " +
                   (integer ? "integer (an integer takes digits and a sign, no point)" : "real") +
                   (r.fate == LookupFate::kRead ? ": the run stops at the lookup of " + key
                                                : ": the run would stop at the lookup of " + key));
    } else if (r.parameter->kind == ParameterKind::kText &&
               columns.find(char{26}) == std::string_view::npos &&
               columns.find_first_not_of(' ') == std::string_view::npos) {
      // An empty view counts as blank as well, since find_first_not_of finds nothing in it.
      list.Add(r.line, key,
               "columns " + range + " are blank: the result file's name is blank, and the " +
                   "program asks for one at the end of the run");
    }
  }
}

}  // namespace

bool CollectWarnings(ParameterFile& file, const IntakeTrace& trace, const ModelParameters& parameters,
                     std::optional<double> root_start, CheckWarnings& warnings) {
  WarningList list;
  const bool read = AddIntakeWarnings(file, trace, parameters, root_start, list);
  // Copied before the check's notes go in, so warnings.run stays free of them while list goes on
  // to hold both kinds.
  WarningList run = list;
  warnings.run = run.TakeSorted();
  warnings.more_of_run = run.more();
  AddCheckNotes(trace, list);
  warnings.all = list.TakeSorted();
  warnings.more = list.more();
  // A failed read does not cut the work short: both lists are filled first, and the caller learns
  // of it only here.
  return read;
}

}  // namespace quilar::check
