// quilar-describe: the program's own tables, for people and for the tools
// written in other languages, so that none keeps a copy of its own.
//
//   quilar-describe parameters      the parameters, their fields, units and when they are read
//   quilar-describe columns INC SWC the result columns of a run with INC layers and switch SWC
//   quilar-describe json            all of it as one JSON document (the parameters, the
//                                   column list's parts, the signs of the units and the
//                                   stop texts), in UTF-8
//
// Exit status: 0, or 2 for a wrong command line.

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "quilar/tables.h"

namespace {

constexpr const char* kUsage =
    "usage: quilar-describe parameters\n"
    "       quilar-describe columns INC SWC\n"
    "       quilar-describe json\n";

int Parameters() {
  for (const quilar::ParameterDescription& p : quilar::ParameterTable()) {
    const std::string kind(quilar::ValueKindName(p.kind));
    std::printf("%-7s %-8s columns %2d-%-2d  block %d  %-20s %s%s%s\n", p.key.c_str(), kind.c_str(),
                p.field.first, p.field.last, p.block, p.read_when.c_str(), p.meaning.c_str(),
                p.unit.empty() ? "" : ", in ", p.unit.c_str());
  }
  return 0;
}

bool Integer(const char* text, std::int32_t& value) {
  const std::string_view s(text);
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  return error == std::errc() && end == s.data() + s.size();
}

int Columns(const char* inc_text, const char* swc_text) {
  std::int32_t inc = 0;
  std::int32_t swc = 0;
  if (!Integer(inc_text, inc) || !Integer(swc_text, swc) || inc < quilar::kFewestLayers ||
      inc > quilar::kMostLayers) {
    std::fputs("quilar-describe: INC must be 1 to 10000 and SWC a whole number\n", stderr);
    return 2;
  }
  int c = 0;
  for (const quilar::ColumnDescription& column : quilar::ColumnList(inc, swc)) {
    std::printf("%5d  %s  %-12s %-10s %s\n", ++c, column.label.c_str(), column.name.c_str(),
                column.unit.c_str(), column.meaning.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "-h" || command == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "parameters" && argc == 2) return Parameters();
  if (command == "columns" && argc == 4) return Columns(argv[2], argv[3]);
  if (command == "json" && argc == 2) {
    std::fputs(quilar::TablesJson().c_str(), stdout);
    return 0;
  }
  std::fputs(kUsage, stderr);
  return 2;
}
