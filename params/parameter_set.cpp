/*
 * Holds one ordered table of the run's parameters and reads any stretch of it from the parameter
 * file into ModelParameters. The four Read functions each pass index bounds to LookUpRange, which
 * skips entries the switches exclude, looks up the others through LookupParameter, tells the
 * observer and stops at the first malformed value or device failure. Table order is read order, so
 * SWE and SWF are already in ModelParameters when B and DE are considered. DeriveSoilProperties
 * then needs the soil values in place, and PrintSoilProperties shows the B and DE it leaves.
 */
#include "params/parameter_set.h"

#include <cstring>
#include <string_view>

#include "model/fault_labels.h"
#include "model/kernel_variants.h"
#include "textio/free_form.h"

namespace quilar {
namespace {

// Each of these three builders sets the one member pointer that matches its kind and leaves the
// other two null. LookupParameter relies on that pairing when it dereferences by kind, and the
// functions that compare `real` with B or DE rely on the null to rule out texts and integers.
constexpr ParameterInfo Text(const char* key, std::array<char, 12> ModelParameters::*member,
                             const char* meaning) {
  return {key, ParameterKind::kText, member, nullptr, nullptr, meaning, ""};
}
constexpr ParameterInfo Integer(const char* key, std::int32_t ModelParameters::*member,
                                const char* meaning) {
  return {key, ParameterKind::kInteger, nullptr, member, nullptr, meaning, ""};
}
constexpr ParameterInfo Real(const char* key, double ModelParameters::*member, const char* meaning,
                             const char* unit) {
  return {key, ParameterKind::kReal, nullptr, nullptr, member, meaning, unit};
}

// Units follow the example file: lengths in cm, amounts in umol, time in s
// unless the key says otherwise.
constexpr ParameterInfo kParameters[] = {
    Text("FILE", &ModelParameters::FILE, "name of the result file"),
    Integer("INC", &ModelParameters::INC, "number of soil layers"),
    Integer("AGE", &ModelParameters::AGE, "root age (read and kept, not used)"),
    Integer("SWA", &ModelParameters::SWA, "outer supply switch: 0 none, 1 external pool"),
    Integer("SWB", &ModelParameters::SWB, "release switch: 0 none, 1 release pools"),
    Integer("SWC", &ModelParameters::SWC,
            "output switch: 0 rates, 1 concentrations, 2 amounts, 7 all"),
    Integer("SWD", &ModelParameters::SWD, "start profile: 0 uniform, 1 steady state, 2 rising"),
    Integer("SWE", &ModelParameters::SWE, "buffer power: 0 derived, 1 none, 2 read"),
    Integer("SWF", &ModelParameters::SWF, "diffusion coefficient: 0 read, 1 derived"),
    Real("BD", &ModelParameters::BD, "bulk density of the soil", "g/cm3"),
    Real("T", &ModelParameters::T, "volumetric water content (liquid fraction)", "cm3/cm3"),
    Real("B", &ModelParameters::B, "buffer power", "-"),
    Real("CLI", &ModelParameters::CLI, "liquid concentration at the start", "umol/cm3"),
    Real("DE", &ModelParameters::DE, "effective diffusion coefficient", "cm2/s"),
    Real("FL", &ModelParameters::FL, "impedance factor", "-"),
    Real("V", &ModelParameters::V, "soil volume that belongs to the root", "cm3"),
    Real("FRAOPT", &ModelParameters::FRAOPT, "read and recorded, not used", "-"),
    Real("DL", &ModelParameters::DL, "diffusion coefficient in free solution", "cm2/s"),
    Real("Kd", &ModelParameters::Kd, "sorption coefficient", "cm3/g"),
    Real("UP", &ModelParameters::UP, "water flux at the root surface", "cm/s"),
    Real("R", &ModelParameters::R, "root radius", "cm"),
    Real("LI", &ModelParameters::LI, "root length", "cm"),
    Real("IMAX", &ModelParameters::IMAX, "maximum uptake rate", "umol/(cm2 s)"),
    Real("KM", &ModelParameters::KM, "half-saturation concentration of uptake", "umol/cm3"),
    Real("CMIN", &ModelParameters::CMIN, "concentration below which there is no uptake",
         "umol/cm3"),
    Real("DELTA", &ModelParameters::DELTA, "largest time step", "s"),
    Real("FTD", &ModelParameters::FTD, "largest fraction of a pool one step may move", "-"),
    Real("PRDELH", &ModelParameters::PRDELH, "print interval", "h"),
    Real("FINTIM", &ModelParameters::FINTIM, "final time", "days"),
};

// Indices into kParameters that split it into the ranges read together: 0 to 2, 3 to 18, 19 to 24
// and 25 to 28. Inserting or moving an entry shifts them.
constexpr std::size_t kFirstSwitch = 3;        // SWA
constexpr std::size_t kFirstUptake = 19;       // UP
constexpr std::size_t kFirstTimeControl = 25;  // DELTA
constexpr std::size_t kCount = std::size(kParameters);

// These stop the build when a table edit moves the first key of a range without its index being
// updated. They check the first keys only, not where entries lie inside a range.
static_assert(std::string_view(kParameters[kFirstSwitch].key) == "SWA");
static_assert(std::string_view(kParameters[kFirstUptake].key) == "UP");
static_assert(std::string_view(kParameters[kFirstTimeControl].key) == "DELTA");

LookupStatus LookUp(ParameterFile& file, const ParameterInfo& parameter,
                    ModelParameters& parameters, IntakeObserver* observer, LookupTrace& trace) {
  const LookupStatus status = LookupParameter(file, parameter, parameters, &trace);
  // The observer is told before the status is judged, so it also sees the lookup that ends the
  // run.
  if (observer != nullptr) observer->OnLookup(parameter, status, trace);
  return status;
}

// Looks up the parameters first..last-1 in order, skipping those the switches
// exclude; stops at the first lookup that ends the run.
IntakeResult LookUpRange(ParameterFile& file, ModelParameters& parameters, std::size_t first,
                         std::size_t last, IntakeObserver* observer) {
  for (std::size_t i = first; i < last; ++i) {
    const ParameterInfo& parameter = kParameters[i];
    // Tested per entry inside the loop, not once before it, because a switch read earlier in the
    // same range decides about a later entry: SWE is at index 7 and B at 11.
    if (!IsLookedUp(parameter, parameters)) continue;
    LookupTrace trace;
    const LookupStatus status = LookUp(file, parameter, parameters, observer, trace);
    // A key that is not found does not end the run; the loop goes on with the next parameter.
    if (status == LookupStatus::kMalformed || status == LookupStatus::kDeviceFailure) {
      // The record is copied into a string because the trace only views data that the next lookup
      // may replace.
      return {status, &parameter, trace.line_number, std::string(trace.record)};
    }
  }
  return {};
}

}  // namespace

std::span<const ParameterInfo> Parameters() { return kParameters; }

// The result points into kParameters itself, which is what IntakeBlock needs.
const ParameterInfo* FindParameter(std::string_view key) {
  for (const ParameterInfo& parameter : kParameters) {
    if (key == parameter.key) return &parameter;
  }
  return nullptr;
}

LookupStatus LookupParameter(ParameterFile& file, const ParameterInfo& parameter,
                             ModelParameters& parameters, LookupTrace* trace) {
  switch (parameter.kind) {
    case ParameterKind::kText:
      return LookupText(file, parameter.key, parameters.*parameter.text, trace);
    case ParameterKind::kInteger:
      return LookupInteger(file, parameter.key, parameters.*parameter.integer, trace);
    case ParameterKind::kReal:
      return LookupReal(file, parameter.key, parameters.*parameter.real, trace);
  }
  // Reached only for a kind outside the three enumerators; the status lets the intake go on.
  return LookupStatus::kNotFound;
}

const char* ReadCondition(const ParameterInfo& parameter) {
  if (parameter.real == &ModelParameters::B) return "only when SWE is 2";
  if (parameter.real == &ModelParameters::DE) return "only when SWF is 0";
  return "always";
}

int IntakeBlock(const ParameterInfo& parameter) {
  // The position comes from pointer subtraction, so `parameter` must be an element of kParameters,
  // not a copy of one. UP, at index 19, gives block 2 like the switches, since only DELTA at 25
  // starts block 3.
  const auto at = static_cast<std::size_t>(&parameter - kParameters);
  if (at < kFirstSwitch) return 1;
  return at < kFirstTimeControl ? 2 : 3;
}

// Columns are 1-based and inclusive, hence the - 1: a text starts at 9 + 1 = 10 and, being 12
// wide, ends at 10 + 12 - 1 = 21.
FieldColumns ValueColumns(ParameterKind kind) {
  constexpr int first = kLastSkippedColumn + 1;
  const auto width = [](std::size_t w) { return static_cast<int>(w); };
  switch (kind) {
    case ParameterKind::kText:
      return {first, first + width(kTextWidth) - 1};
    case ParameterKind::kInteger:
      return {first, first + width(kIntegerWidth) - 1};
    case ParameterKind::kReal:
      break;
  }
  return {first, first + width(kRealWidth) - 1};
}

// ReadCondition states the same two conditions in words, so the two functions must change
// together.
bool IsLookedUp(const ParameterInfo& parameter, const ModelParameters& parameters) {
  if (parameter.real == &ModelParameters::B) return parameters.SWE == 2;
  if (parameter.real == &ModelParameters::DE) return parameters.SWF == 0;
  return true;
}

IntakeResult ReadNameAndLayerCount(ParameterFile& file, ModelParameters& parameters,
                                   IntakeObserver* observer) {
  IntakeResult result = LookUpRange(file, parameters, 0, 1, observer);
  if (!result.ok()) return result;
  // Cleared only after FILE was read without a failure; a failed FILE lookup returns with both
  // untouched.
  parameters.AGE = 0;
  parameters.INC = 0;
  return LookUpRange(file, parameters, 1, kFirstSwitch, observer);
}

IntakeResult ReadSoilParameters(ParameterFile& file, ModelParameters& parameters,
                                IntakeObserver* observer) {
  return LookUpRange(file, parameters, kFirstSwitch, kFirstUptake, observer);
}

// With SWF at 0, DE keeps the value read from the file. Example for SWE 0 and SWF 1: BD 1.5, Kd 2
// and T 0.2 give B = 1.5 * 2 + 0.2 = 3.2; with FL 0.4 and DL 1e-5, DE = 0.2 / 3.2 * 0.4 * 1e-5 =
// 2.5e-7.
void DeriveSoilProperties(ModelParameters& p) {
  using Real = Checked;
  // Divides by B, so B must be final before the call: just derived for SWE 0, read from the file
  // for SWE 2.
  const auto derived_de = [&p] {
    AtLayer<Real>(quantity::kDE, -1, [&p] { p.DE = Value(((Real(p.T) / p.B) * p.FL) * p.DL); });
  };
  if (p.SWE == 0) {
    AtLayer<Real>(quantity::kB, -1, [&p] { p.B = Value((Real(p.BD) * p.Kd) + p.T); });
    if (p.SWF == 1) derived_de();
  } else if (p.SWE == 1) {
    // B is zero here, so DE is formed without the division by B.
    p.B = 0.0;
    if (p.SWF == 1)
      AtLayer<Real>(quantity::kDE, -1, [&p] { p.DE = Value((Real(p.T) * p.FL) * p.DL); });
  } else if (p.SWE == 2) {
    if (p.SWF == 1) derived_de();
  }
}

void PrintSoilProperties(const ModelParameters& p, Console& console) {
  const Item b[] = {Item::Text("B ="), Item::Double(p.B)};
  FreeFormWrite(console, b);
  const Item de[] = {Item::Text("DE ="), Item::Double(p.DE)};
  FreeFormWrite(console, de);
}

IntakeResult ReadUptakeParameters(ParameterFile& file, ModelParameters& parameters,
                                  IntakeObserver* observer) {
  return LookUpRange(file, parameters, kFirstUptake, kFirstTimeControl, observer);
}

IntakeResult ReadTimeControl(ParameterFile& file, ModelParameters& parameters, Clock& clock,
                             IntakeObserver* observer) {
  // PRDEL is set as soon as PRDELH is read, before FINTIM is looked up.
  IntakeResult result =
      LookUpRange(file, parameters, kFirstTimeControl, kFirstTimeControl + 3, observer);
  // Returning here keeps PRDEL from being formed out of a PRDELH that could not be read.
  if (!result.ok()) return result;
  // Hours to seconds: a PRDELH of 2 gives 7200. If this throws, FINTIM is never looked up.
  AtLayer<Checked>(quantity::kPRDEL, -1,
                   [&] { clock.PRDEL = Value(Checked(parameters.PRDELH) * 3600.0); });
  // The + 3 stands for DELTA, FTD and PRDELH; a key added before PRDELH must raise it in both
  // calls. Running to kCount takes in whatever follows PRDELH in the table.
  result = LookUpRange(file, parameters, kFirstTimeControl + 3, kCount, observer);
  if (!result.ok()) return result;
  // Days to seconds: a FINTIM of 10 gives 864000.
  AtLayer<Checked>(quantity::kFINSEC, -1,
                   [&] { clock.FINSEC = Value(Checked(parameters.FINTIM) * 86400.0); });
  return result;
}

}  // namespace quilar
