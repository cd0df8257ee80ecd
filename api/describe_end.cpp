// The one line that says what ended a run early, in the user's terms: which
// file, line and key for an error stop, where in the run for a fault.
#include <cstring>
#include <string>

#include "api/run_detail.h"
#include "textio/input_fields.h"

namespace quilar {
namespace {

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

}  // namespace

std::string DescribeEnd(const RunEnd& end, std::string_view file_name) {
  const std::string file(file_name);
  switch (end.outcome) {
    case Outcome::kNormalEnd:
      return {};
    case Outcome::kErrorStop:
      if (end.message == kCannotOpenText) {
        return "cannot open " + file + ": " + std::strerror(end.error != 0 ? end.error : ENOENT);
      }
      if (end.parameter != nullptr) {
        return file + " line " + std::to_string(end.line) + ": " + end.parameter->key +
               ": the value cannot be read (quilar-check explains every record)";
      }
      return file + ": " + end.message;
    case Outcome::kArithmeticFault:
      return end.message + Where(end);
    case Outcome::kRunFailure:
    case Outcome::kCancelled:
      return end.message;
  }
  return end.message;
}

}  // namespace quilar
