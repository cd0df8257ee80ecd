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
void Decide(Clock& clock) {
  if (clock.first_pass == 1) {
    clock.output_due = 1;
    clock.first_pass = 0;
    return;
  }
  const Real time = clock.TIME;
  const std::int32_t m1 = TruncateToInt32((time - Real(clock.DELT)) / Real(clock.PRDEL));
  const std::int32_t m2 = TruncateToInt32(time / Real(clock.PRDEL));
  clock.output_due = (m1 < m2 || time > Real(clock.FINSEC)) ? 1 : 0;
}

template <typename Real>
void Advance(Clock& clock) {
  if (!(Real(clock.TIME) < Real(clock.FINSEC))) clock.finish = 1;
  const double before = clock.TIME;
  const Real time = Real(clock.DELT) + Real(clock.TIME);
  const Real hours = time * kSecondsToHours;
  clock.TIME = Value(time);
  clock.TIMEH = Value(hours);
  clock.TIMED = Value(hours * kHoursToDays);
  if (clock.finish == 0 && !(clock.TIME > before)) {
    std::string message = "the clock does not advance (time step ";
    AppendDoubleText(message, clock.DELT);
    message += " s at TIME = ";
    AppendDoubleText(message, before);
    message += " s); DELTA must be positive";
    throw RunFailure{std::move(message)};
  }
}

}  // namespace

void DecidePrintTime(Clock& clock) { Decide<Checked>(clock); }
void DecidePrintTimeFast(Clock& clock) { Decide<double>(clock); }

void AdvanceClock(Clock& clock) { Advance<Checked>(clock); }
void AdvanceClockFast(Clock& clock) { Advance<double>(clock); }

}  // namespace quilar
