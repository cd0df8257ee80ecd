// The one line that says what ended a run early, in the user's terms: which
// file, line and key for an error stop, where in the run and the likely cause
// for a fault.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "api/run_detail.h"
#include "model/fault_labels.h"
#include "quilar/quoted_text.h"
#include "textio/input_fields.h"
#include "textio/record_text.h"

namespace quilar {
namespace {

// Where a fault happened: the part of the run, the pass, the quantity.
std::string Where(const RunEnd& end) {
  // The text starts with a blank because DescribeEnd appends it straight to the message. For pass
  // 3, quantity SXR and index 5 it ends in "of pass 3 (SXR 5)".
  std::string where = " in ";
  where.append(PhaseText(end.phase));
  if (end.pass > 0) where.append(" of pass ").append(std::to_string(end.pass));
  if (end.quantity != nullptr) {
    where.append(" (").append(end.quantity);
    // A negative index means the quantity has none; 0 is a real index and is printed.
    if (end.index >= 0) where.append(" ").append(std::to_string(end.index));
    where.append(")");
  }
  return where;
}

// Whether the fault came in forming `quantity` (model/fault_labels.h).
bool Forming(const RunEnd& end, const char* quantity) {
  // The string_view makes this a comparison of the characters; two const char* would compare
  // addresses. A fault with no quantity matches none.
  return end.quantity != nullptr && std::string_view(end.quantity) == quantity;
}

bool SwitchOutsideItsValues(std::int32_t value) { return value != 0 && value != 1 && value != 2; }

// The common causes of a fault, in the order they are tried: the part of the
// run, the quantity where it matters, and what the parameters show.
constexpr FaultCause kCauses[] = {
    {Phase::kDerivation, nullptr, [](const ModelState& s) { return s.parameters.B == 0.0; },
     [](const RunEnd&, const ModelState&) -> std::string {
       return "B is 0, and with SWF 1 DE = (T / B) x FL x DL needs a buffer power "
              "(SWE 2: a B record; SWE 0: BD, Kd and T)";
     }},
    {Phase::kGrid, nullptr, [](const ModelState& s) { return s.parameters.LI == 0.0; },
     [](const RunEnd&, const ModelState&) -> std::string {
       // This entry names no quantity, so it takes every grid fault with LI 0. The next entry's
       // test can therefore divide by LI.
       return "LI is 0: a root of no length";
     }},
    {Phase::kGrid, quantity::kRSOIL,
     [](const ModelState& s) { return s.parameters.V / s.parameters.LI < 0.0; },
     [](const RunEnd&, const ModelState&) -> std::string { return "V and LI differ in sign"; }},
    {Phase::kInitialState, quantity::kALPHA,
     [](const ModelState& s) { return s.parameters.KM + s.parameters.CLI == 0.0; },
     [](const RunEnd&, const ModelState&) -> std::string {
       return "KM + CLI is 0 (CLI 0 with KM 0)";
     }},
    {Phase::kInitialState, quantity::kGAMMA,
     [](const ModelState& s) { return s.parameters.DE == 0.0; },
     [](const RunEnd&, const ModelState&) -> std::string { return "DE is 0"; }},
    {Phase::kInitialState, quantity::kGAMMA,
     [](const ModelState& s) { return s.parameters.B == 0.0; },
     [](const RunEnd&, const ModelState&) -> std::string { return "B is 0 while SWE is 0 or 2"; }},
    {Phase::kInitialState, quantity::kStartConcentrations,
     [](const ModelState& s) { return s.parameters.UP == 0.0; },
     [](const RunEnd&, const ModelState&) -> std::string {
       return "UP is 0, and the steady-state start profile (SWD 1) divides by UP";
     }},
    {Phase::kInitialState, quantity::kStartConcentrations,
     [](const ModelState& s) { return s.parameters.R == 0.0; },
     [](const RunEnd&, const ModelState&) -> std::string { return "R is 0: a root of no radius"; }},
    {Phase::kInitialState, quantity::kStartReleasePool,
     [](const ModelState& s) { return s.parameters.V - s.grid.VOLR == 0.0; },
     [](const RunEnd&, const ModelState&) -> std::string {
       // The condition forms the same difference the message speaks of and holds only when the two
       // doubles are exactly equal; a V merely close to VOLR does not match.
       return "V equals the root's volume VOLR: no soil to share the release pool";
     }},
    {Phase::kTimeControl, nullptr, nullptr,
     [](const RunEnd&, const ModelState&) -> std::string {
       // There is no condition to test, so the phase alone selects this cause. The products
       // overflow for PRDELH above about 4.99E304 or FINTIM above about 2.08E303.
       return "PRDELH x 3600 or FINTIM x 86400 is beyond the largest double";
     }},
    {Phase::kUpdate, nullptr, [](const ModelState& s) { return s.parameters.T == 1.0; },
     [](const RunEnd&, const ModelState&) -> std::string {
       // The test is for exactly 1, so T = 0.999 finds no cause here.
       return "T is 1: the layers have no solid phase (VOLSOL is 0)";
     }},
    {Phase::kUpdate, nullptr, [](const ModelState& s) { return s.parameters.T == 0.0; },
     [](const RunEnd&, const ModelState&) -> std::string {
       return "T is 0: the layers hold no liquid (VOLLIQ is 0)";
     }},
    {Phase::kRates, quantity::kSXR,
     [](const ModelState& s) { return SwitchOutsideItsValues(s.parameters.SWD); },
     [](const RunEnd&, const ModelState& s) -> std::string {
       // The three causes for SXR run from the particular to the general. With SWD 5 and CLI 0
       // both this entry and the next hold, and this one is reported because it comes first.
       return "SWD is " + std::to_string(s.parameters.SWD) + ", which starts every layer empty";
     }},
    {Phase::kRates, quantity::kSXR, [](const ModelState& s) { return s.parameters.CLI == 0.0; },
     [](const RunEnd&, const ModelState&) -> std::string {
       return "CLI is 0: a layer that holds no solute has no exchange between its phases";
     }},
    {Phase::kRates, quantity::kSXR, nullptr,
     [](const RunEnd&, const ModelState&) -> std::string {
       // Having no condition, this entry takes whatever the two before it leave. Placed above them
       // it would hide both.
       return "the layer has run empty (XL + XS is 0)";
     }},
    {Phase::kPrintTimeDecision, nullptr, [](const ModelState& s) { return s.clock.PRDEL == 0.0; },
     [](const RunEnd&, const ModelState&) -> std::string {
       // The condition reads the interval on the clock, while the message names PRDELH, the key
       // the user writes.
       return "PRDELH is 0 (or missing): a print interval of 0";
     }},
    {Phase::kPrintTimeRecord, nullptr, nullptr,
     [](const RunEnd& end, const ModelState&) -> std::string {
       // The quantity may be null, and a std::string must not be built from a null pointer, hence
       // the general words. A recorded double of 1E39 is such a value, since the largest float is
       // about 3.4028E38.
       return std::string(end.quantity != nullptr ? end.quantity : "a recorded value") +
              " is beyond single precision (about 3.4E38), the precision of the result table";
     }},
};

std::string ErrorStopDetail(const RunEnd& end, const std::string& file, const ModelState& s) {
  // The stop is recognised by its message text, so the texts compared here have to stay the ones
  // in kStopTexts. The special cases return early and the plain message is left for the rest.
  if (end.message == kStopTexts.cannot_open) {
    std::error_code ignored;
    // The overload with an error code does not throw and returns an empty path on failure; the
    // name is then shown as it was given.
    const std::string path = std::filesystem::absolute(file, ignored).string();
    // An error of 0 means no reason was recorded, and the file is reported as not found.
    return "cannot open " + (path.empty() ? file : path) + ": " +
           CannotOpenReason(end.error != 0 ? end.error : ENOENT);
  }
  // A parameter is set when the stop concerns one value in a record. Its kind decides both the
  // columns quoted from the record and whether the message asks for a whole number.
  if (end.parameter != nullptr) {
    const FieldColumns field = ValueColumns(end.parameter->kind);
    const std::string_view data = RecordData(end.record);
    const std::string_view held = RecordColumns(data, static_cast<std::size_t>(field.first),
                                                static_cast<std::size_t>(field.last));
    const char* what =
        end.parameter->kind == ParameterKind::kInteger ? "a whole number" : "a number";
    return file + " line " + std::to_string(end.line) + ": " + end.parameter->key + ": columns " +
           std::to_string(field.first) + "-" + std::to_string(field.last) + " hold " +
           QuotedText(held) + ", which is not " + what + " (quilar-check explains every record)";
  }
  if (end.message == kStopTexts.layers_out_of_range) {
    return file + ": INC is " + std::to_string(s.parameters.INC) + ", and a run takes " +
           std::to_string(kFewestLayers) + " to " + std::to_string(kMostLayers) + " layers";
  }
  return file + ": " + end.message;
}

}  // namespace

// The table has static storage, so the span stays valid for the whole program.
std::span<const FaultCause> FaultCauses() { return kCauses; }

const FaultCause* FindFaultCause(const RunEnd& end, const ModelState& state) {
  // The first match wins, so the order of kCauses is part of the result. A null quantity in a
  // cause accepts any fault of its phase, and a null condition holds for every state.
  for (const FaultCause& cause : kCauses) {
    if (cause.phase != end.phase) continue;
    if (cause.quantity != nullptr && !Forming(end, cause.quantity)) continue;
    if (cause.holds == nullptr || cause.holds(state)) return &cause;
  }
  // Finding nothing is a normal outcome: DescribeEnd then gives the message and the place without
  // a cause.
  return nullptr;
}

std::string DescribeEnd(const RunEnd& end, std::string_view file_name, const ModelState& state) {
  const std::string file(file_name);
  switch (end.outcome) {
    case Outcome::kNormalEnd:
      return {};
    case Outcome::kErrorStop:
      return ErrorStopDetail(end, file, state);
    case Outcome::kArithmeticFault: {
      const FaultCause* cause = FindFaultCause(end, state);
      // The state has to be the one the fault left behind, since both the conditions and the words
      // read their values from it.
      return end.message + Where(end) + (cause != nullptr ? ": " + cause->words(end, state) : "");
    }
    case Outcome::kRunFailure:
    case Outcome::kCancelled:
      // These messages stand alone, without the file name that an error stop puts in front.
      return end.message;
  }
  // Reached only for a value outside the enumerators above. Without a default label, a compiler
  // that checks enum switches can report a new outcome that has no case.
  return end.message;
}

const char* CannotOpenReason(int error) {
  // The text from strerror may be overwritten by a later call, so callers should copy it at once,
  // as ErrorStopDetail does by joining it into a string.
  return error == EINVAL ? "it is not a regular file (a FIFO or a device)" : std::strerror(error);
}

}  // namespace quilar
