// The program's tables as one JSON document, for the tools written in other
// languages: read from the same lists as ParameterTable and ColumnList.

#include <cstdio>
#include <string>
#include <string_view>

#include "quilar/tables.h"
#include "quilar/version.h"
#include "results/column_list.h"

namespace quilar {
namespace {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters
    // without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

// Builds the document by hand in one pass, so the commas, brackets and line breaks between
// sections are split over neighbouring statements; a section added or moved must keep them
// matched. Texts go through JsonString, and numbers are written bare.
std::string TablesJson() {
  std::string out = "{\n  \"version\": " + JsonString(kVersion) + ",\n  \"parameters\": [\n";
  bool first = true;
  for (const ParameterDescription& p : ParameterTable()) {
    // The separator goes before each entry but the first, so no comma trails the last one, and an
    // empty list still gives a valid array.
    out += first ? "" : ",\n";
    first = false;
    out +=
        "    {\"key\": " + JsonString(p.key) + ", \"kind\": " + JsonString(ValueKindName(p.kind)) +
        ", \"first_column\": " + std::to_string(p.field.first) +
        ", \"last_column\": " + std::to_string(p.field.last) +
        ", \"meaning\": " + JsonString(p.meaning) + ", \"unit\": " + JsonString(p.unit) +
        ", \"block\": " + std::to_string(p.block) + ", \"read_when\": " + JsonString(p.read_when) +
        ", \"labels\": " + JsonString(p.labels) + "}";
  }
  out += "\n  ],\n  \"scalar_columns\": [\n";
  first = true;
  for (const ScalarColumn& c : ScalarColumns()) {
    out += first ? "" : ",\n";
    first = false;
    out += "    {\"label\": " + JsonString(c.label) + ", \"unit\": " + JsonString(c.unit) +
           ", \"meaning\": " + JsonString(c.meaning) + "}";
  }
  out += "\n  ],\n  \"element_columns\": [\n";
  first = true;
  for (const ElementColumn& c : ElementColumns()) {
    out += first ? "" : ",\n";
    first = false;
    // at_zero is tested first and overrides the offset. Only the sign of the offset counts after
    // that, so the texts fit offsets of -1, 0 and 1.
    out += "    {\"prefix\": " + JsonString(c.prefix) + ", \"index\": " +
           JsonString(c.at_zero       ? "0"
                      : c.offset == 0 ? "INC"
                      : c.offset > 0  ? "INC+1"
                                      : "INC-1") +
           ", \"unit\": " + JsonString(c.unit) + ", \"meaning\": " + JsonString(c.meaning) + "}";
  }
  out += "\n  ],\n  \"layer_blocks\": [\n";
  first = true;
  for (const LayerBlock& block : LayerBlocks()) {
    out += first ? "" : ",\n";
    first = false;
    out += "    {\"name\": " + JsonString(block.name) + ", \"recorded_by_swc\": ";
    // The value of this key is either the string "every value" or an array of SWC numbers, so a
    // reader must accept both types.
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
      const LayerQuantity& q = block.quantities[i];
      // The std::string is needed here because two C strings cannot be joined with a plus sign.
      out += std::string(i ? ", " : "") + "{\"prefix\": " + JsonString(q.prefix) +
             ", \"unit\": " + JsonString(q.unit) + ", \"meaning\": " + JsonString(q.meaning) + "}";
    }
    out += "]}";
  }
  const StopTexts texts = ProgramStopTexts();
  out += "\n  ],\n  \"layers\": {\"fewest\": " + std::to_string(kFewestLayers) +
         ", \"most\": " + std::to_string(kMostLayers) + "},\n";
  // Only the two coefficients are written. A reader gets the band as RoundingBandShare does:
  // per_layer times INC, plus constant, all times unit_roundoff.
  const auto band = [](const RoundingBand& b) {
    return "{\"per_layer\": " + std::to_string(b.per_layer) +
           ", \"constant\": " + std::to_string(b.constant) + "}";
  };
  char roundoff[32];
  // Seventeen significant digits let a double be read back exactly. std::to_string writes six
  // decimals and would turn a value such as 1e-8 into 0.000000.
  std::snprintf(roundoff, sizeof roundoff, "%.17g", kUnitRoundoff);
  out += "  \"balance_rounding\": {\"unit_roundoff\": " + std::string(roundoff) +
         ", \"RATIOA\": " + band(kRatioARoundingBand) +
         ", \"RATIOB\": " + band(kRatioBRoundingBand) + "},\n";
  // Each sign is a pair of plain and shown form. The pairs keep the order of kUnitSigns, in which
  // ShownUnit applies them.
  out += "  \"unit_signs\": [";
  first = true;
  for (const UnitSign& sign : kUnitSigns) {
    out += std::string(first ? "" : ", ") + "[" + JsonString(sign.plain) + ", " +
           JsonString(sign.shown) + "]";
    first = false;
  }
  out += "],\n";
  out += "  \"result_file\": {\"label_width\": " + std::to_string(kResultLabelWidth) +
         ", \"field_width\": " + std::to_string(kResultFieldWidth) + "},\n";
  // The last member closes the document, so it ends without a comma.
  out += "  \"stop_texts\": {\"cannot_open\": " + JsonString(texts.cannot_open) +
         ", \"malformed\": " + JsonString(texts.malformed) +
         ", \"layers_out_of_range\": " + JsonString(texts.layers_out_of_range) +
         ", \"stop_line\": " + JsonString(texts.stop_line) + "}\n}\n";
  return out;
}

}  // namespace quilar
