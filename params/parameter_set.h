#pragma once
// The parameter set of a run: which keys are read, in which order, of which
// kind, under which conditions, into which member of the ModelParameters; and the
// derivation of the buffer power B and the effective diffusion coefficient DE.
//
// The intake runs in three blocks at their places in the run: the result file's
// name and the layer count before the banner; the switches, the soil parameters,
// the derivation and the uptake parameters after it; the time control after the
// initial state.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/model_state.h"
#include "params/parameter_file.h"
#include "quilar/fields.h"
#include "textio/console.h"

namespace quilar {

// A parameter's kind: a 12-character text, a 32-bit integer, a real.
using ParameterKind = ValueKind;

struct ParameterInfo {
  const char* key;  // exactly as looked up (its length is the key's length)
  ParameterKind kind;
  std::array<char, 12> ModelParameters::*text;
  std::int32_t ModelParameters::*integer;
  double ModelParameters::*real;
  const char* meaning;  // what the value is for, in a few words
  const char* unit;     // "" when the value has no unit
};

// Every parameter, in the order of their lookups.
std::span<const ParameterInfo> Parameters();

// The parameter whose key is exactly `key` ("Kd", not "KD"); nullptr for none.
const ParameterInfo* FindParameter(std::string_view key);

// Whether the parameter is looked up at all for the switches already read (B only
// when SWE is 2, DE only when SWF is 0).
bool IsLookedUp(const ParameterInfo& parameter, const ModelParameters& parameters);

// One lookup of the parameter into its member of `parameters`, by its kind.
LookupStatus LookupParameter(ParameterFile& file, const ParameterInfo& parameter,
                             ModelParameters& parameters, LookupTrace* trace = nullptr);

// When the run reads it, in words: "always", "only when SWE is 2", "only when
// SWF is 0".
const char* ReadCondition(const ParameterInfo& parameter);

// The block of the intake that reads it: 1 before the banner, 2 after it, 3
// after the initial state.
int IntakeBlock(const ParameterInfo& parameter);

// The columns of a value field of the kind: text 10 to 21, integer 10 to 18,
// real 10 to 16; columns 1 to 9 are never read for a value.
FieldColumns ValueColumns(ParameterKind kind);

// Seen by tools that explain the intake: every lookup and what it gave.
struct IntakeObserver {
  virtual ~IntakeObserver() = default;
  virtual void OnLookup(const ParameterInfo& parameter, LookupStatus status,
                        const LookupTrace& trace) = 0;
};

// The intake's outcome: every lookup done, or the first that could not be.
struct IntakeResult {
  LookupStatus status = LookupStatus::kFound;  // kMalformed or kDeviceFailure end the run
  const ParameterInfo* parameter = nullptr;    // the lookup that failed
  long line = 0;                               // the record it read, 0 for none
  std::string record;                          // that record's data, cut as the lookup keeps it
  bool ok() const {
    return status != LookupStatus::kMalformed && status != LookupStatus::kDeviceFailure;
  }
};

// Block one: FILE, then INC and AGE (both set to 0 first).
IntakeResult ReadNameAndLayerCount(ParameterFile& file, ModelParameters& parameters,
                                   IntakeObserver* observer = nullptr);

// Block two, first half: the six switches and the soil parameters up to Kd.
IntakeResult ReadSoilParameters(ParameterFile& file, ModelParameters& parameters,
                                IntakeObserver* observer = nullptr);

// B and DE from the switches SWE and SWF, in the checked arithmetic: throws
// ArithmeticFault at a fault.
void DeriveSoilProperties(ModelParameters& parameters);

// The lines "B =" and "DE =".
void PrintSoilProperties(const ModelParameters& parameters, Console& console);

// Block two, second half: UP, R, LI, IMAX, KM, CMIN.
IntakeResult ReadUptakeParameters(ParameterFile& file, ModelParameters& parameters,
                                  IntakeObserver* observer = nullptr);

// Block three: DELTA, FTD, PRDELH (then PRDEL), FINTIM (then FINSEC). PRDEL and
// FINSEC are formed in the checked arithmetic: throws ArithmeticFault when one
// overflows.
IntakeResult ReadTimeControl(ParameterFile& file, ModelParameters& parameters, Clock& clock,
                             IntakeObserver* observer = nullptr);

}  // namespace quilar
