// The one line that says what ended a run early, in the user's terms: which
// file, line and key for an error stop, where in the run and the likely cause
// for a fault.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "api/run_detail.h"
#include "textio/input_fields.h"
#include "textio/record_text.h"

namespace quilar {
namespace {

// Where a fault happened: the part of the run, the pass, the quantity.
std::string Where(const RunEnd& end) {
  std::string where = " in ";
  where.append(PhaseText(end.phase));
  if (end.pass > 0) where.append(" of pass ").append(std::to_string(end.pass));
  if (end.quantity != nullptr) {
    where.append(" (").append(end.quantity);
    if (end.index >= 0) where.append(" ").append(std::to_string(end.index));
    where.append(")");
  }
  return where;
}

bool Is(const char* quantity, const char* name) {
  return quantity != nullptr && std::strcmp(quantity, name) == 0;
}

// The common causes of a fault, told from the part of the run and the
// parameters; nothing where none is known.
std::string Cause(const RunEnd& end, const ModelState& s) {
  const char* q = end.quantity;
  switch (end.phase) {
    case Phase::kDerivation:
      if (s.B == 0.0) {
        return "B is 0, and with SWF 1 DE = (T / B) x FL x DL needs a buffer power "
               "(SWE 2: a B record; SWE 0: BD, Kd and T)";
      }
      break;
    case Phase::kGrid:
      if (s.LI == 0.0) return "LI is 0: a root of no length";
      if (Is(q, "RSOIL") && s.V / s.LI < 0.0) return "V and LI differ in sign";
      break;
    case Phase::kInitialState:
      if (Is(q, "ALPHA") && s.KM + s.CLI == 0.0) return "KM + CLI is 0 (CLI 0 with KM 0)";
      if (Is(q, "GAMMA") && s.DE == 0.0) return "DE is 0";
      if (Is(q, "GAMMA") && s.B == 0.0) return "B is 0 while SWE is 0 or 2";
      if (Is(q, "XLC and XSC of layer") && s.UP == 0.0) {
        return "UP is 0, and the steady-state start profile (SWD 1) divides by UP";
      }
      if (Is(q, "XLC and XSC of layer") && s.R == 0.0) return "R is 0: a root of no radius";
      if (Is(q, "XO of layer") && s.V - s.VOLR == 0.0) {
        return "V equals the root's volume VOLR: no soil to share the release pool";
      }
      break;
    case Phase::kTimeControl:
      return "PRDELH x 3600 or FINTIM x 86400 is beyond the largest double";
    case Phase::kUpdate:
      if (s.T == 1.0) return "T is 1: the layers have no solid phase (VOLSOL is 0)";
      if (s.T == 0.0) return "T is 0: the layers hold no liquid (VOLLIQ is 0)";
      break;
    case Phase::kRates:
      if (Is(q, "SXR of layer") && s.SWD != 0 && s.SWD != 1 && s.SWD != 2) {
        return "SWD is " + std::to_string(s.SWD) + ", which starts every layer empty";
      }
      if (Is(q, "SXR of layer") && s.CLI == 0.0) {
        return "CLI is 0: a layer that holds no solute has no exchange between its phases";
      }
      if (Is(q, "SXR of layer")) return "the layer has run empty (XL + XS is 0)";
      break;
    case Phase::kPrintTimeDecision:
      if (s.PRDEL == 0.0) return "PRDELH is 0 (or missing): a print interval of 0";
      break;
    case Phase::kPrintTimeRecord:
      return std::string(q != nullptr ? q : "a recorded value") +
             " is beyond single precision (about 3.4E38), the precision of the result table";
    default:
      break;
  }
  return {};
}

std::string ErrorStopDetail(const RunEnd& end, const std::string& file, const ModelState& s) {
  if (end.message == kCannotOpenText) {
    std::error_code ignored;
    const std::string path = std::filesystem::absolute(file, ignored).string();
    return "cannot open " + (path.empty() ? file : path) + ": " +
           CannotOpenReason(end.error != 0 ? end.error : ENOENT);
  }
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
  if (end.message == kLayersOutOfRangeText) {
    return file + ": INC is " + std::to_string(s.INC) + ", and a run takes " +
           std::to_string(kMinLayers) + " to " + std::to_string(kMaxLayers) + " layers";
  }
  return file + ": " + end.message;
}

}  // namespace

std::string DescribeEnd(const RunEnd& end, std::string_view file_name, const ModelState& state) {
  const std::string file(file_name);
  switch (end.outcome) {
    case Outcome::kNormalEnd:
      return {};
    case Outcome::kErrorStop:
      return ErrorStopDetail(end, file, state);
    case Outcome::kArithmeticFault: {
      const std::string cause = Cause(end, state);
      return end.message + Where(end) + (cause.empty() ? "" : ": " + cause);
    }
    case Outcome::kRunFailure:
    case Outcome::kCancelled:
      return end.message;
  }
  return end.message;
}

const char* CannotOpenReason(int error) {
  return error == EINVAL ? "it is not a regular file (a FIFO or a device)" : std::strerror(error);
}

}  // namespace quilar
