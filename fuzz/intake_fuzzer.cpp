// Fuzz target: any bytes as "Quifile.dat", read by the whole intake of a run
// (every lookup in its order, the derivation of B and DE, the lines that show
// them) and by a lookup of every key as every kind, each lookup held against a
// plain reading of the same bytes (fuzz/reference_lookup.h); the records as
// the warnings scan them, held against a plain division of the bytes; and the
// warnings about the file, which must come by line, each at a line of the file.
//
// The file is read as the program reads it, through OpenParameterFile, from a
// file in memory. Each input is read twice: as it is, and shifted so that its
// records straddle the boundary of the blocks the lookups read in. The
// derivation may divide by zero on purpose; floating-point traps are off here,
// and only what the sanitizers see counts.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/reference_lookup.h"
#include "model/arithmetic_fault.h"
#include "params/intake_trace.h"
#include "params/intake_warnings.h"
#include "params/parameter_file.h"
#include "params/parameter_set.h"
#include "params/warning_list.h"
#include "textio/console.h"
#include "textio/input_fields.h"

namespace {

using quilar::LookupStatus;
using quilar::LookupTrace;
using quilar::ParameterFile;
using quilar_fuzz::ReferenceMatch;

int memory_file = -1;
std::string memory_path;
ParameterFile parameters;  // holds a 64 KiB buffer: one for the whole run

[[noreturn]] void Fail(const char* what, std::string_view key) {
  std::fprintf(stderr, "intake fuzzer: %s (key \"%.*s\")\n", what, static_cast<int>(key.size()),
               key.data());
  std::abort();
}

void Require(bool condition, const char* what, std::string_view key) {
  if (!condition) Fail(what, key);
}

// The trace of a lookup tells the record the reference found.
void CheckTrace(const LookupTrace& trace, const ReferenceMatch& match, std::string_view key) {
  if (!match.found) {
    Require(trace.line_number == 0, "a trace without a matching record", key);
    return;
  }
  Require(trace.line_number == match.line_number, "line number of the match", key);
  Require(trace.record_length == match.data.size(), "length of the matching record", key);
  Require(trace.record == match.data.substr(0, quilar::kKeptRecordBytes),
          "kept characters of the matching record", key);
}

// What a lookup of a kind must report for the field the reference gives.
LookupStatus Expected(const ReferenceMatch& match, quilar::FieldStatus field) {
  if (!match.found || field == quilar::FieldStatus::kEndOfFile) return LookupStatus::kNotFound;
  return field == quilar::FieldStatus::kValue ? LookupStatus::kFound : LookupStatus::kMalformed;
}

// One key looked up as each kind: status, stored value (or the untouched
// target) and trace as the reference has them.
void CheckKey(std::string_view file, std::string_view key, bool all_kinds,
              quilar::ParameterKind kind) {
  const ReferenceMatch match = quilar_fuzz::ReferenceFind(file, key);
  LookupTrace trace;
  if (all_kinds || kind == quilar::ParameterKind::kText) {
    quilar::TextValue target;
    target.fill('?');
    const LookupStatus status = quilar::LookupText(parameters, key, target, &trace);
    Require(status == (match.found ? LookupStatus::kFound : LookupStatus::kNotFound),
            "status of a text lookup", key);
    quilar::TextValue expected;
    expected.fill('?');
    if (match.found) expected = quilar::ReadTextField(match.data);
    Require(target == expected, "value of a text lookup", key);
    CheckTrace(trace, match, key);
  }
  if (all_kinds || kind == quilar::ParameterKind::kInteger) {
    constexpr std::int32_t kUntouched = 0x5A5A5A5A;
    std::int32_t target = kUntouched;
    std::int32_t field = kUntouched;
    const quilar::FieldStatus field_status =
        match.found ? quilar::ReadIntegerField(match.data, field) : quilar::FieldStatus::kValue;
    const LookupStatus status = quilar::LookupInteger(parameters, key, target, &trace);
    Require(status == Expected(match, field_status), "status of an integer lookup", key);
    Require(target == (status == LookupStatus::kFound ? field : kUntouched),
            "value of an integer lookup", key);
    CheckTrace(trace, match, key);
  }
  if (all_kinds || kind == quilar::ParameterKind::kReal) {
    const double untouched = std::bit_cast<double>(std::uint64_t{0x7FF4A5A5A5A5A5A5});
    double target = untouched;
    double field = untouched;
    const quilar::FieldStatus field_status =
        match.found ? quilar::ReadRealField(match.data, field) : quilar::FieldStatus::kValue;
    const LookupStatus status = quilar::LookupReal(parameters, key, target, &trace);
    Require(status == Expected(match, field_status), "status of a real lookup", key);
    Require(std::bit_cast<std::uint64_t>(target) ==
                std::bit_cast<std::uint64_t>(status == LookupStatus::kFound ? field : untouched),
            "value of a real lookup", key);
    CheckTrace(trace, match, key);
  }
}

// What the field of the matching record gives for a kind of lookup.
quilar::FieldStatus FieldOfKind(const ReferenceMatch& match, quilar::ParameterKind kind) {
  std::int32_t integer = 0;
  double real = 0.0;
  switch (kind) {
    case quilar::ParameterKind::kText:
      return quilar::FieldStatus::kValue;
    case quilar::ParameterKind::kInteger:
      return quilar::ReadIntegerField(match.data, integer);
    case quilar::ParameterKind::kReal:
      return quilar::ReadRealField(match.data, real);
  }
  return quilar::FieldStatus::kMalformed;
}

// The intake reports every lookup; each must agree with the reference.
class ReferenceObserver : public quilar::IntakeObserver {
 public:
  explicit ReferenceObserver(std::string_view file) : file_(file) {}
  void OnLookup(const quilar::ParameterInfo& parameter, LookupStatus status,
                const LookupTrace& trace) override {
    const ReferenceMatch match = quilar_fuzz::ReferenceFind(file_, parameter.key);
    const quilar::FieldStatus field =
        match.found ? FieldOfKind(match, parameter.kind) : quilar::FieldStatus::kValue;
    Require(status == Expected(match, field), "status of a lookup of the intake", parameter.key);
    CheckTrace(trace, match, parameter.key);
  }

 private:
  std::string_view file_;
};

// The intake in the order of a run; the run would end at the first lookup
// that fails, and so does this.
// The run would also end at an arithmetic fault of the derivation of B and DE
// or of PRDEL and FINSEC.
void RunIntake(std::string_view file) {
  quilar::ModelState state;
  quilar::ModelParameters& values = state.parameters;
  quilar::Console console;  // the lines "B =" and "DE =" go nowhere
  ReferenceObserver observer(file);
  try {
    if (!quilar::ReadNameAndLayerCount(parameters, values, &observer).ok()) return;
    if (!quilar::ReadSoilParameters(parameters, values, &observer).ok()) return;
    quilar::DeriveSoilProperties(values);
    quilar::PrintSoilProperties(values, console);
    if (!quilar::ReadUptakeParameters(parameters, values, &observer).ok()) return;
    quilar::ReadTimeControl(parameters, values, state.clock, &observer);
  } catch (const quilar::ArithmeticFault&) {
  }
}

// The records as a plain reading divides the bytes: one per line feed (and a
// last one without it), its data up to its first carriage return, the first
// kKeptRecordBytes characters of it kept.
struct PlainRecord {
  std::string kept;
  std::size_t length = 0;
};

std::vector<PlainRecord> PlainRecords(std::string_view file) {
  std::vector<PlainRecord> records;
  std::size_t at = 0;
  while (at < file.size()) {
    std::size_t end = file.find('\n', at);
    const bool last = end == std::string_view::npos;
    if (last) end = file.size();
    std::string_view line = file.substr(at, end - at);
    line = line.substr(0, line.find('\r'));
    records.push_back({std::string(line.substr(0, quilar::kKeptRecordBytes)), line.size()});
    at = end + 1;
  }
  return records;
}

// ForEachRecord gives the plain reading's records; the intake's warnings come
// by line, each at a line of the file (0 for none), within their bound.
void CheckRecordsAndWarnings(std::string_view file) {
  const std::vector<PlainRecord> plain = PlainRecords(file);
  std::size_t seen = 0;
  Require(quilar::ForEachRecord(
              parameters,
              [&](const quilar::ScannedRecord& r) {
                Require(seen < plain.size() && r.line == static_cast<long>(seen) + 1 &&
                            r.data == plain[seen].kept && r.length == plain[seen].length,
                        "a record as the warnings scan it", "");
                ++seen;
              }),
          "the records scanned", "");
  Require(seen == plain.size(), "the number of records scanned", "");

  quilar::ModelState state;
  quilar::IntakeTrace trace(state.parameters);
  try {
    if (quilar::ReadNameAndLayerCount(parameters, state.parameters, &trace).ok() &&
        quilar::ReadSoilParameters(parameters, state.parameters, &trace).ok() &&
        quilar::ReadUptakeParameters(parameters, state.parameters, &trace).ok()) {
      quilar::ReadTimeControl(parameters, state.parameters, state.clock, &trace);
    }
  } catch (const quilar::ArithmeticFault&) {
  }
  trace.Complete(parameters);
  quilar::WarningList list;
  Require(quilar::AddIntakeWarnings(parameters, trace, state.parameters, std::nullopt, list),
          "the file read again for the warnings", "");
  const std::size_t more = list.more();
  const std::vector<quilar::Warning> warnings = list.TakeSorted();
  Require(more == 0 || warnings.size() >= quilar::kMaxWarnings, "warnings counted, not kept", "");
  long line = 0;
  for (const quilar::Warning& w : warnings) {
    Require(w.line >= line && w.line <= static_cast<long>(plain.size()) && !w.text.empty(),
            "a warning by line, at a line of the file", w.key);
    line = w.line;
  }
}

void Store(std::string_view file) {
  if (ftruncate(memory_file, 0) != 0 ||
      pwrite(memory_file, file.data(), file.size(), 0) != static_cast<ssize_t>(file.size())) {
    Fail("cannot fill the file in memory", "");
  }
  Require(quilar::OpenParameterFile(parameters, memory_path.c_str()) == quilar::OpenStatus::kOpened,
          "the file in memory does not open", "");
}

// The record that starts after byte `at` of the input (the input's first record
// when there is none), as a source of keys.
std::string_view RecordAfter(std::string_view input, std::size_t at) {
  const std::size_t lf = input.rfind('\n', at);
  const std::size_t start = lf == std::string_view::npos ? 0 : lf + 1;
  return input.substr(start);
}

// Every key of the program, and keys made of the first one to six characters
// (blanks, controls and all, which the program's keys never are) of a record
// in the middle of the input and of its last record, so that earlier records
// can match them or nearly match them.
void CheckEveryKey(std::string_view file, std::string_view input, bool all_kinds) {
  for (const quilar::ParameterInfo& parameter : quilar::Parameters()) {
    CheckKey(file, parameter.key, all_kinds, parameter.kind);
  }
  const std::size_t last = input.empty() ? 0 : input.size() - 1;
  for (const std::string_view source :
       {RecordAfter(input, input.size() / 2), RecordAfter(input, last == 0 ? 0 : last - 1)}) {
    for (std::size_t n = 1; n <= 6 && n <= source.size(); ++n) {
      CheckKey(file, source.substr(0, n), all_kinds, quilar::ParameterKind::kText);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  memory_file = memfd_create("Quifile.dat", MFD_CLOEXEC);
  if (memory_file < 0) Fail("memfd_create failed", "");
  memory_path = "/proc/self/fd/" + std::to_string(memory_file);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (memory_file < 0) LLVMFuzzerInitialize(nullptr, nullptr);
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  Store(input);
  RunIntake(input);
  CheckEveryKey(input, input, true);
  CheckRecordsAndWarnings(input);

  // A first record of filler ends 1 to 128 bytes before the block boundary, so
  // that the records of the input are cut by it.
  const std::size_t shift = 1 + (size == 0 ? 0 : data[size / 2] % 128);
  std::string shifted(quilar::kParameterReadBytes - shift, '*');
  shifted.back() = '\n';
  shifted.append(input);
  Store(shifted);
  CheckEveryKey(shifted, input, false);
  CheckRecordsAndWarnings(shifted);
  quilar::CloseParameterFile(parameters);
  return 0;
}
