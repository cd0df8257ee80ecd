// The program's tables as the public interface gives them: copies of the
// parameter set's table, the output variable set's column list and the run
// driver's texts, in plain types.
#include "quilar/tables.h"

#include "model/model_state.h"
#include "params/parameter_set.h"
#include "results/column_list.h"
#include "results/result_table.h"
#include "run/run_driver.h"
#include "textio/output_fields.h"

namespace quilar {
namespace {

// The labels of the scalar columns that record a real parameter.
std::string LabelsOf(const ParameterInfo& parameter) {
  // A column belongs to the parameter when both hold the same `real` pointer; names are not
  // compared. Several labels are joined as "A, B", and a parameter without a real member gives
  // empty text.
  std::string labels;
  if (parameter.real == nullptr) return labels;
  for (const ScalarColumn& column : ScalarColumns()) {
    if (column.parameter == nullptr || column.parameter != parameter.real) continue;
    if (!labels.empty()) labels += ", ";
    labels += column.label;
  }
  return labels;
}

// The public widths are constants of their own; these checks stop the build if they drift from the
// widths the writer uses.
static_assert(kResultLabelWidth == std::tuple_size_v<Label>);
static_assert(kResultFieldWidth == kE15_7Width);

}  // namespace

FieldColumns ValueField(ValueKind kind) { return ValueColumns(kind); }

// The real kind leaves the switch for the last return, which also serves a value outside the
// enumeration.
std::string_view ValueKindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::kText:
      return "text";
    case ValueKind::kInteger:
      return "integer";
    case ValueKind::kReal:
      break;
  }
  return "real";
}

// The band grows linearly with the layer count: with per_layer 2, constant 3 and 10 layers it is
// 23 unit roundoffs.
double RoundingBandShare(RoundingBand band, std::int32_t inc) {
  return (band.per_layer * static_cast<double>(inc) + band.constant) * kUnitRoundoff;
}

std::string_view ColumnKindName(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::kScalar:
      break;
    case ColumnKind::kElement:
      return "element";
    case ColumnKind::kLayer:
      return "layer";
  }
  return "scalar";
}

std::vector<ParameterDescription> ParameterTable() {
  std::vector<ParameterDescription> table;
  for (const ParameterInfo& p : Parameters()) {
    // The values are matched to the fields of ParameterDescription by position, so their order
    // must follow that type.
    table.push_back({p.key, p.kind, ValueField(p.kind), p.meaning, p.unit, IntakeBlock(p),
                     ReadCondition(p), LabelsOf(p)});
  }
  return table;
}

std::optional<ValueKind> KindOfParameter(std::string_view key) {
  const ParameterInfo* const parameter = FindParameter(key);
  if (parameter == nullptr) return std::nullopt;
  return parameter->kind;
}

std::vector<ColumnDescription> ColumnList(std::int32_t inc, std::int32_t swc) {
  std::vector<ColumnDescription> list;
  const std::size_t scalars = ScalarColumns().size();
  const std::size_t elements = ElementColumns().size();
  std::size_t at = 0;
  for (const ColumnEntry& entry : RecordedColumns(inc, swc)) {
    // The kind is told from the position alone, which relies on RecordedColumns giving all scalars
    // first, then all elements, then the layers. With 5 scalars and 2 elements, positions 0 to 4
    // are scalar, 5 and 6 element, and 7 onwards layer.
    const ColumnKind kind = at < scalars              ? ColumnKind::kScalar
                            : at < scalars + elements ? ColumnKind::kElement
                                                      : ColumnKind::kLayer;
    list.push_back(
        {entry.label, entry.name, entry.variable, entry.index, kind, entry.unit, entry.meaning});
    ++at;
  }
  return list;
}

std::string ShownUnit(std::string_view unit) {
  std::string shown(unit);
  for (const UnitSign& sign : kUnitSigns) {
    // The search resumes behind the inserted text, so a shown form that contains its own plain
    // form is not replaced again without end. Later signs do see what earlier ones put in, so the
    // order of kUnitSigns can matter, and no plain form may be empty.
    for (std::size_t at = shown.find(sign.plain); at != std::string::npos;
         at = shown.find(sign.plain, at + sign.shown.size())) {
      shown.replace(at, sign.plain.size(), sign.shown);
    }
  }
  return shown;
}

StopTexts ProgramStopTexts() { return kStopTexts; }

}  // namespace quilar
