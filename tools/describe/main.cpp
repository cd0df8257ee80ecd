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
#include "results/column_list.h"

namespace {

// Printed on standard output when asked for with -h or --help, and on standard error, with status
// 2, when no command fits.
constexpr const char* kUsage =
    "usage: quilar-describe parameters\n"
    "       quilar-describe columns INC SWC\n"
    "       quilar-describe json\n";

std::string Json(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, a byte of a UTF-8 sequence is negative; without the cast it would pass
    // the test for control characters and be escaped.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      // Six characters and the terminator fit in the eight bytes.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

int Parameters() {
  for (const quilar::ParameterDescription& p : quilar::ParameterTable()) {
    const std::string kind(quilar::ValueKindName(p.kind));
    // A parameter without a unit ends its line after the meaning, as both the ", in " and the unit
    // print as nothing.
    std::printf("%-7s %-8s columns %2d-%-2d  block %d  %-20s %s%s%s\n", p.key.c_str(),
                kind.c_str(), p.field.first, p.field.last, p.block, p.read_when.c_str(),
                p.meaning.c_str(), p.unit.empty() ? "" : ", in ", p.unit.c_str());
  }
  return 0;
}

// Accepts the text only if the number takes up all of it. "12" and "-1" pass; "12x", "+5", " 5",
// an empty text and a number beyond 32 bits do not.
bool Integer(const char* text, std::int32_t& value) {
  const std::string_view s(text);
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  return error == std::errc() && end == s.data() + s.size();
}

int Columns(const char* inc_text, const char* swc_text) {
  std::int32_t inc = 0;
  std::int32_t swc = 0;
  // The range is tested only after both texts have parsed. SWC may be any 32-bit whole number,
  // while INC must lie within the layer limits, which the message below repeats in figures.
  if (!Integer(inc_text, inc) || !Integer(swc_text, swc) || inc < quilar::kFewestLayers ||
      inc > quilar::kMostLayers) {
    std::fputs("quilar-describe: INC must be 1 to 10000 and SWC a whole number\n", stderr);
    return 2;
  }
  // Raised before each line is printed, so the columns are numbered from 1.
  int c = 0;
  for (const quilar::ColumnDescription& column : quilar::ColumnList(inc, swc)) {
    std::printf("%5d  %s  %-12s %-10s %s\n", ++c, column.label.c_str(), column.name.c_str(),
                column.unit.c_str(), column.meaning.c_str());
  }
  return 0;
}

// Builds the whole document in one string and writes it at the end. The punctuation is laid by
// hand: each list item puts the separator before itself unless it is the first, so no list ends in
// a comma, which JSON forbids.
int JsonDocument() {
  std::string out = "{\n  \"parameters\": [\n";
  bool first = true;
  for (const quilar::ParameterDescription& p : quilar::ParameterTable()) {
    out += first ? "" : ",\n";
    first = false;
    out += "    {\"key\": " + Json(p.key) + ", \"kind\": " + Json(quilar::ValueKindName(p.kind)) +
           ", \"first_column\": " + std::to_string(p.field.first) +
           ", \"last_column\": " + std::to_string(p.field.last) +
           ", \"meaning\": " + Json(p.meaning) + ", \"unit\": " + Json(p.unit) +
           ", \"block\": " + std::to_string(p.block) + ", \"read_when\": " + Json(p.read_when) +
           ", \"labels\": " + Json(p.labels) + "}";
  }
  out += "\n  ],\n  \"scalar_columns\": [\n";
  // Has to be set again before each list, or the list would open with a comma.
  first = true;
  for (const quilar::ScalarColumn& c : quilar::ScalarColumns()) {
    out += first ? "" : ",\n";
    first = false;
    out += "    {\"label\": " + Json(c.label) + ", \"unit\": " + Json(c.unit) +
           ", \"meaning\": " + Json(c.meaning) + "}";
  }
  out += "\n  ],\n  \"element_columns\": [\n";
  first = true;
  for (const quilar::ElementColumn& c : quilar::ElementColumns()) {
    out += first ? "" : ",\n";
    first = false;
    // A column at zero has index "0" whatever its offset. Otherwise only the sign of the offset
    // counts: 1 gives "INC+1" and -1 gives "INC-1", so an offset of 2 would need a text of its
    // own.
    out += "    {\"prefix\": " + Json(c.prefix) + ", \"index\": " +
           Json(c.at_zero       ? "0"
                : c.offset == 0 ? "INC"
                : c.offset > 0  ? "INC+1"
                                : "INC-1") +
           ", \"unit\": " + Json(c.unit) + ", \"meaning\": " + Json(c.meaning) + "}";
  }
  out += "\n  ],\n  \"layer_blocks\": [\n";
  first = true;
  for (const quilar::LayerBlock& block : quilar::LayerBlocks()) {
    out += first ? "" : ",\n";
    first = false;
    out += "    {\"name\": " + Json(block.name) + ", \"recorded_by_swc\": ";
    // The value has two forms a reader must tell apart: the string "every value", or an array of
    // the SWC numbers, such as [1, 3].
    if (block.always) {
      out += "\"every value\"";
    } else {
      out += "[";
      for (std::size_t i = 0; i < block.switches.size(); ++i) {
        out += (i ? ", " : "") + std::to_string(block.switches[i]);
      }
      out += "]";
    }
    out += ", \"quantities\": [";
    for (std::size_t i = 0; i < block.quantities.size(); ++i) {
      const quilar::LayerQuantity& q = block.quantities[i];
      // The std::string is needed because two character pointers cannot be added; the unit signs
      // below do the same.
      out += std::string(i ? ", " : "") + "{\"prefix\": " + Json(q.prefix) +
             ", \"unit\": " + Json(q.unit) + ", \"meaning\": " + Json(q.meaning) + "}";
    }
    out += "]}";
  }
  const quilar::StopTexts texts = quilar::ProgramStopTexts();
  out += "\n  ],\n  \"layers\": {\"fewest\": " + std::to_string(quilar::kFewestLayers) +
         ", \"most\": " + std::to_string(quilar::kMostLayers) + "},\n";
  const auto band = [](const quilar::RoundingBand& b) {
    return "{\"per_layer\": " + std::to_string(b.per_layer) +
           ", \"constant\": " + std::to_string(b.constant) + "}";
  };
  char roundoff[32];
  // Seventeen significant digits read back as the same double. std::to_string keeps six decimals
  // and would turn a number as small as 1e-16 into zero.
  std::snprintf(roundoff, sizeof roundoff, "%.17g", quilar::kUnitRoundoff);
  out += "  \"balance_rounding\": {\"unit_roundoff\": " + std::string(roundoff) + ", \"RATIOA\": " +
         band(quilar::kRatioARoundingBand) + ", \"RATIOB\": " + band(quilar::kRatioBRoundingBand) +
         "},\n";
  // Pairs in an array keep the order of the table, which readers of a JSON object need not
  // preserve.
  out += "  \"unit_signs\": [";
  first = true;
  for (const quilar::UnitSign& sign : quilar::kUnitSigns) {
    out += std::string(first ? "" : ", ") + "[" + Json(sign.plain) + ", " + Json(sign.shown) + "]";
    first = false;
  }
  out += "],\n";
  out += "  \"result_file\": {\"label_width\": " + std::to_string(quilar::kResultLabelWidth) +
         ", \"field_width\": " + std::to_string(quilar::kResultFieldWidth) + "},\n";
  // The last member, so it closes the document without a comma; one added after it must move the
  // closing brace.
  out += "  \"stop_texts\": {\"cannot_open\": " + Json(texts.cannot_open) +
         ", \"malformed\": " + Json(texts.malformed) +
         ", \"layers_out_of_range\": " + Json(texts.layers_out_of_range) +
         ", \"stop_line\": " + Json(texts.stop_line) + "}\n}\n";
  // Not printf, which would take a percent sign in a unit or meaning for a conversion.
  std::fputs(out.c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "-h" || command == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // The argument counts are exact, so a command with one argument too many gets the usage text and
  // status 2, not a partial answer.
  if (command == "parameters" && argc == 2) return Parameters();
  if (command == "columns" && argc == 4) return Columns(argv[2], argv[3]);
  if (command == "json" && argc == 2) return JsonDocument();
  std::fputs(kUsage, stderr);
  return 2;
}
