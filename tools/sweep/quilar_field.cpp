// quilar-field: what quilar itself reads from parameter records, for tools that
// write parameter files and must be sure of the number the program will use.
//
//   quilar-field read real|integer|text
//     Reads value fields from standard input, one a line, as they would stand
//     from column 10 of a record, and prints one line for each:
//     "value V" (V as below), "malformed" or "end-of-file" (code 26).
//   quilar-field lookup FILE...
//     For each parameter file, one line per parameter in the order of the
//     program's lookups: KEY KIND READ STATUS LINE VALUE, then a line "end".
//     READ is "read" or "unread" (B only when SWE is 2, DE only when SWF is 0),
//     STATUS found, not-found, malformed or device-failure, LINE the number of
//     the record that matched (0 for none), VALUE what the lookup leaves in the
//     parameter (its start value when nothing was found). A file that cannot be
//     opened gives the one line "cannot-open" before its "end".
//
// Values: a real as the 16 hexadecimal digits of its bits, so that equal means
// bit for bit equal; an integer in decimal; a text as 24 hexadecimal digits of
// its 12 bytes.
//
// The lookups, the field reader and the conditions are the program's own code,
// so a file this tool vouches for is read the same way by quilar.

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "model/model_state.h"
#include "params/parameter_file.h"
#include "params/parameter_set.h"
#include "textio/input_fields.h"

namespace {

using quilar::FieldStatus;
using quilar::LookupStatus;
using quilar::ParameterKind;

std::string RealText(double value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx",
                static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
  return text;
}

std::string TextText(const std::array<char, 12>& value) {
  std::string text;
  for (char c : value) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
    text += hex;
  }
  return text;
}

const char* KindName(ParameterKind kind) {
  switch (kind) {
    case ParameterKind::kText:
      return "text";
    case ParameterKind::kInteger:
      return "integer";
    case ParameterKind::kReal:
      return "real";
  }
  return "?";
}

const char* StatusName(LookupStatus status) {
  switch (status) {
    case LookupStatus::kFound:
      return "found";
    case LookupStatus::kNotFound:
      return "not-found";
    case LookupStatus::kMalformed:
      return "malformed";
    case LookupStatus::kDeviceFailure:
      return "device-failure";
  }
  return "?";
}

// One value field as the lookup reads it: columns 1 to 9 are skipped, so the
// field text is put behind nine blanks.
std::string ReadField(ParameterKind kind, const std::string& field) {
  const std::string record = std::string(9, ' ') + field;
  FieldStatus status = FieldStatus::kValue;
  std::string value;
  switch (kind) {
    case ParameterKind::kText:
      value = TextText(quilar::ReadTextField(record));
      break;
    case ParameterKind::kInteger: {
      std::int32_t integer = 0;
      status = quilar::ReadIntegerField(record, integer);
      value = std::to_string(integer);
      break;
    }
    case ParameterKind::kReal: {
      double real = 0.0;
      status = quilar::ReadRealField(record, real);
      value = RealText(real);
      break;
    }
  }
  if (status == FieldStatus::kMalformed) return "malformed";
  if (status == FieldStatus::kEndOfFile) return "end-of-file";
  return "value " + value;
}

int ReadFields(std::string_view kind_name) {
  ParameterKind kind;
  if (kind_name == "real") {
    kind = ParameterKind::kReal;
  } else if (kind_name == "integer") {
    kind = ParameterKind::kInteger;
  } else if (kind_name == "text") {
    kind = ParameterKind::kText;
  } else {
    std::cerr << "quilar-field: unknown kind " << kind_name << " (real, integer or text)\n";
    return 2;
  }
  std::string line;
  while (std::getline(std::cin, line)) std::cout << ReadField(kind, line) << '\n';
  return 0;
}

std::string ValueOf(const quilar::ParameterInfo& parameter, const quilar::ModelState& state) {
  switch (parameter.kind) {
    case ParameterKind::kText:
      return TextText(state.*parameter.text);
    case ParameterKind::kInteger:
      return std::to_string(state.*parameter.integer);
    case ParameterKind::kReal:
      return RealText(state.*parameter.real);
  }
  return "?";
}

// Every parameter is looked up, also those the switches exclude, so that a
// tool can see what such a record would give; READ tells which ones count.
void LookUpAll(const char* path) {
  quilar::ParameterFile file;
  if (quilar::OpenParameterFile(file, path) != quilar::OpenStatus::kOpened) {
    std::cout << "cannot-open\nend\n";
    return;
  }
  quilar::ModelState state;
  struct Outcome {
    LookupStatus status;
    long line;
  };
  std::vector<Outcome> outcomes;
  for (const quilar::ParameterInfo& parameter : quilar::Parameters()) {
    quilar::LookupTrace trace;
    LookupStatus status = LookupStatus::kNotFound;
    switch (parameter.kind) {
      case ParameterKind::kText:
        status = quilar::LookupText(file, parameter.key, state.*parameter.text, &trace);
        break;
      case ParameterKind::kInteger:
        status = quilar::LookupInteger(file, parameter.key, state.*parameter.integer, &trace);
        break;
      case ParameterKind::kReal:
        status = quilar::LookupReal(file, parameter.key, state.*parameter.real, &trace);
        break;
    }
    outcomes.push_back({status, trace.line_number});
  }
  quilar::CloseParameterFile(file);
  std::size_t i = 0;
  for (const quilar::ParameterInfo& parameter : quilar::Parameters()) {
    const Outcome& outcome = outcomes[i++];
    std::cout << parameter.key << ' ' << KindName(parameter.kind) << ' '
              << (quilar::IsLookedUp(parameter, state) ? "read" : "unread") << ' '
              << StatusName(outcome.status) << ' ' << outcome.line << ' '
              << ValueOf(parameter, state) << '\n';
  }
  std::cout << "end\n";
}

int Usage() {
  std::cerr << "usage: quilar-field read real|integer|text < FIELDS\n"
               "       quilar-field lookup FILE...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string_view command = argv[1];
  if (command == "read" && argc == 3) return ReadFields(argv[2]);
  if (command == "lookup" && argc >= 3) {
    for (int i = 2; i < argc; ++i) LookUpAll(argv[i]);
    std::cout.flush();
    return std::cout ? 0 : 1;
  }
  return Usage();
}
