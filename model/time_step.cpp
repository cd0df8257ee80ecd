#include "model/time_step.h"

#include <cfenv>
#include <cstdint>

#include "textio/free_form.h"

namespace quilar {
namespace {

constexpr double kSecondsToHours = 1.0 / 3600.0;  // the double nearest to 1/3600
constexpr double kHoursToDays = 1.0 / 24.0;       // the double nearest to 1/24

// Truncation toward zero into a signed 32-bit integer; a quotient outside that
// range has no such value and is an invalid operation, raised for the fast
// arithmetic as the conversion instruction would raise it.
template <typename Real>
std::int32_t TruncateToInt32(Real quotient) {
  const double q = Value(quotient);
  if (!(q > -2147483649.0 && q < 2147483648.0)) {
    if constexpr (std::is_same_v<Real, Checked>) {
      ThrowArithmeticFault(FaultKind::kInvalidOperation);
    } else {
      std::feraiseexcept(FE_INVALID);
      return 0;
    }
  }
  return static_cast<std::int32_t>(q);
}

template <typename Real>
void Decide(ModelState& s) {
  if (s.first_pass == 1) {
    s.output_due = 1;
    s.first_pass = 0;
    return;
  }
  const Real time = s.TIME;
  const std::int32_t m1 = TruncateToInt32((time - Real(s.DELT)) / Real(s.PRDEL));
  const std::int32_t m2 = TruncateToInt32(time / Real(s.PRDEL));
  s.output_due = (m1 < m2 || time > Real(s.FINSEC)) ? 1 : 0;
}

template <typename Real>
void Advance(ModelState& s) {
  if (!(Real(s.TIME) < Real(s.FINSEC))) s.finish = 1;
  const double before = s.TIME;
  const Real time = Real(s.DELT) + Real(s.TIME);
  const Real hours = time * kSecondsToHours;
  s.TIME = Value(time);
  s.TIMEH = Value(hours);
  s.TIMED = Value(hours * kHoursToDays);
  if (s.finish == 0 && !(s.TIME > before)) {
    std::string message = "the clock does not advance (time step ";
    AppendDoubleText(message, s.DELT);
    message += " s at TIME = ";
    AppendDoubleText(message, before);
    message += " s); DELTA must be positive";
    throw RunFailure{std::move(message)};
  }
}

}  // namespace

void DecidePrintTime(ModelState& s) { Decide<Checked>(s); }
void DecidePrintTimeFast(ModelState& s) { Decide<double>(s); }

void AdvanceClock(ModelState& s) { Advance<Checked>(s); }
void AdvanceClockFast(ModelState& s) { Advance<double>(s); }

}  // namespace quilar
