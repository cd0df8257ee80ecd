#include "tools/check/step_loop_probe.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "model/rates.h"
#include "model/state_update.h"
#include "model/time_step.h"
#include "results/output_variables.h"
#include "results/result_table.h"
#include "textio/console.h"

namespace quilar::check {
namespace {

constexpr const char* kSteps[] = {
    "the state update",      "the totals",      "the rates",         "the print-time decision",
    "the print-time record", "the step choice", "the clock advance",
};
enum Step { kUpdate, kTotals, kRates, kDecision, kRecord, kChoice, kClock };

// What the child tells the parent; plain data in memory both can see.
struct Progress {
  int finished = 0;
  int capped = 0;
  int step = kUpdate;  // the part of the pass under way
  int fault = -1;      // FaultKind found by the flags, -1 for none
  int several = 0;
  std::int64_t passes = 0;  // passes begun
  std::int64_t print_times = 0;
  double time = 0.0;  // TIME at the start of the pass under way or next
  double smallest_step = std::numeric_limits<double>::infinity();
  double largest_step = 0.0;
  double latest_step = 0.0;
  std::int64_t pool_reports = 0;
  std::int64_t first_report_pass = 0;
  std::int32_t first_report_layer = 0;
  char first_report_pool[4] = {};
};

void Note(Progress& p, const char* pool, std::int32_t layer, std::int64_t pass) {
  if (p.pool_reports++ == 0) {
    p.first_report_pass = pass;
    p.first_report_layer = layer;
    std::snprintf(p.first_report_pool, sizeof p.first_report_pool, "%s", pool);
  }
}

// The pools the program's checks test, in their order; each below zero is one
// "ERROR  " line of the run.
void CountPoolsBelowZero(const ModelState& s, Progress& p) {
  for (std::int32_t l = 1; l <= s.INC; ++l) {
    if (s.XE[l] < 0.0) Note(p, "XE", l, s.ICOUNT);
    if (s.XL[l] < 0.0) Note(p, "XL", l, s.ICOUNT);
    if (s.XS[l] < 0.0) Note(p, "XS", l, s.ICOUNT);
    if (s.XO[l] < 0.0) Note(p, "XO", l, s.ICOUNT);
    if (s.XR[l + 1] < 0.0) Note(p, "XR", l, s.ICOUNT);
  }
}

// One quotient the print-time decision truncates to a 32-bit integer, formed
// out of line so that the division stays between the clearing and the reading
// of the flags.
[[gnu::noinline]] void FormQuotient(double time, double step, double interval, double& quotient) {
  quotient = (time - step) / interval;
}

// The print-time decision's two quotients, in its order: a flag raised by a
// division, or a quotient no 32-bit integer holds, is the fault it would meet
// (the model would report the second itself, but only after the flags of the
// first had been raised).
Watched WatchPrintTimeQuotients(const ModelState& s) {
  if (s.first_pass == 1) return {};
  for (const double step : {s.DELT, 0.0}) {  // (TIME - DELT) / PRDEL, then TIME / PRDEL
    double q = 0.0;
    const Watched watched = Watch([&] { FormQuotient(s.TIME, step, s.PRDEL, q); });
    if (watched.fault) return watched;
    if (!(q > -2147483649.0 && q < 2147483648.0)) return {FaultKind::kInvalidOperation, false};
  }
  return {};
}

bool Faulted(Progress& p, const Watched& watched) {
  if (!watched.fault) return false;
  p.fault = static_cast<int>(*watched.fault);
  p.several = watched.several ? 1 : 0;
  return true;
}

template <typename Operation>
bool Run(Progress& p, Step step, Operation&& operation) {
  p.step = step;
  return !Faulted(p, Watch(operation));
}

// One pass after another, as the run driver does them, without the console.
void Follow(ModelState& s, Progress& p) {
  ResultTable table;
  const std::int64_t max_passes = kMaxLayerPasses / std::max<std::int32_t>(s.INC, 1);
  do {
    s.ICOUNT += 1;
    p.passes = s.ICOUNT;
    if (!Run(p, kUpdate, [&] { UpdateState(s); })) return;
    if (!Run(p, kTotals, [&] { ComputeTotals(s); })) return;
    CountPoolsBelowZero(s, p);
    if (!Run(p, kRates, [&] { ComputeRates(s); })) return;
    p.step = kDecision;
    if (Faulted(p, WatchPrintTimeQuotients(s))) return;
    DecidePrintTime(s);
    if (s.output_due == 1) {
      // Only the latest print time is kept: every one after the first is
      // recorded again into row 2, so the table never grows.
      if (table.row > 2) table.row = 2;
      if (!Run(p, kRecord, [&] { RecordPrintTime(s, table); })) return;
      p.print_times += 1;
    }
    if (!Run(p, kChoice, [&] { ChooseTimeStep(s); })) return;
    p.smallest_step = std::min(p.smallest_step, s.DELT);
    p.largest_step = std::max(p.largest_step, s.DELT);
    p.latest_step = s.DELT;
    if (!Run(p, kClock, [&] { AdvanceClock(s); })) return;
    p.time = s.TIME;
    if (s.finish == 0 && p.passes >= max_passes) {
      p.capped = 1;
      return;
    }
  } while (s.finish == 0);
  p.finished = 1;
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    if (text.size() < 65536) text.append(buffer, static_cast<std::size_t>(n));
  }
}

void TakeProgress(const Progress& p, LoopForecast& f) {
  f.passes = p.passes;
  f.print_times = p.print_times;
  f.time = p.time;
  f.smallest_step = p.passes > 0 ? p.smallest_step : 0.0;
  f.largest_step = p.largest_step;
  f.latest_step = p.latest_step;
  f.pool_reports = p.pool_reports;
  f.first_report_pass = p.first_report_pass;
  f.first_report_layer = p.first_report_layer;
  f.first_report_pool = p.first_report_pool;
  f.where = kSteps[p.step];
}

}  // namespace

LoopForecast FollowStepLoop(const ModelState& start) {
  LoopForecast forecast;
  void* memory =
      mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  int report[2];
  if (memory == MAP_FAILED || pipe(report) != 0) {
    forecast.end = LoopForecast::End::kProbeFailure;
    forecast.report = std::strerror(errno);
    return forecast;
  }
  auto* progress = new (memory) Progress;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    dup2(report[1], STDERR_FILENO);
    SetConsoleDescriptor(open("/dev/null", O_WRONLY | O_CLOEXEC));
    ModelState s = start;
    Follow(s, *progress);
    _exit(0);
  }
  close(report[1]);
  const std::string text = child > 0 ? ReadAll(report[0]) : std::string();
  close(report[0]);
  int status = 0;
  const bool waited = child > 0 && waitpid(child, &status, 0) == child;
  TakeProgress(*progress, forecast);
  const Progress p = *progress;
  munmap(memory, sizeof(Progress));

  if (!waited || !WIFEXITED(status) ||
      (WEXITSTATUS(status) == 0 && !p.finished && !p.capped && p.fault < 0)) {
    forecast.end = LoopForecast::End::kProbeFailure;
    forecast.report = child < 0 ? std::strerror(errno) : "the child process ended abnormally";
    return forecast;
  }
  if (WEXITSTATUS(status) != 0) {
    // The model ended the child itself, with the program's report.
    forecast.report = text.substr(0, text.find('\n'));
    const bool arithmetic = forecast.report.find("floating-point error") != std::string::npos;
    forecast.end = arithmetic ? LoopForecast::End::kFault : LoopForecast::End::kRunFailure;
    return forecast;
  }
  if (p.fault >= 0) {
    forecast.end = LoopForecast::End::kFault;
    forecast.fault = {static_cast<FaultKind>(p.fault), p.several != 0};
    forecast.report =
        std::string("quilar: floating-point error: ") + FaultText(static_cast<FaultKind>(p.fault));
    return forecast;
  }
  forecast.end = p.finished ? LoopForecast::End::kFinished : LoopForecast::End::kCapped;
  return forecast;
}

}  // namespace quilar::check
