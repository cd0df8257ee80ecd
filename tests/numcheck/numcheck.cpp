// quilar-numcheck: the program's number texts against texts built from their
// rules on the exact decimal expansion of the value.
//
//   quilar-numcheck floats [THREADS]          E15.7 of all 2^32 float patterns
//   quilar-numcheck doubles COUNT [THREADS]   G12.5 and the free-form double text
//                                             of about 6.5 million edge cases
//                                             and COUNT random doubles
//   quilar-numcheck sample                    a small part of both, for the tests
//
// Prints the first mismatches and a summary; exit status 1 when any text
// differs. The full checks are a separate command, not part of the tests: the
// float run takes minutes on many cores.

#include <atomic>
#include <bit>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/numcheck/edge_doubles.h"
#include "tests/numcheck/field_rules.h"
#include "textio/free_form.h"
#include "textio/output_fields.h"

namespace {

constexpr int kShownMismatches = 20;

// Mismatches found by all threads; the first few are shown.
class Findings {
 public:
  void Report(const char* field, std::uint64_t bits, const std::string& program,
              const std::string& rule) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (++count_ <= kShownMismatches) {
      std::printf("MISMATCH %s of %016" PRIx64 ": program \"%s\", rule \"%s\"\n", field, bits,
                  program.c_str(), rule.c_str());
    }
  }
  std::uint64_t count() const { return count_; }

 private:
  std::mutex mutex_;
  std::uint64_t count_ = 0;
};

// Runs check(i) for i in [0, total) on `threads` threads, in chunks.
template <typename Check>
void InParallel(std::uint64_t total, unsigned threads, Check check) {
  constexpr std::uint64_t kChunk = 1 << 16;
  std::atomic<std::uint64_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (std::uint64_t first; (first = next.fetch_add(kChunk)) < total;) {
        const std::uint64_t last = std::min(total, first + kChunk);
        for (std::uint64_t i = first; i < last; ++i) check(i);
      }
    });
  }
  for (std::thread& w : workers) w.join();
}

// Every `stride`-th float pattern (all of them for stride 1).
std::uint64_t CheckFloats(unsigned threads, std::uint64_t stride, Findings& findings) {
  const std::uint64_t count = ((std::uint64_t{1} << 32) + stride - 1) / stride;
  InParallel(count, threads, [&](std::uint64_t i) {
    thread_local std::string program;
    const auto bits = static_cast<std::uint32_t>(i * stride);
    program.clear();
    quilar::AppendE15_7(program, std::bit_cast<float>(bits));
    const std::string rule = numcheck::RuleE15_7(bits);
    if (program != rule) findings.Report("E15.7", bits, program, rule);
  });
  return count;
}

std::uint64_t CheckDoubles(const std::vector<std::uint64_t>& values, unsigned threads,
                           Findings& findings) {
  InParallel(values.size(), threads, [&](std::uint64_t i) {
    thread_local std::string program;
    const std::uint64_t bits = values[i];
    const double value = std::bit_cast<double>(bits);
    program.clear();
    quilar::AppendG12_5(program, value);
    std::string rule = numcheck::RuleG12_5(bits);
    if (program != rule) findings.Report("G12.5", bits, program, rule);
    program.clear();
    quilar::AppendDoubleText(program, value);
    rule = numcheck::RuleFreeFormDouble(bits);
    if (program != rule) findings.Report("free-form", bits, program, rule);
  });
  return values.size();
}

// The edge cases (at `percent`) and `count` random doubles.
std::vector<std::uint64_t> Doubles(int percent, std::uint64_t count) {
  std::vector<std::uint64_t> values = numcheck::EdgeDoubles(20240601, percent);
  const std::size_t edges = values.size();
  const std::vector<std::uint64_t> random = numcheck::RandomDoubles(20240602, count);
  values.insert(values.end(), random.begin(), random.end());
  std::printf("%zu edge cases, %zu random doubles\n", edges, random.size());
  return values;
}

unsigned Threads(int argc, char** argv, int at) {
  if (argc > at) return static_cast<unsigned>(std::strtoul(argv[at], nullptr, 10));
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

int Usage() {
  std::fputs("usage: quilar-numcheck floats [THREADS] | doubles COUNT [THREADS] | sample\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string mode = argv[1];
  Findings findings;
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t checked = 0;
  const char* what = "";
  if (mode == "floats") {
    what = "float patterns through E15.7";
    checked = CheckFloats(Threads(argc, argv, 2), 1, findings);
  } else if (mode == "doubles" && argc >= 3) {
    what = "doubles through G12.5 and the free-form text";
    checked = CheckDoubles(Doubles(100, std::strtoull(argv[2], nullptr, 10)),
                           Threads(argc, argv, 3), findings);
  } else if (mode == "sample") {
    what = "float patterns and doubles, a sample";
    // A stride that is odd and no power of two meets every exponent and sign.
    checked = CheckFloats(Threads(argc, argv, 2), 4099, findings);
    checked += CheckDoubles(Doubles(1, 100000), Threads(argc, argv, 2), findings);
  } else {
    return Usage();
  }
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::printf("%" PRIu64 " %s checked in %.1f s: %" PRIu64 " mismatches\n", checked, what,
              seconds.count(), findings.count());
  return findings.count() == 0 ? 0 : 1;
}
