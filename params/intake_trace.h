#pragma once
// Every lookup of the intake as the program performs it: the program's own block
// functions do the lookups, and this observer keeps which record answered each
// key and what the member holds afterwards. The warnings about a parameter
// file and the checker's report are made from it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/model_state.h"
#include "params/parameter_file.h"
#include "params/parameter_set.h"
#include "quilar/fields.h"

namespace quilar {

struct LookupRecord {
  const ParameterInfo* parameter = nullptr;
  LookupFate fate = LookupFate::kNotLookedUp;
  LookupStatus status = LookupStatus::kNotFound;
  long line = 0;       // the record that matched the key, 0 when none did
  std::string record;  // its data (the first kKeptRecordBytes characters)
  std::size_t record_length = 0;
  TextValue text{};  // the member after the lookup, by kind
  std::int32_t integer = 0;
  double real = 0.0;

  bool matched() const { return line > 0; }
};

class IntakeTrace : public IntakeObserver {
 public:
  explicit IntakeTrace(const ModelParameters& state) : state_(state) {}

  void OnLookup(const ParameterInfo& parameter, LookupStatus status,
                const LookupTrace& trace) override;

  // Completes the list after the intake, in the order of the lookups: the keys
  // the switches leave out, and, when the run ended early, the keys after that
  // point as they would be read (on a copy, so the run's parameters stay as
  // they were).
  void Complete(ParameterFile& file);

  const std::vector<LookupRecord>& records() const { return records_; }
  const LookupRecord& Of(std::string_view key) const;  // after Complete

  // The lookup the run made of a parameter, nullptr when it made none (so far).
  const LookupRecord* Seen(const ParameterInfo& parameter) const;

 private:
  const ModelParameters& state_;  // the run's parameters as the intake fills them  // the run's parameters as the intake fills them
  std::vector<LookupRecord> seen_;
  std::vector<LookupRecord> records_;
};

}  // namespace quilar
