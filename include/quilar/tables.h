#pragma once
// The program's own tables, for any tool that reads or writes what the program
// reads or writes: the parameters of the parameter file with their fields, the
// columns of the result table for a layer count and an output switch, and the
// texts the program writes when it stops or fails.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quilar/fields.h"
#include "quilar/stop_texts.h"

namespace quilar {

// The columns of a value field of the kind (quilar/fields.h).
FieldColumns ValueField(ValueKind kind);

// "text", "integer", "real": the kind as the tables and tools name it.
std::string_view ValueKindName(ValueKind kind);

struct ParameterDescription {
  std::string key;  // exactly as the lookup spells it ("Kd")
  ValueKind kind = ValueKind::kReal;
  FieldColumns field;
  std::string meaning;
  std::string unit;       // "" for none; lengths in cm, amounts in umol, as the example file
  int block = 0;          // the intake block that reads it: 1, 2 or 3
  std::string read_when;  // "always", "only when SWE is 2", "only when SWF is 0"
  std::string labels;     // the result columns that record it ("V-pot, V"), "" for none
};

// Every parameter, in the order of their lookups.
std::vector<ParameterDescription> ParameterTable();

// The kind of the parameter whose key is exactly `key`; nothing for a key the
// program does not look up.
std::optional<ValueKind> KindOfParameter(std::string_view key);

enum class ColumnKind { kScalar, kElement, kLayer };

struct ColumnDescription {
  std::string label;        // twelve characters, as the result file has it
  std::string name;         // a name of its own: "TOTRT", "XL(3)", "DXR(120)", "LI_2", "XL(10)_2"
  std::string variable;     // the name without its index: "XL", "XL_2", "LI_2"
  std::int32_t index = -1;  // the layer, face or root (INC + 1); -1 for a scalar
  ColumnKind kind = ColumnKind::kScalar;
  std::string unit;
  std::string meaning;
};

// The columns of every print time of a run with INC layers and switch SWC.
std::vector<ColumnDescription> ColumnList(std::int32_t inc, std::int32_t swc);

// "scalar", "element", "layer".
std::string_view ColumnKindName(ColumnKind kind);

// The units of the tables are spelt in ASCII ("umol/(cm2 s)"); reports and the
// page show them to people with their signs ("µmol/(cm² s)"), in UTF-8, by
// these replacements, made in this order.
struct UnitSign {
  std::string_view plain;
  std::string_view shown;
};
inline constexpr UnitSign kUnitSigns[] = {
    {"umol", "\u00b5mol"}, {"cm2", "cm\u00b2"}, {"cm3", "cm\u00b3"}};

// A unit of the tables as people read it.
std::string ShownUnit(std::string_view unit);

// The balance differences RATIOA = (TOTRT + TOTSL) - TOTALL and RATIOB = TOTTR
// - growth of TOTRT are 0 in exact arithmetic; what remains is rounding. The
// largest share of TOTALL that the rounding of double precision can give each,
// for a run of INC layers: (per_layer x INC + constant) units of roundoff
// (2^-53). RATIOA compares two sums of the 2 x INC pools, each term formed in a
// few steps that round by at most one unit of the number they form, no partial
// sum exceeding TOTALL; RATIOB is the rounding of one addition to the root
// pool, which holds less than TOTALL, and of the subtraction that takes it out.
struct RoundingBand {
  int per_layer = 0;
  int constant = 0;
};
inline constexpr RoundingBand kRatioARoundingBand{7, 2};
inline constexpr RoundingBand kRatioBRoundingBand{0, 2};
inline constexpr double kUnitRoundoff = 0x1p-53;

// The band as a share of TOTALL for INC layers.
double RoundingBandShare(RoundingBand band, std::int32_t inc);

// The result file's lines: a 12-character label, then one 15-character field
// per print time (E15.7), CR LF; the first line is the 12 characters of FILE.
inline constexpr int kResultLabelWidth = 12;
inline constexpr int kResultFieldWidth = 15;

// The layer counts a run takes, kFewestLayers to kMostLayers, are in
// quilar/stop_texts.h, beside the text that states them.

// The texts the program writes when a run stops (quilar/stop_texts.h).
StopTexts ProgramStopTexts();  // kStopTexts

// All of the above as one JSON document, for the tools written in other
// languages (quilar-describe json, lib/quilar/quilar_tables.json): the
// parameters, the parts the column list is built from (scalar columns, element
// columns, layer blocks), the layer range, the balance differences' rounding
// bands, the signs of the units, the result file's widths and the stop texts.
std::string TablesJson();

}  // namespace quilar
