/*
 * Turns a finished Study into its readable report, a one-line summary and a CSV table; nothing is
 * computed anew beyond formatting and small choices of wording. StudyReport first deals with a
 * study that ended early or was cancelled, since the sections after that index the grids and times
 * without checking that there are some. Each section appends to one string, and the summary closes
 * the report. The grid list holds indexes into the runs, from the coarsest grid to the finest, and
 * the estimates' lists run in step with it.
 */
#include "quilar/accuracy/study_text.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "quilar/tables.h"

namespace quilar::accuracy {
namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // A longer result is cut to 511 characters, so a long text with several inserted values has to
  // stay below that or be joined from pieces.
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

std::string Number(double value) { return Format("%.4g", value); }

// Seven significant digits, about what a single precision value carries.
std::string Uptake(double value) { return Format("%.6e", value); }

// The limits choose the unit: 100 s prints as "2 min", and 7200 s is the first to print in hours,
// as "2.0 h".
std::string Seconds(double seconds) {
  if (seconds < 0.01) return "< 0.01 s";
  if (seconds < 100.0) return Format("%.2g s", seconds);
  if (seconds < 7200.0) return Format("%.0f min", seconds / 60.0);
  return Format("%.1f h", seconds / 3600.0);
}

// A time of the run, in hours up to two days, else in days.
std::string TimeText(double seconds, double final_time) {
  // The unit follows the final time, not the time printed, so all columns of a table share it:
  // with a final time of 10 days, 6 hours prints as "0.25 d".
  if (final_time <= 2.0 * 86400.0) return Format("%g h", seconds / 3600.0);
  return Format("%g d", seconds / 86400.0);
}

std::string OrderText(double order) {
  if (std::isnan(order)) return "none";
  // Plus infinity comes from finer grids whose difference has vanished, so it has its own words;
  // minus infinity is no usable order.
  if (std::isinf(order)) return order > 0 ? "beyond any (the finer grids agree)" : "none";
  return Format("%.2f", order);
}

std::string Layers(std::int64_t n) { return std::to_string(n) + (n == 1 ? " layer" : " layers"); }

// The outcome gives the opening words and the run's own message the rest. A normal end adds no
// opening, and the detail is left out where it would only repeat the message.
std::string EndText(const StudyRun& run) {
  std::string text;
  switch (run.outcome) {
    case Outcome::kErrorStop:
      text = "stops: ";
      break;
    case Outcome::kArithmeticFault:
    case Outcome::kRunFailure:
      text = "fails: ";
      break;
    case Outcome::kCancelled:
      text = "cancelled: ";
      break;
    case Outcome::kNormalEnd:
      break;
  }
  text += run.message;
  if (!run.detail.empty() && run.detail != run.message) text += " (" + run.detail + ")";
  return text;
}

void GridTable(const Study& s, std::string& out) {
  // Needs at least one time; the last one is the end of the run and sets the unit of the column
  // heads.
  const double end = s.times.back().time;
  out += "Grids (TOTRT in umol at the times the print times stand for)\n";
  // The widths here match the formats of the rows below, so a change to one needs the same change
  // to the other.
  std::string head = "    INC  THILAY cm  THILAY/R     passes   wall time";
  for (const TimeEstimate& t : s.times) head += Format(" %13s", TimeText(t.time, end).c_str());
  out += head + "\n";
  // Counts only the grids that ended, because each time's uptake list has one entry per such grid;
  // the run's own index would be wrong once another kind of run or an unfinished grid comes
  // between.
  std::size_t shown = 0;
  bool gone = false;  // a grid before did not end normally: the rest were not run for it
  for (const StudyRun& run : s.runs) {
    if (run.role != RunRole::kGrid || run.state == RunState::kNotNeeded || gone) continue;
    // Set before the row is written, so the first grid that did not end still gets its row with
    // the reason, and the grids after it are skipped.
    gone = !run.Ended();
    std::string line = Format("  %5d", run.layers);
    if (run.Ended()) {
      const RunSeries& r = run.series;
      line += Format("  %9.3e  %8.3g  %9lld  %10s", r.thickness, r.thickness / r.root_radius,
                     static_cast<long long>(r.passes), Seconds(run.seconds).c_str());
      for (const TimeEstimate& t : s.times)
        line += Format(" %13s", Uptake(t.uptake[shown]).c_str());
      ++shown;
    } else if (run.state == RunState::kNotRun) {
      line += "  not run: " + run.not_run;
    } else {
      line += "  the run " + EndText(run);
    }
    out += line + "\n";
  }
  out +=
      "  (a print time comes at the first pass at or after its time; the uptake of the\n"
      "  rest of that step is taken off, so that grids with other steps compare alike)\n";
}

void ConvergenceLines(const Study& s, std::string& out) {
  const ConvergenceEstimate& e = s.estimate;
  const double end = s.times.back().time;
  // The first grid is the file's own layer count, which the error lines below refer to.
  const StudyRun& given = s.runs[s.grids.front()];
  out += "\nConvergence of TOTRT at " + TimeText(end, end) + "\n";
  const std::vector<double>& u = s.times.back().uptake;
  // Agreeing grids have no differences to form an order or an extrapolation from, so the section
  // ends here.
  if (e.kind == Convergence::kAgreed) {
    out += "  every grid gives " + Uptake(u.back()) +
           " umol within the single precision of the table: nothing is left to extrapolate\n";
    return;
  }
  // This return also guards the code below, which takes the last two grids.
  if (e.kind == Convergence::kTooFewGrids) {
    out += "  only the grid as given ran: no estimate\n";
    return;
  }
  if (s.grids.size() >= 3) {
    // Each order needs three neighbouring grids, so entry i belongs to grids i, i + 1 and i + 2,
    // and there are two fewer orders than grids.
    for (std::size_t i = 0; i < e.orders.size(); ++i) {
      out += Format("  observed order %s from %d, %d and %d layers\n",
                    OrderText(e.orders[i]).c_str(), s.runs[s.grids[i]].layers,
                    s.runs[s.grids[i + 1]].layers, s.runs[s.grids[i + 2]].layers);
    }
    out += "  (the scheme's order is 1: the uptake is taken half a layer from the root surface)\n";
    // Walks back from the finest order while the orders stay within the first-order band, so that
    // a coarse order that falls in the band by chance, with one outside it after, does not count.
    // With grids 10, 20, 40, 80 and 160 and orders 0.6, 0.9 and 1.0, of which only 0.6 is outside,
    // it stops at 1 and the text names 20 layers.
    std::size_t from = e.orders.size();
    while (from > 0 && e.orders[from - 1] >= kFirstOrderLow &&
           e.orders[from - 1] <= kFirstOrderHigh) {
      --from;
    }
    // At 0 every order is in the band, and at the full size not even the finest is; neither has a
    // changeover to report.
    if (from > 0 && from < e.orders.size()) {
      out += "  first order is seen from " + Layers(s.runs[s.grids[from]].layers) +
             " on; coarser grids are not yet where the error falls as THILAY\n";
    }
  } else {
    out += "  two grids only: the order is not seen, first order is assumed\n";
  }
  const StudyRun& fine = s.runs[s.grids.back()];
  const StudyRun& middle = s.runs[s.grids[s.grids.size() - 2]];
  out += Format("  extrapolated (Richardson, %d and %d layers): %s umol at first order",
                middle.layers, fine.layers, Uptake(e.extrapolated_first).c_str());
  // An infinite or undefined order gives no second figure, so only the first-order value is
  // printed.
  if (!std::isnan(e.extrapolated_observed) && std::isfinite(e.observed_order)) {
    out += ", " + Uptake(e.extrapolated_observed) + " umol at the observed order";
  }
  out += "\n";
  // With a single pair the list would only repeat the extrapolated value just given.
  if (e.first_order_extrapolations.size() >= 2) {
    out += "  first-order extrapolation of each pair:";
    for (std::size_t i = 0; i < e.first_order_extrapolations.size(); ++i) {
      out += Format(" %s (%d, %d)", Uptake(e.first_order_extrapolations[i]).c_str(),
                    s.runs[s.grids[i]].layers, s.runs[s.grids[i + 1]].layers);
    }
    out += "\n";
  }
  // Three endings: an error with its sign, a lower bound where the grids move one way but too
  // slowly or ever faster, or nothing. A positive error means the given run's uptake is above the
  // extrapolated one.
  if (HasEstimate(e)) {
    out +=
        "  estimated error of the run as given (" + Layers(given.layers) +
        "): " + PercentText(e.error) + " (" + (e.error > 0 ? "over-predicts" : "under-predicts") +
        ", estimated with order " + Format("%.2g", e.order_used) +
        (e.kind == Convergence::kFirstOrder ? ")" : ", the smaller of the observed and 1)") + "\n";
  } else if (!std::isnan(e.at_least)) {
    // For uptakes 1.0, 0.99 and 0.97 the differences grow, and the bound is 0.03 / 0.97, printed
    // as 3.1 %.
    out += "  no estimate: the error of the run as given is at least " +
           PercentSizeText(e.at_least) + ", its change up to " + Layers(fine.layers) +
           ", and likely more\n";
  } else {
    out += "  no estimate: the grids do not converge one way\n";
  }
  if (s.times.size() > 1) {
    out += "  at the earlier times:";
    // Stops before the last time, which the lines above have covered; the semicolon goes between
    // entries and not after the last.
    for (std::size_t i = 0; i + 1 < s.times.size(); ++i) {
      const ConvergenceEstimate& t = s.times[i].estimate;
      out += Format(" %s order %s", TimeText(s.times[i].time, end).c_str(),
                    OrderText(t.observed_order).c_str()) +
             (HasEstimate(t) ? ", error " + PercentText(t.error) : ", no estimate") +
             (i + 2 < s.times.size() ? ";" : "");
    }
    out += "\n";
  }
}

// The meaning of the note's a, b and n depends on its kind, so each case must read them as the
// code that raised the doubt filled them in.
std::string DoubtText(const Study& s, const DoubtNote& d) {
  switch (d.kind) {
    case Doubt::kUptakeStopped:
      return Format(
          "the uptake has %s by the end (its rate is %s of its mean): the soil near the "
          "root is spent down to CMIN, and the final TOTRT depends little on the grid; "
          "the earlier times tell more",
          d.a == 0.0 ? "stopped" : "nearly stopped", PercentSizeText(d.a).c_str());
    case Doubt::kThickAgainstRoot:
      return Format(
          "the layers are thick against the root radius (THILAY/R %.3g to %.3g on the "
          "grids compared): the error falls as THILAY only once the innermost layer is "
          "well below R, about R/4 at %lld layers",
          d.a, d.b, static_cast<long long>(d.n));
    case Doubt::kZoneUnresolved:
      return Format(
          "the concentration changed only within %.3g cm of the root, %.2g layers of the "
          "coarsest grid compared: the profile is not yet resolved",
          d.b, d.a);
    case Doubt::kMassFlow:
      return Format(
          "mass flow carries much near the root (R x UP / DE = %.2g): what gathers or "
          "is spent next to the root is resolved more slowly",
          d.a);
    case Doubt::kStepMatters:
      return "the halved time step changes TOTRT by " + PercentSizeText(d.a) + ", against " +
             PercentSizeText(d.b) +
             " for the finest doubling: the step's error mixes with the grid's";
    case Doubt::kNearPrecision:
      return "the finest doubling changes TOTRT by only " + PercentSizeText(d.a) +
             ", near the single precision of the table";
    case Doubt::kGridEnded: {
      // Here n is a layer count, which finds the grid's run again; without such a run the sentence
      // ends with no reason.
      const StudyRun* run = FindRun(s, RunRole::kGrid, static_cast<std::int32_t>(d.n));
      return "the grid of " + Layers(d.n) + " ended early: the run " +
             (run != nullptr ? EndText(*run) : std::string());
    }
    case Doubt::kGridNotRun: {
      const StudyRun* run = FindRun(s, RunRole::kGrid, static_cast<std::int32_t>(d.n));
      return "the grid of " + Layers(d.n) +
             " was not run: " + (run != nullptr ? run->not_run : std::string());
    }
  }
  return "";
}

void Doubts(const Study& s, std::string& out) {
  const ConvergenceEstimate& e = s.estimate;
  // Everything but first order and full agreement calls for a warning. A study that is neither far
  // nor in doubt writes nothing, and one that has only doubts lists them without the warning line.
  const bool far = e.kind != Convergence::kFirstOrder && e.kind != Convergence::kAgreed;
  if (!far && s.doubts.empty()) return;
  if (far) {
    switch (e.kind) {
      case Convergence::kOrderUnchecked:
        out +=
            "  WARNING: with two grids the order is not seen; the estimate assumes first order.\n";
        break;
      case Convergence::kTooFewGrids:
        out += "  WARNING: one grid gives no estimate:\n";
        break;
      default:
        // Written without a line end: the lines after the switch finish it, either with a line
        // break or with words that lead into the list of doubts.
        out += "  WARNING: the observed order is far from 1, so the estimate is " +
               std::string(HasEstimate(e) ? "rough" : "not made") + ".";
        break;
    }
    if (e.kind != Convergence::kTooFewGrids && e.kind != Convergence::kOrderUnchecked) {
      out += s.doubts.empty() ? "\n" : " Why it may be:\n";
    }
  }
  for (const DoubtNote& d : s.doubts) out += "    - " + DoubtText(s, d) + "\n";
  // Counts the grids that were planned, run or not; one that did not end means that asking for
  // more grids would not help.
  std::size_t asked = 0;
  bool all_ended = true;
  for (const StudyRun& run : s.runs) {
    if (run.role != RunRole::kGrid) continue;
    ++asked;
    all_ended = all_ended && run.Ended();
  }
  // The hint is only for a grid count chosen by the user and still below the limit. It proposes
  // two more grids, capped at the limit: after 3 it suggests 5 if the limit allows. Twice the
  // layers cost up to four times the passes, each twice as long, hence the eight.
  if (far && e.kind != Convergence::kTooFewGrids && !s.automatic_grids && all_ended &&
      asked < static_cast<std::size_t>(kMostGrids)) {
    out +=
        "  More grids show where first order sets in: leave out --grids (grids are then\n"
        "  added until it shows), or --grids " +
        std::to_string(std::min<std::size_t>(asked + 2, kMostGrids)) +
        "; each doubling costs up to eight times the one before.\n";
  }
}

void Advice(const Study& s, std::string& out) {
  const LayerAdvice& a = s.layers;
  // Without a usable estimate there is no layer count to advise, and the whole section is left
  // out.
  if (!a.known) return;
  out += "\nLayers for a tolerance of " + PercentSizeText(s.tolerance) + "\n";
  // The count is still shown so that the reader sees how far out of reach the tolerance is, but no
  // passes or time are given for a run the program would not take.
  if (a.beyond_range) {
    out += "  about " + Layers(a.layers) + ", more than the " + std::to_string(kMostLayers) +
           " the program takes\n";
  } else {
    out += "  " + Layers(a.layers) + " by the estimate, expected " +
           Format("%.3g", std::round(a.passes)) + " passes and " + Seconds(a.seconds) + "\n";
  }
  // One pass costs in proportion to the layers, so the exponent for the time is that of the passes
  // plus 1: passes growing as INC^2 give a time growing as INC^3.
  out += Format(
      "  the cost of a run is its passes times its layers; its passes grow up to with the\n"
      "  square of the layer count where diffusion holds the step, so its cost up to with\n"
      "  the cube; measured here up to %d layers: passes grow as INC^%.2g, the time as INC^%.2g\n",
      a.measured_from, a.pass_growth, 1.0 + a.pass_growth);
  const VolumeAdvice& v = s.volume;
  if (v.known) {
    // The finest grid supplies the radii, and their difference is how far the soil reaches beyond
    // the root surface, for comparison with the zone that changed.
    const RunSeries& f = s.runs[s.grids.back()].series;
    out += Format(
        "  a smaller V is cheaper: the concentration changed only within %.3g cm of the "
        "root,\n  but the soil reaches %.3g cm beyond it; V %s (outer radius %.3g cm) holds "
        "that zone twice\n  over and reaches the tolerance with about %s and %s, if the "
        "zone stays\n  inside it for the whole run (the same soil, a smaller cylinder)\n",
        v.zone, f.outer_radius - f.root_radius, Number(v.volume).c_str(), v.outer_radius,
        Layers(v.layers).c_str(), Seconds(v.seconds).c_str());
  }
}

void StepChecks(const Study& s, std::string& out) {
  // These checks halve a step setting on the unrefined grid, so the first run is the one their
  // passes are compared with.
  const StudyRun& given = s.runs.front();
  out += "\nTime step (on the grid as given, " + Layers(given.layers) + ")\n";
  for (const RunRole role : {RunRole::kHalfFtd, RunRole::kHalfDelta}) {
    const StudyRun* run = FindRun(s, role);
    // A check that the study did not plan has no run and leaves no line.
    if (run == nullptr) continue;
    const bool ftd = role == RunRole::kHalfFtd;
    const char* key = ftd ? "FTD" : "DELTA";
    const double from = ftd ? s.file.ftd : s.file.delta;
    std::string line = Format("  %-5s  %.7g", key, from);
    // Such a run has no edited file or result to show, only the reason it was left out, so this
    // comes before the halved value is read.
    if (run->state == RunState::kNotRun || run->state == RunState::kNotNeeded) {
      out += line + ": " + run->not_run + "\n";
      continue;
    }
    line += " -> " + run->file.text;
    // Where the halved value did not fit its field, the run used the nearest value that does; the
    // text shown is what was written, and the note gives the exact half.
    if (!run->file.exact) {
      line += Format(
          " (half is %.17g, which seven columns cannot hold;\n         the nearest value that "
          "fits)",
          run->file.wanted);
    }
    // The change in TOTRT means something only for a run that ended, so other runs leave with
    // their message here.
    if (!run->Ended()) {
      out += line + ": the run " + EndText(*run) + "\n";
      continue;
    }
    const double change = ftd ? s.ftd_change : s.delta_change;
    out += line + ": TOTRT changes by " + PercentText(change) +
           Format(" (passes %lld -> %lld)", static_cast<long long>(given.series.passes),
                  static_cast<long long>(run->series.passes)) +
           "\n";
  }
}

}  // namespace

std::string RoleText(RunRole role) {
  switch (role) {
    case RunRole::kGrid:
      return "grid";
    case RunRole::kHalfFtd:
      return "FTD/2";
    case RunRole::kHalfDelta:
      return "DELTA/2";
  }
  return "";
}

std::string ConvergenceName(Convergence kind) {
  switch (kind) {
    case Convergence::kAgreed:
      return "agreed";
    case Convergence::kFirstOrder:
      return "first order";
    case Convergence::kOtherOrder:
      return "other order";
    case Convergence::kSlow:
      return "slow";
    case Convergence::kDiverging:
      return "diverging";
    case Convergence::kOscillating:
      return "oscillating";
    case Convergence::kOrderUnchecked:
      return "order unchecked";
    case Convergence::kTooFewGrids:
      return "too few grids";
  }
  return "";
}

// A relative value in percent with two significant digits, with its sign or
// without.
std::string Percent(double relative, bool with_sign) {
  // The order of the tests matters: a NaN would fail every comparison below, and zero returns
  // before it could be given a plus sign.
  if (std::isnan(relative)) return "unknown";
  const double p = relative * 100.0;
  const double m = std::fabs(p);
  const char* sign = !with_sign ? "" : p < 0 ? "-" : "+";
  if (m == 0.0) return "0 %";
  if (std::isinf(m)) return std::string(sign) + "inf %";
  // From 10 % on whole numbers are printed, as two significant digits would turn 123 % into
  // "1.2e+02 %".
  if (m >= 10.0) return Format("%s%.0f %%", sign, m);
  // 0.0042 gives "+0.42 %"; below a thousandth of a percent the exponent form takes over, so -3e-6
  // gives "-3.0e-04 %".
  if (m >= 1e-3) return Format("%s%.2g %%", sign, m);
  return Format("%s%.1e %%", sign, m);
}

std::string PercentText(double relative) { return Percent(relative, true); }

std::string PercentSizeText(double relative) { return Percent(relative, false); }

std::string StudyReport(const Study& s) {
  std::string out =
      "quilar-accuracy: " + s.name +
      "\nTOTRT with INC as given and doubled, every other parameter as in the file\n\n";
  const StudyRun& given = s.runs.front();
  // Both early returns come before the sections, which need a grid that ended and at least one
  // time. The first run's end is tested first, here and in the summary, so the two agree when both
  // flags are set.
  if (s.user_run_ended_early) {
    out += "The run as given (" + Layers(given.layers) + ") " + EndText(given) + "\n";
    out += "No grid was refined: exit status " + std::to_string(s.exit_status) + "\n";
    return out;
  }
  if (s.cancelled) {
    out += "Cancelled before the study was complete: exit status " + std::to_string(s.exit_status) +
           "\n";
    return out;
  }
  GridTable(s, out);
  ConvergenceLines(s, out);
  Doubts(s, out);
  Advice(s, out);
  StepChecks(s, out);
  out += "\n" + StudySummary(s) + ": exit status " + std::to_string(s.exit_status) + "\n";
  return out;
}

// Puts together what was seen of the order, the error or its lower bound, a step effect if it
// matters, and the verdict on the tolerance.
std::string StudySummary(const Study& s) {
  const std::string tolerance = PercentSizeText(s.tolerance);
  if (s.user_run_ended_early) return "the run as given " + EndText(s.runs.front());
  if (s.cancelled) return "cancelled";
  const ConvergenceEstimate& e = s.estimate;
  const std::int32_t layers = s.runs.front().layers;
  std::string seen;
  switch (e.kind) {
    case Convergence::kAgreed:
      seen = "the grids agree";
      break;
    case Convergence::kFirstOrder: {
      seen = "first order seen";
      // The same walk as in ConvergenceLines; the two must stay alike, or the summary would name
      // another layer count than the report.
      std::size_t from = e.orders.size();
      while (from > 0 && e.orders[from - 1] >= kFirstOrderLow &&
             e.orders[from - 1] <= kFirstOrderHigh) {
        --from;
      }
      if (from > 0 && from < e.orders.size()) {
        seen += " from " + std::to_string(s.runs[s.grids[from]].layers) + " layers";
      }
      break;
    }
    case Convergence::kOrderUnchecked:
      seen = "first order assumed";
      break;
    case Convergence::kTooFewGrids:
      seen = "one grid only";
      break;
    // Takes in the other, slow, diverging and oscillating kinds; the order may then read "none".
    default:
      seen = "order " + OrderText(e.observed_order) + ", far from 1";
      break;
  }
  std::string text;
  if (HasEstimate(e)) {
    text = "estimated error " + PercentText(e.error) + " on " + Layers(layers) + " (" + seen + ")";
  } else if (!std::isnan(e.at_least)) {
    text = "no estimate on " + Layers(layers) + " (" + seen + "); the error is at least " +
           PercentSizeText(e.at_least);
  } else {
    text = "no estimate on " + Layers(layers) + " (" + seen + ")";
  }
  // The larger of the two changes by size. A NaN, for a check without a result, counts as 0, as it
  // would otherwise upset the comparison in max.
  const double step = std::max(std::isnan(s.ftd_change) ? 0.0 : std::fabs(s.ftd_change),
                               std::isnan(s.delta_change) ? 0.0 : std::fabs(s.delta_change));
  // A step effect within the tolerance is left to the report.
  if (step > s.tolerance)
    text += ", the halved time step changes TOTRT by " + PercentSizeText(step);
  // The verdict was reached by the study and is only worded here, so it need not follow from the
  // error printed before it.
  return text + (s.within_tolerance ? ", within " : ", not within ") + tolerance;
}

// One row for each uptake point, with the run's own columns repeated, so a run that ended with
// three times takes three rows.
std::string StudyCsv(const Study& s) {
  std::string out = "run,role,INC,FTD,DELTA,outcome,passes,seconds,time_s,TOTRT\n";
  int number = 0;
  for (const StudyRun& run : s.runs) {
    // Counted before the skip, so the number stays the run's place in the study and gaps show the
    // runs left out.
    ++number;
    if (run.state == RunState::kNotRun || run.state == RunState::kNotNeeded) continue;
    // Seventeen significant digits let the doubles be read back exactly. The text ends with a
    // comma, ready for the last four columns.
    const std::string head =
        Format("%d,%s,%d,%.17g,%.17g,%s,", number, RoleText(run.role).c_str(), run.layers, run.ftd,
               run.delta, std::string(OutcomeName(run.outcome)).c_str());
    if (!run.Ended()) {
      // Three commas after the one in head leave passes, seconds, time_s and TOTRT empty, which
      // keeps the row at ten columns.
      out += head + ",,,\n";
      continue;
    }
    for (const UptakePoint& p : run.series.uptake) {
      out += head + Format("%lld,%.4g,%.17g,%.9g\n", static_cast<long long>(run.series.passes),
                           run.seconds, p.time, p.uptake);
    }
  }
  return out;
}

}  // namespace quilar::accuracy
