// quilar-field: what quilar itself reads from parameter records, and how to
// write a value so that it reads exactly that, for tools that write parameter
// files and must be sure of the number the program will use.
//
//   quilar-field read real|integer|text
//     Reads value fields from standard input, one a line, as they would stand
//     from column 10 of a record, and prints one line for each:
//     "value V" (V as below), "malformed" or "end-of-file" (code 26).
//   quilar-field write real|integer|text
//     Reads values from standard input, one a line, written as in a sweep
//     table (3e-7, 10, potassium.r), and prints one line for each: "fits TEXT"
//     with the field text that reads back as exactly the value, or "refused
//     MESSAGE", which names the nearest values that fit when there are any.
//   quilar-field set FILE KEY VALUE [KEY VALUE]...
//     Prints FILE with the values set into the records quilar reads for the
//     keys (a key without one gets a record at the end); every other byte is
//     kept. A value that cannot be set is told on standard error ("KEY:
//     MESSAGE"), with exit status 1, and nothing is printed.
//   quilar-field set-rows BASE KEY... < ROWS
//     The same for many files at once: ROWS holds, for each row, one value for
//     each KEY, every value ended by a byte of code 0. For each row it prints
//     for each key "value KEY V" (what quilar must read back, as below) or
//     "refused KEY MESSAGE"; when every value could be set, a line "file N"
//     followed by the N bytes of the file made, and then the lookups of those
//     bytes as `lookup` prints them; then a line "end".
//   quilar-field lookup FILE...
//   quilar-field lookup -          (the files named on standard input, one a line)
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
// The lookups, the field readers, the writer and the conditions are the
// program's own code, so a file this tool vouches for is read the same way by
// quilar.

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "cli/program_version.h"
#include "quilar/parameters.h"
#include "quilar/tables.h"

namespace {

using quilar::FieldStatus;
using quilar::LookupStatus;
using quilar::ValueKind;

std::string RealText(double value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx",
                static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
  return text;
}

std::string TextText(std::string_view value) {
  std::string text;
  for (char c : value) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
    text += hex;
  }
  return text;
}

std::optional<ValueKind> KindNamed(std::string_view name) {
  for (const ValueKind kind : {ValueKind::kReal, ValueKind::kInteger, ValueKind::kText}) {
    if (name == quilar::ValueKindName(kind)) return kind;
  }
  std::cerr << "quilar-field: unknown kind " << name << " (real, integer or text)\n";
  return std::nullopt;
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

// A key of the kind, for the commands that take values of a kind rather than
// of a key.
std::string KeyOfKind(ValueKind kind) {
  for (const quilar::ParameterDescription& parameter : quilar::ParameterTable()) {
    if (parameter.kind == kind) return parameter.key;
  }
  return "";
}

// One value field as the lookup reads it.
std::string ReadField(ValueKind kind, const std::string& field) {
  const quilar::FieldValue read = quilar::ReadValueField(kind, field);
  if (read.status == FieldStatus::kMalformed) return "malformed";
  if (read.status == FieldStatus::kEndOfFile) return "end-of-file";
  switch (kind) {
    case ValueKind::kText:
      return "value " + TextText(read.text);
    case ValueKind::kInteger:
      return "value " + std::to_string(read.integer);
    case ValueKind::kReal:
      break;
  }
  return "value " + RealText(read.real);
}

int ReadFields(std::string_view kind_name) {
  const std::optional<ValueKind> kind = KindNamed(kind_name);
  if (!kind) return 2;
  std::string line;
  while (std::getline(std::cin, line)) std::cout << ReadField(*kind, line) << '\n';
  return 0;
}

int WriteFields(std::string_view kind_name) {
  const std::optional<ValueKind> kind = KindNamed(kind_name);
  if (!kind) return 2;
  std::string line;
  while (std::getline(std::cin, line)) {
    const quilar::SettingText read = quilar::ReadSetting(KeyOfKind(*kind), line);
    if (!read.ok) {
      std::cout << "refused " << read.message << '\n';
      continue;
    }
    const quilar::FieldText field = quilar::SettingFieldText(read.setting);
    std::cout << (field.ok ? "fits " + field.text : "refused " + field.message) << '\n';
  }
  return 0;
}

// What the lookup of the setting's key must give, as `lookup` prints it.
std::string Intended(const quilar::Setting& setting) {
  if (const auto* text = std::get_if<std::string>(&setting.value)) {
    std::string filled = *text;
    filled.resize(12, ' ');
    return TextText(filled);
  }
  if (const auto* integer = std::get_if<std::int64_t>(&setting.value)) {
    return std::to_string(*integer);
  }
  return RealText(std::get<double>(setting.value));
}

// The parameter file's bytes, read as a run opens it (a FIFO is not waited
// for); false, with the reason told, when it cannot be read.
bool ReadWhole(const char* path, std::string& bytes) {
  quilar::ParameterFileBytes read = quilar::ReadParameterFileBytes(path);
  if (!read.ok) {
    std::cerr << "quilar-field: cannot read " << path << ": " << read.reason << '\n';
    return false;
  }
  bytes = std::move(read.bytes);
  return true;
}

// Reads the settings of one row (keys and value texts), each refused one
// reported through `refuse`.
template <typename Refuse>
std::vector<quilar::Setting> ReadSettings(const std::vector<std::string>& keys,
                                          const std::vector<std::string>& texts, Refuse refuse) {
  std::vector<quilar::Setting> settings;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const quilar::SettingText read = quilar::ReadSetting(keys[i], texts[i]);
    if (read.ok) {
      settings.push_back(read.setting);
    } else {
      refuse(keys[i], read.message);
    }
  }
  return settings;
}

int SetOne(int argc, char** argv) {
  std::string bytes;
  if (!ReadWhole(argv[2], bytes)) return 1;
  std::vector<std::string> keys, texts;
  for (int i = 3; i + 1 < argc; i += 2) {
    keys.push_back(argv[i]);
    texts.push_back(argv[i + 1]);
  }
  bool refused = false;
  const auto refuse = [&refused](const std::string& key, const std::string& message) {
    std::cerr << "quilar-field: " << key << ": " << message << '\n';
    refused = true;
  };
  // The values that could be read are set all the same, so that every
  // problem is told at once.
  const std::vector<quilar::Setting> settings = ReadSettings(keys, texts, refuse);
  const quilar::ParameterFileEdit edit = quilar::SetParameters(bytes, settings);
  for (const quilar::SettingOutcome& outcome : edit.settings) {
    if (!outcome.ok) refuse(outcome.key, outcome.message);
  }
  if (refused) return 1;
  std::cout << edit.bytes;
  std::cout.flush();
  return std::cout ? 0 : 1;
}

std::string ValueOf(const quilar::ParameterValue& value) {
  switch (value.kind) {
    case ValueKind::kText:
      return TextText(value.text);
    case ValueKind::kInteger:
      return std::to_string(value.integer);
    case ValueKind::kReal:
      break;
  }
  return RealText(value.real);
}

// Every parameter of the file is looked up, also those the switches exclude,
// so that a tool can see what such a record would give; READ tells which ones
// count.
void PrintLookups(const std::vector<quilar::ParameterValue>& values) {
  for (const quilar::ParameterValue& value : values) {
    std::cout << value.key << ' ' << quilar::ValueKindName(value.kind) << ' '
              << (value.read ? "read" : "unread") << ' ' << StatusName(value.status) << ' '
              << value.line << ' ' << ValueOf(value) << '\n';
  }
}

void LookUpAll(const char* path) {
  const std::optional<std::vector<quilar::ParameterValue>> values = quilar::ReadParameterFile(path);
  if (values) {
    PrintLookups(*values);
  } else {
    std::cout << "cannot-open\n";
  }
  std::cout << "end\n";
}

// One value of ROWS: the bytes up to the next code 0. False at the end.
bool NextValue(std::istream& in, std::string& value) {
  value.clear();
  return static_cast<bool>(std::getline(in, value, '\0'));
}

int SetRows(int argc, char** argv) {
  std::string base;
  if (!ReadWhole(argv[2], base)) return 1;
  const std::vector<std::string> keys(argv + 3, argv + argc);
  std::vector<std::string> texts(keys.size());
  for (long row = 1;; ++row) {
    std::size_t got = 0;
    while (got < keys.size() && NextValue(std::cin, texts[got])) ++got;
    if (got == 0) break;
    if (got < keys.size()) {
      std::cerr << "quilar-field: row " << row << " has " << got << " of " << keys.size()
                << " values\n";
      return 2;
    }
    std::ostringstream answer;
    bool refused = false;
    const auto refuse = [&](const std::string& key, const std::string& message) {
      answer << "refused " << key << ' ' << message << '\n';
      refused = true;
    };
    const std::vector<quilar::Setting> settings = ReadSettings(keys, texts, refuse);
    const quilar::ParameterFileEdit edit = quilar::SetParameters(base, settings);
    for (std::size_t i = 0; i < settings.size(); ++i) {
      const quilar::SettingOutcome& outcome = edit.settings[i];
      if (outcome.ok) {
        answer << "value " << outcome.key << ' ' << Intended(settings[i]) << '\n';
      } else {
        refuse(outcome.key, outcome.message);
      }
    }
    std::cout << answer.str();
    if (!refused) {
      std::cout << "file " << edit.bytes.size() << '\n' << edit.bytes;
      PrintLookups(quilar::ReadParameters(edit.bytes));
    }
    std::cout << "end\n";
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}

int LookUp(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[2]) == "-") {
    std::string path;
    while (std::getline(std::cin, path)) LookUpAll(path.c_str());
  } else {
    for (int i = 2; i < argc; ++i) LookUpAll(argv[i]);
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}

constexpr const char* kUsage =
    "usage: quilar-field read real|integer|text < FIELDS\n"
    "       quilar-field write real|integer|text < VALUES\n"
    "       quilar-field set FILE KEY VALUE [KEY VALUE]...\n"
    "       quilar-field set-rows BASE KEY... < ROWS\n"
    "       quilar-field lookup FILE...|-\n"
    "\n"
    "What quilar reads from parameter records, and how to write a value so that it\n"
    "reads exactly that, for tools that write parameter files (quilar-sweep):\n"
    "\n"
    "  read KIND      each line of standard input as a value field from column 10:\n"
    "                 \"value V\", \"malformed\" or \"end-of-file\"\n"
    "  write KIND     each value of standard input (3e-7, 10, potassium.r): \"fits\n"
    "                 TEXT\", the field text that reads back as exactly the value,\n"
    "                 or \"refused MESSAGE\" with the nearest values that fit\n"
    "  set            FILE with the values set into the records quilar reads for\n"
    "                 the keys, every other byte kept\n"
    "  set-rows       the same for many rows of values at once, each value ended by\n"
    "                 a byte of code 0\n"
    "  lookup         for each file, a line per parameter in the order of the\n"
    "                 program's lookups: KEY KIND READ STATUS LINE VALUE, then \"end\"\n"
    "  -h, --help     this text\n"
    "      --version  the version\n"
    "\n"
    "A real is given as the 16 hexadecimal digits of its bits, an integer in\n"
    "decimal, a text as the 24 hexadecimal digits of its 12 bytes.\n"
    "\n"
    "Exit status: 0; 1 when a value cannot be set or the output cannot be written;\n"
    "2 for a wrong command line.\n";

int Usage() {
  std::cerr << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string_view command = argv[1];
  if ((command == "-h" || command == "--help") && argc == 2) {
    std::cout << kUsage;
    return 0;
  }
  if (command == "--version" && argc == 2) return quilar::cli::PrintVersion("quilar-field");
  if (command == "read" && argc == 3) return ReadFields(argv[2]);
  if (command == "write" && argc == 3) return WriteFields(argv[2]);
  if (command == "set" && argc >= 5 && argc % 2 == 1) return SetOne(argc, argv);
  if (command == "set-rows" && argc >= 4) return SetRows(argc, argv);
  if (command == "lookup" && argc >= 3) return LookUp(argc, argv);
  return Usage();
}
