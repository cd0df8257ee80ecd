/*
 * Keeps what each lookup of the intake found and left in its member. OnLookup appends to seen_
 * while the run reads; Complete then walks Parameters() and builds records_ with one entry per
 * key, taken from seen_, looked up ahead or marked as not looked up. Of searches records_, so it
 * needs Complete first.
 */
#include "params/intake_trace.h"

#include <algorithm>

namespace quilar {
namespace {

void TakeValue(const ParameterInfo& p, const ModelParameters& state, LookupRecord& record) {
  switch (p.kind) {
    case ParameterKind::kText:
      record.text = state.*p.text;
      break;
    case ParameterKind::kInteger:
      record.integer = state.*p.integer;
      break;
    case ParameterKind::kReal:
      record.real = state.*p.real;
      break;
  }
}

LookupRecord Record(const ParameterInfo& p, LookupFate fate, LookupStatus status,
                    const LookupTrace& trace, const ModelParameters& state) {
  LookupRecord record;
  record.parameter = &p;
  record.fate = fate;
  record.status = status;
  record.line = trace.line_number;
  // Copied, because the trace's view points into the file's kept characters, which a later lookup
  // overwrites.
  record.record = std::string(trace.record);
  record.record_length = trace.record_length;
  TakeValue(p, state, record);
  return record;
}

// A lookup the run does not reach, with the program's own lookup function.
LookupRecord LookUpAhead(ParameterFile& file, const ParameterInfo& p, ModelParameters& scratch) {
  LookupTrace trace;
  const LookupStatus status = LookupParameter(file, p, scratch, &trace);
  return Record(p, LookupFate::kNotReached, status, trace, scratch);
}

}  // namespace

void IntakeTrace::OnLookup(const ParameterInfo& parameter, LookupStatus status,
                           const LookupTrace& trace) {
  seen_.push_back(Record(parameter, LookupFate::kRead, status, trace, state_));
}

void IntakeTrace::Complete(ParameterFile& file) {
  // A key with a place in the intake that the observer never saw was not
  // reached: the run ended before it.
  ModelParameters scratch = state_;
  records_.clear();
  for (const ParameterInfo& p : Parameters()) {
    if (const LookupRecord* seen = Seen(p)) {
      records_.push_back(*seen);
    } else if (IsLookedUp(p, scratch)) {
      // The value lands in scratch, so a switch read ahead here is the one IsLookedUp sees for the
      // keys after it.
      records_.push_back(LookUpAhead(file, p, scratch));
    } else {
      LookupRecord record;
      record.parameter = &p;
      record.fate = LookupFate::kNotLookedUp;
      TakeValue(p, scratch, record);
      records_.push_back(record);
    }
  }
}

const LookupRecord* IntakeTrace::Seen(const ParameterInfo& parameter) const {
  const auto seen = std::find_if(seen_.begin(), seen_.end(), [&parameter](const LookupRecord& r) {
    // Compares addresses, not keys: OnLookup must be handed the entries of Parameters()
    // themselves, or Complete would look the key up again.
    return r.parameter == &parameter;
  });
  return seen != seen_.end() ? &*seen : nullptr;
}

const LookupRecord& IntakeTrace::Of(std::string_view key) const {
  return *std::find_if(records_.begin(), records_.end(),
                       [key](const LookupRecord& r) { return key == r.parameter->key; });
}

}  // namespace quilar
