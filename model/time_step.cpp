#include "model/time_step.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "model/arithmetic_fault.h"
#include "textio/free_form.h"

namespace quilar {
namespace {

constexpr double kSecondsToHours = 1.0 / 3600.0;  // the double nearest to 1/3600
constexpr double kHoursToDays = 1.0 / 24.0;       // the double nearest to 1/24

// Truncation toward zero into a signed 32-bit integer; a quotient outside that
// range has no such value and is an invalid operation.
std::int32_t TruncateToInt32(double q) {
  if (!(q > -2147483649.0 && q < 2147483648.0)) ArithmeticFault(FaultKind::kInvalidOperation);
  return static_cast<std::int32_t>(q);
}

}  // namespace

void DecidePrintTime(ModelState& s) {
  if (s.first_pass == 1) {
    s.output_due = 1;
    s.first_pass = 0;
    return;
  }
  const std::int32_t m1 = TruncateToInt32((s.TIME - s.DELT) / s.PRDEL);
  const std::int32_t m2 = TruncateToInt32(s.TIME / s.PRDEL);
  s.output_due = (m1 < m2 || s.TIME > s.FINSEC) ? 1 : 0;
}

void AdvanceClock(ModelState& s) {
  if (!(s.TIME < s.FINSEC)) s.finish = 1;
  const double before = s.TIME;
  s.TIME = s.DELT + s.TIME;
  s.TIMEH = s.TIME * kSecondsToHours;
  s.TIMED = s.TIMEH * kHoursToDays;
  if (s.finish == 0 && !(s.TIME > before)) {
    std::string message = "the clock does not advance (time step ";
    AppendDoubleText(message, s.DELT);
    message += " s at TIME = ";
    AppendDoubleText(message, before);
    message += " s); DELTA must be positive";
    RunFailure(message.c_str());
  }
}

}  // namespace quilar
