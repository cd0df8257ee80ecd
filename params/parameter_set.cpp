/*
 * Moves the model's inputs from the parameter file into ModelState, driven by one table that fixes
 * each key, its value kind and the member it fills. The Read functions walk consecutive index
 * ranges of that table, and every lookup goes through LookUpRange, which hands each outcome to the
 * observer and stops at a malformed value or a device failure. Table order is therefore lookup
 * order, and the switches must precede the parameters they govern. DeriveSoilProperties needs the
 * soil range in the state first, while ReadTimeControl converts its own hours and days to seconds.
 */
#include "params/parameter_set.h"

#include <cstring>
#include <string_view>

#include "model/kernel_variants.h"
#include "textio/free_form.h"

namespace quilar {
namespace {

using S = ModelState;

// Exactly one of the three member pointers is set, the one that matches the kind. IsLookedUp and
// ReadCondition rely on the others being null: comparing `real` with a member is then false for
// text and integer entries.
constexpr ParameterInfo Text(const char* key, std::array<char, 12> S::*member,
                             const char* meaning) {
  return {key, ParameterKind::kText, member, nullptr, nullptr, meaning, ""};
}
constexpr ParameterInfo Integer(const char* key, std::int32_t S::*member, const char* meaning) {
  return {key, ParameterKind::kInteger, nullptr, member, nullptr, meaning, ""};
}
constexpr ParameterInfo Real(const char* key, double S::*member, const char* meaning,
                             const char* unit) {
  return {key, ParameterKind::kReal, nullptr, nullptr, member, meaning, unit};
}

// Units follow the example file: lengths in cm, amounts in umol, time in s
// unless the key says otherwise.
constexpr ParameterInfo kParameters[] = {
    Text("FILE", &S::FILE, "name of the result file"),
    Integer("INC", &S::INC, "number of soil layers"),
    Integer("AGE", &S::AGE, "root age (read and kept, not used)"),
    Integer("SWA", &S::SWA, "outer supply switch: 0 none, 1 external pool"),
    Integer("SWB", &S::SWB, "release switch: 0 none, 1 release pools"),
    Integer("SWC", &S::SWC, "output switch: 0 rates, 1 concentrations, 2 amounts, 7 all"),
    Integer("SWD", &S::SWD, "start profile: 0 uniform, 1 steady state, 2 rising"),
    Integer("SWE", &S::SWE, "buffer power: 0 derived, 1 none, 2 read"),
    Integer("SWF", &S::SWF, "diffusion coefficient: 0 read, 1 derived"),
    Real("BD", &S::BD, "bulk density of the soil", "g/cm3"),
    Real("T", &S::T, "volumetric water content (liquid fraction)", "cm3/cm3"),
    Real("B", &S::B, "buffer power", "-"),
    Real("CLI", &S::CLI, "liquid concentration at the start", "umol/cm3"),
    Real("DE", &S::DE, "effective diffusion coefficient", "cm2/s"),
    Real("FL", &S::FL, "impedance factor", "-"),
    Real("V", &S::V, "soil volume that belongs to the root", "cm3"),
    Real("FRAOPT", &S::FRAOPT, "read and recorded, not used", "-"),
    Real("DL", &S::DL, "diffusion coefficient in free solution", "cm2/s"),
    Real("Kd", &S::Kd, "sorption coefficient", "cm3/g"),
    Real("UP", &S::UP, "water flux at the root surface", "cm/s"),
    Real("R", &S::R, "root radius", "cm"),
    Real("LI", &S::LI, "root length", "cm"),
    Real("IMAX", &S::IMAX, "maximum uptake rate", "umol/(cm2 s)"),
    Real("KM", &S::KM, "half-saturation concentration of uptake", "umol/cm3"),
    Real("CMIN", &S::CMIN, "concentration below which there is no uptake", "umol/cm3"),
    Real("DELTA", &S::DELTA, "largest time step", "s"),
    Real("FTD", &S::FTD, "largest fraction of a pool one step may move", "-"),
    Real("PRDELH", &S::PRDELH, "print interval", "h"),
    Real("FINTIM", &S::FINTIM, "final time", "days"),
};

// Indexes into kParameters at which a new intake range begins. Inserting or removing an entry
// before one of them shifts it, and the assertions below then stop the build.
constexpr std::size_t kFirstSwitch = 3;        // SWA
constexpr std::size_t kFirstUptake = 19;       // UP
constexpr std::size_t kFirstTimeControl = 25;  // DELTA
constexpr std::size_t kCount = std::size(kParameters);

static_assert(std::string_view(kParameters[kFirstSwitch].key) == "SWA");
static_assert(std::string_view(kParameters[kFirstUptake].key) == "UP");
static_assert(std::string_view(kParameters[kFirstTimeControl].key) == "DELTA");

LookupStatus LookUp(ParameterFile& file, const ParameterInfo& parameter, ModelState& state,
                    IntakeObserver* observer, LookupTrace& trace) {
  const LookupStatus status = LookupParameter(file, parameter, state, &trace);
  if (observer != nullptr) observer->OnLookup(parameter, status, trace);
  return status;
}

// Looks up the parameters first..last-1 in order, skipping those the switches
// exclude; stops at the first lookup that ends the run.
IntakeResult LookUpRange(ParameterFile& file, ModelState& state, std::size_t first,
                         std::size_t last, IntakeObserver* observer) {
  // SWE (7) and SWF (8) come before B (11) and DE (13), so the switches are already in the state
  // when IsLookedUp tests them.
  for (std::size_t i = first; i < last; ++i) {
    const ParameterInfo& parameter = kParameters[i];
    if (!IsLookedUp(parameter, state)) continue;
    LookupTrace trace;
    const LookupStatus status = LookUp(file, parameter, state, observer, trace);
    // A key that is not found does not end the intake: its member keeps the value it had, and the
    // loop goes on.
    if (status == LookupStatus::kMalformed || status == LookupStatus::kDeviceFailure) {
      // The record is copied because the trace only views the file's buffer, which the next lookup
      // overwrites. After a device failure the line number is 0 and the text empty.
      return {status, &parameter, trace.line_number, std::string(trace.record)};
    }
  }
  return {};
}

}  // namespace

std::span<const ParameterInfo> Parameters() { return kParameters; }

// The comparison is exact and case-sensitive, so "Kd" is found and "KD" gives nullptr.
const ParameterInfo* FindParameter(std::string_view key) {
  for (const ParameterInfo& parameter : kParameters) {
    if (key == parameter.key) return &parameter;
  }
  return nullptr;
}

LookupStatus LookupParameter(ParameterFile& file, const ParameterInfo& parameter, ModelState& state,
                             LookupTrace* trace) {
  switch (parameter.kind) {
    case ParameterKind::kText:
      return LookupText(file, parameter.key, state.*parameter.text, trace);
    case ParameterKind::kInteger:
      return LookupInteger(file, parameter.key, state.*parameter.integer, trace);
    case ParameterKind::kReal:
      return LookupReal(file, parameter.key, state.*parameter.real, trace);
  }
  return LookupStatus::kNotFound;
}

// These words mirror the tests in IsLookedUp; a change to one needs the same change in the other.
const char* ReadCondition(const ParameterInfo& parameter) {
  if (parameter.real == &S::B) return "only when SWE is 2";
  if (parameter.real == &S::DE) return "only when SWF is 0";
  return "always";
}

int IntakeBlock(const ParameterInfo& parameter) {
  // The index comes from the entry's address, so the argument must be an element of kParameters
  // itself, not a copy.
  const auto at = static_cast<std::size_t>(&parameter - kParameters);
  if (at < kFirstSwitch) return 1;
  // Soil and uptake parameters share block 2: UP, at index 19, lies below 25 and gives 2, while
  // DELTA gives 3.
  return at < kFirstTimeControl ? 2 : 3;
}

// Columns are 1-based and both ends are included: text starts at column 10 and is 12 wide, so it
// ends at 10 + 12 - 1 = 21.
FieldColumns ValueColumns(ParameterKind kind) {
  constexpr int first = static_cast<int>(kSkippedColumns) + 1;
  static_assert(first == kLastSkippedColumn + 1);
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

bool IsLookedUp(const ParameterInfo& parameter, const ModelState& state) {
  if (parameter.real == &S::B) return state.SWE == 2;
  if (parameter.real == &S::DE) return state.SWF == 0;
  return true;
}

IntakeResult ReadNameAndLayerCount(ParameterFile& file, ModelState& state,
                                   IntakeObserver* observer) {
  IntakeResult result = LookUpRange(file, state, 0, 1, observer);
  if (!result.ok()) return result;
  // Cleared before their lookups, so a file without an INC or AGE record leaves 0 rather than an
  // earlier value. A failed FILE lookup returns before this point.
  state.AGE = 0;
  state.INC = 0;
  return LookUpRange(file, state, 1, kFirstSwitch, observer);
}

IntakeResult ReadSoilParameters(ParameterFile& file, ModelState& state, IntakeObserver* observer) {
  return LookUpRange(file, state, kFirstSwitch, kFirstUptake, observer);
}

void DeriveSoilProperties(ModelState& s) {
  using Real = Checked;
  // Divides by B, so B must be derived or read before this is called.
  const auto derived_de = [&s] {
    AtLayer<Real>("DE", -1, [&s] { s.DE = Value(((Real(s.T) / s.B) * s.FL) * s.DL); });
  };
  if (s.SWE == 0) {
    // With BD = 1.2, Kd = 5 and T = 0.3, B becomes 1.2 * 5 + 0.3 = 6.3.
    AtLayer<Real>("B", -1, [&s] { s.B = Value((Real(s.BD) * s.Kd) + s.T); });
    if (s.SWF == 1) derived_de();
  } else if (s.SWE == 1) {
    // B is zero here, so DE is formed without the T / B factor, which would divide by zero.
    s.B = 0.0;
    if (s.SWF == 1) AtLayer<Real>("DE", -1, [&s] { s.DE = Value((Real(s.T) * s.FL) * s.DL); });
  } else if (s.SWE == 2) {
    if (s.SWF == 1) derived_de();
  }
}

// Shows whatever B and DE hold at the call, read or derived, so it belongs after
// DeriveSoilProperties.
void PrintSoilProperties(const ModelState& s, Console& console) {
  const Item b[] = {Item::Text("B ="), Item::Double(s.B)};
  FreeFormWrite(console, b);
  const Item de[] = {Item::Text("DE ="), Item::Double(s.DE)};
  FreeFormWrite(console, de);
}

IntakeResult ReadUptakeParameters(ParameterFile& file, ModelState& state,
                                  IntakeObserver* observer) {
  return LookUpRange(file, state, kFirstUptake, kFirstTimeControl, observer);
}

IntakeResult ReadTimeControl(ParameterFile& file, ModelState& state, IntakeObserver* observer) {
  // PRDEL is set as soon as PRDELH is read, before FINTIM is looked up.
  IntakeResult result =
      LookUpRange(file, state, kFirstTimeControl, kFirstTimeControl + 3, observer);
  if (!result.ok()) return result;
  // Hours to seconds: a PRDELH of 0.5 gives 1800. DecidePrintTime divides the clock by this value.
  AtLayer<Checked>("PRDEL", -1, [&state] { state.PRDEL = Value(Checked(state.PRDELH) * 3600.0); });
  // Offset 3 is FINTIM, the last entry. If this lookup fails, PRDEL is already set but FINSEC
  // keeps its old value.
  result = LookUpRange(file, state, kFirstTimeControl + 3, kCount, observer);
  if (!result.ok()) return result;
  // Days to seconds: a FINTIM of 2 gives 172800, the bound at which AdvanceClock sets the finish
  // flag.
  AtLayer<Checked>("FINSEC", -1,
                   [&state] { state.FINSEC = Value(Checked(state.FINTIM) * 86400.0); });
  return result;
}

}  // namespace quilar
