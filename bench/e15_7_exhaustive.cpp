// Checks the E15.7 field of every one of the 2^32 single-precision bit patterns
// against the generic digit path (DecimalDigits, then RoundDigits to 7 digits),
// on all cores. Not a test: it takes minutes. Prints the first mismatches, the
// number of patterns checked and the time taken; exit status 1 on a mismatch.
//
// Usage: e15_7_exhaustive [THREADS]
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "textio/decimal_digits.h"
#include "textio/output_fields.h"
#include "textio/seven_digits.h"

namespace {

// The field as the generic path lays it out: sign, point, the 7 rounded digits
// (zeros where the form has fewer), "E", sign and two exponent digits,
// right-justified in 15; non-finite values by their names.
void GenericField(float value, char* field) {
  if (quilar::IsNonFinite(value)) {
    const std::string_view name = quilar::NonFiniteName(value);
    std::memset(field, '.', 15);
    std::memcpy(field, name.data(), name.size());
    return;
  }
  quilar::DigitForm form = quilar::DecimalDigits(static_cast<double>(value));
  quilar::RoundDigits(form, 7);
  std::string text = form.negative ? "-." : ".";
  for (int i = 0; i < 7; ++i) text += i < form.count ? form.digits[i] : '0';
  const int p = form.exponent;
  text += p < 0 ? "E-" : "E+";
  text += static_cast<char>('0' + (p < 0 ? -p : p) / 10);
  text += static_cast<char>('0' + (p < 0 ? -p : p) % 10);
  std::memset(field, ' ', 15);
  std::memcpy(field + 15 - text.size(), text.data(), text.size());
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1]))
                                    : std::max(1u, std::thread::hardware_concurrency());
  constexpr std::uint64_t kPatterns = std::uint64_t{1} << 32;
  constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;
  std::atomic<std::uint64_t> next{0};
  std::atomic<std::uint64_t> checked{0};
  std::atomic<std::uint64_t> mismatches{0};
  std::mutex report;
  const auto start = std::chrono::steady_clock::now();

  auto work = [&] {
    char fast[16];
    char generic[16];
    for (;;) {
      const std::uint64_t first = next.fetch_add(kChunk);
      if (first >= kPatterns) return;
      std::uint64_t local_mismatches = 0;
      for (std::uint64_t b = first; b < first + kChunk; ++b) {
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(b));
        quilar::PutE15_7(fast, value);
        GenericField(value, generic);
        bool same = std::memcmp(fast, generic, 15) == 0;
        if (!quilar::IsNonFinite(value)) {
          const quilar::SevenDigits a = quilar::SevenDigitsOf(value);
          const quilar::SevenDigits g = quilar::SevenDigitsByDecimalDigits(value);
          same =
              same && a.negative == g.negative && a.digits == g.digits && a.exponent == g.exponent;
        }
        if (!same && ++local_mismatches <= 10) {
          std::lock_guard<std::mutex> lock(report);
          std::printf("MISMATCH 0x%08llx: fast '%.15s' generic '%.15s'\n",
                      static_cast<unsigned long long>(b), fast, generic);
        }
      }
      mismatches += local_mismatches;
      checked += kChunk;
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%llu bit patterns checked on %u threads in %.1f s: %llu mismatches\n",
              static_cast<unsigned long long>(checked.load()), threads, seconds,
              static_cast<unsigned long long>(mismatches.load()));
  return mismatches.load() == 0 ? 0 : 1;
}
