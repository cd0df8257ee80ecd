// quilar-describe: the program's own tables, for people and for the tools
// written in other languages, so that none keeps a copy of its own.
//
//   quilar-describe parameters      the parameters, their fields, units and when they are read
//   quilar-describe columns INC SWC the result columns of a run with INC layers and switch SWC
//   quilar-describe json            all of it as one JSON document (the parameters, the
//                                   column list's parts, the signs of the units and the
//                                   stop texts), in UTF-8
//   quilar-describe example         the shipped example parameter file, to start from
//
// Exit status: 0, or 2 for a wrong command line.

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/program_version.h"
#include "quilar/tables.h"

// examples/potassium/Quifile.dat, as the build embedded it.
extern const unsigned char kExampleFile[];
extern const std::size_t kExampleFile_size;

namespace {

constexpr const char* kUsage =
    "usage: quilar-describe parameters\n"
    "       quilar-describe columns INC SWC\n"
    "       quilar-describe json\n"
    "       quilar-describe example\n"
    "\n"
    "The program's own tables, as quilar reads and records them:\n"
    "\n"
    "  parameters       the parameters in the order the run looks them up, with\n"
    "                   their kind, columns, intake block, when they are read, their\n"
    "                   meaning and unit\n"
    "  columns INC SWC  the result file's columns of a run with INC layers and the\n"
    "                   switch SWC: label, name, unit and meaning\n"
    "  json             all of it as one JSON document, in UTF-8 (the tools written\n"
    "                   in Python read it as quilar_tables.json)\n"
    "  example          the shipped example parameter file, as it is: a file to\n"
    "                   start from (quilar-describe example > Quifile.dat)\n"
    "  -h, --help       this text\n"
    "      --version    the version\n"
    "\n"
    "Exit status: 0, or 2 for a wrong command line.\n";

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
  if (command == "--version" && argc == 2) return quilar::cli::PrintVersion("quilar-describe");
  if (command == "example" && argc == 2) {
    std::fwrite(kExampleFile, 1, kExampleFile_size, stdout);
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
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
