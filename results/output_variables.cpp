/*
 * Turns a model state into a console line and one table row of single-precision values. Both entry
 * points run the same Record template and differ only in its number type, which selects the
 * ToSingle overload and with it what an overflow does. Record opens the row, sends each column of
 * the shared list through a Recorder and closes the row, so the list alone decides which columns
 * there are and in what order.
 */
#include "results/output_variables.h"

#include <cfenv>
#include <cmath>
#include <string_view>

#include "results/column_list.h"
#include "textio/free_form.h"

namespace quilar {
namespace {

// The smallest magnitude that rounds beyond the largest single-precision value.
constexpr double kSingleOverflow = 0x1.ffffffp+127;

// Records columns while the table wants names only at its first print time.
template <typename Real>
class Recorder {
 public:
  // Asked once per row, so a row is recorded either with names throughout or with none.
  explicit Recorder(ResultTable& table) : table_(table), naming_(NamesWanted(table)) {}

  void Value(const char* label, double value) {
    AtLayer<Real>(label, -1, [&] {
      RecordValue(table_, naming_ ? std::string_view(label) : std::string_view{},
                  ToSingle(Real(value)));
    });
  }
  void Single(const char* label, float value) {
    RecordValue(table_, naming_ ? std::string_view(label) : std::string_view{}, value);
  }
  // A per-layer column, labelled prefix + index in I2 + ")".
  void Indexed(const char* prefix, const char* name, std::int32_t index, double value) {
    AtLayer<Real>(name, index, [&] {
      // Without names the label is not even formatted, which spares building a string for each
      // layer column of the later rows.
      if (!naming_) {
        RecordValue(table_, {}, ToSingle(Real(value)));
        return;
      }
      RecordValue(table_, IndexedLabel(prefix, index), ToSingle(Real(value)));
    });
  }

 private:
  ResultTable& table_;
  bool naming_;
};

void WriteConsoleLine(const ModelState& s, Console& console) {
  const Item items[] = {Item::Text("TIMED"),           Item::Double(s.clock.TIMED),
                        Item::Text("ICOUNT "),         Item::Integer(s.clock.ICOUNT),
                        Item::Double(s.clock.DELT),    Item::Double(s.totals.TOTALL),
                        Item::Double(s.totals.TOTSL),  Item::Double(s.totals.TOTRT),
                        Item::Double(s.totals.RATIOA), Item::Double(s.totals.RATIOB)};
  FreeFormWrite(console, items);
}

// The column list in its order (results/column_list.h).
template <typename Real>
void Record(const ModelState& s, ResultTable& table) {
  BeginPrintTime(table);
  Recorder<Real> r(table);
  const std::int32_t inc = s.parameters.INC;
  for (const ScalarColumn& c : ScalarColumns()) {
    switch (c.source) {
      case ScalarColumn::Source::kValue:
        r.Value(c.label, c.value(s));
        break;
      case ScalarColumn::Source::kStepCount:
        // The count skips the overflow test, but a float holds whole numbers exactly only up to
        // 16777216; 16777217 is recorded as 16777216.
        r.Single(c.label, static_cast<float>(s.clock.ICOUNT));
        break;
      case ScalarColumn::Source::kPi:
        r.Value(c.label, kPi);
        break;
    }
  }
  for (const ElementColumn& c : ElementColumns()) {
    const std::int32_t index = c.at_zero ? 0 : inc + c.offset;
    // The offsets run from -1 to 1, so INC must be at least 1 and the XR array must reach element
    // INC + 1.
    r.Indexed(c.prefix, c.name, index, c.array(s)[static_cast<std::size_t>(index)]);
  }
  for (const LayerBlock& block : LayerBlocks()) {
    if (!BlockRecorded(block, s.parameters.SWC)) continue;
    for (const LayerQuantity& q : block.quantities) {
      const LayerArray& values = q.array(s);
      for (std::int32_t i = 1; i <= inc; ++i)
        r.Indexed(q.prefix, q.name, i, values[static_cast<std::size_t>(i)]);
    }
  }
  EndPrintTime(table);
}

}  // namespace

float ToSingle(double value) {
  // The limit lies halfway between the largest float and 2^128, and a tie rounds up to infinity,
  // hence >= and not >. A NaN compares false and passes through without the flag.
  if (std::fabs(value) >= kSingleOverflow) std::feraiseexcept(FE_OVERFLOW);
  return static_cast<float>(value);
}

float ToSingle(Checked value) {
  if (std::fabs(value.v) >= kSingleOverflow) ThrowArithmeticFault(FaultKind::kOverflow);
  return static_cast<float>(value.v);
}

std::int64_t ColumnsPerPrintTime(std::int32_t inc, std::int32_t swc) {
  std::int64_t per_layer = 0;
  for (const LayerBlock& block : LayerBlocks()) {
    if (BlockRecorded(block, swc)) per_layer += static_cast<std::int64_t>(block.quantities.size());
  }
  // With INC = 10 and SWC = 0, rates and geometry give 3 + 3 quantities, so 40 + 7 + 6 * 10 = 107
  // columns. The product is formed in 64 bits.
  return static_cast<std::int64_t>(ScalarColumns().size() + ElementColumns().size()) +
         per_layer * inc;
}

void RecordPrintTime(const ModelState& s, ResultTable& table, Console& console) {
  // The console line goes first, so it has been written even when a value then overflows and
  // Record throws.
  WriteConsoleLine(s, console);
  Record<Checked>(s, table);
}

void RecordPrintTimeFast(const ModelState& s, ResultTable& table, Console& console) {
  WriteConsoleLine(s, console);
  Record<double>(s, table);
}

}  // namespace quilar
