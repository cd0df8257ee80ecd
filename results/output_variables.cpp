#include "results/output_variables.h"

#include <cfenv>
#include <cmath>
#include <string_view>

#include "textio/formatted_write.h"
#include "textio/free_form.h"

namespace quilar {
namespace {

using S = ModelState;

// The smallest magnitude that rounds beyond the largest single-precision value.
constexpr double kSingleOverflow = 0x1.ffffffp+127;

struct Scalar {
  const char* label;
  double S::*member;
};

// Columns 1 to 40 except ICOUNT and PI, which are not double members.
constexpr Scalar kLeadingScalars[] = {
    {"TIME", &S::TIME},
    {"TIMEH", &S::TIMEH},
    {"TIMED", &S::TIMED},
    {"DELT", &S::DELT},
};
constexpr Scalar kTotals[] = {
    {"TOTALL", &S::TOTALL}, {"TOTSL", &S::TOTSL},   {"TOTRT", &S::TOTRT},   {"TOTTR", &S::TOTTR},
    {"RATIOA", &S::RATIOA}, {"RATIOB", &S::RATIOB}, {"THILAY", &S::THILAY}, {"V-pot", &S::V},
    {"VOLR", &S::VOLR},     {"LI", &S::LI},
};
constexpr Scalar kParameters[] = {
    {"OPPR", &S::OPPR}, {"ALPHA", &S::ALPHA},   {"GAMMA", &S::GAMMA},   {"BD", &S::BD},
    {"T", &S::T},       {"FL", &S::FL},         {"DE", &S::DE},         {"B", &S::B},
    {"CLI", &S::CLI},   {"V", &S::V},           {"FRAOPT", &S::FRAOPT}, {"DL", &S::DL},
    {"KD", &S::Kd},     {"UP", &S::UP},         {"R", &S::R},           {"LI", &S::LI},
    {"IMAX", &S::IMAX}, {"KM", &S::KM},         {"CMIN", &S::CMIN},     {"DELTA", &S::DELTA},
    {"FTD", &S::FTD},   {"FINTIM", &S::FINTIM}, {"PRDELH", &S::PRDELH}, {"RSOIL", &S::RSOIL},
};

struct PerLayer {
  const char* prefix;
  std::vector<double> S::*array;
};
constexpr PerLayer kRates[] = {{"DXR(", &S::DXR}, {"MXR(", &S::MXR}, {"OXR(", &S::OXR}};
constexpr PerLayer kConcentrations[] = {{"XLC(", &S::XLC}, {"XSC(", &S::XSC}};
constexpr PerLayer kAmounts[] = {{"XL (", &S::XL}, {"XS(", &S::XS}, {"XO(", &S::XO}};
constexpr PerLayer kGeometry[] = {
    {"VOLLAY(", &S::VOLLAY}, {"OPPLAY(", &S::OPPLAY}, {"DISLAY(", &S::DISLAY}};

// Records columns while the table wants names only at its first print time.
template <typename Real>
class Recorder {
 public:
  explicit Recorder(ResultTable& table) : table_(table), naming_(NamesWanted(table)) {}

  void Value(std::string_view label, double value) {
    RecordValue(table_, naming_ ? label : std::string_view{}, ToSingle(Real(value)));
  }
  void Single(std::string_view label, float value) {
    RecordValue(table_, naming_ ? label : std::string_view{}, value);
  }
  // A per-layer column, labelled prefix + index in I2 + ")".
  void Indexed(const char* prefix, std::int32_t index, double value) {
    if (!naming_) {
      RecordValue(table_, {}, ToSingle(Real(value)));
      return;
    }
    char label[11];
    const Item items[] = {Item::Text(prefix), Item::Integer(index), Item::Text(")")};
    FormattedWrite(label, kLabelFormat, items);
    RecordValue(table_, std::string_view(label, sizeof label), ToSingle(Real(value)));
  }
  void Block(const S& s, std::span<const PerLayer> block) {
    for (const PerLayer& quantity : block) {
      const std::vector<double>& values = s.*quantity.array;
      for (std::int32_t i = 1; i <= s.INC; ++i) Indexed(quantity.prefix, i, values[i]);
    }
  }

 private:
  ResultTable& table_;
  bool naming_;
};

void WriteConsoleLine(const S& s, Console& console) {
  const Item items[] = {Item::Text("TIMED"),     Item::Double(s.TIMED), Item::Text("ICOUNT "),
                        Item::Integer(s.ICOUNT), Item::Double(s.DELT),  Item::Double(s.TOTALL),
                        Item::Double(s.TOTSL),   Item::Double(s.TOTRT), Item::Double(s.RATIOA),
                        Item::Double(s.RATIOB)};
  FreeFormWrite(console, items);
}

template <typename Real>
void Record(const S& s, ResultTable& table) {
  BeginPrintTime(table);
  Recorder<Real> r(table);
  const std::int32_t inc = s.INC;

  for (const Scalar& c : kLeadingScalars) r.Value(c.label, s.*c.member);
  r.Single("ICOUNT", static_cast<float>(s.ICOUNT));
  for (const Scalar& c : kTotals) r.Value(c.label, s.*c.member);
  r.Value("PI", kPi);
  for (const Scalar& c : kParameters) r.Value(c.label, s.*c.member);

  r.Indexed("XR(", inc + 1, s.XR[inc + 1]);
  r.Indexed("XL(", inc, s.XL[inc]);
  r.Indexed("UXA(", inc, s.UXA[inc]);
  r.Indexed("DXA(", inc - 1, s.DXA[inc - 1]);
  r.Indexed("MXA(", inc - 1, s.MXA[inc - 1]);
  r.Indexed("UXR(", inc, s.UXR[inc]);
  r.Indexed("EXR(", 0, s.EXR[0]);

  if (s.SWC == 0 || s.SWC == 7) r.Block(s, kRates);
  if (s.SWC == 1 || s.SWC == 7) r.Block(s, kConcentrations);
  if (s.SWC == 2 || s.SWC == 7) r.Block(s, kAmounts);
  r.Block(s, kGeometry);

  EndPrintTime(table);
}

}  // namespace

float ToSingle(double value) {
  if (std::fabs(value) >= kSingleOverflow) std::feraiseexcept(FE_OVERFLOW);
  return static_cast<float>(value);
}

float ToSingle(Checked value) {
  if (std::fabs(value.v) >= kSingleOverflow) ThrowArithmeticFault(FaultKind::kOverflow);
  return static_cast<float>(value.v);
}

std::int64_t ColumnsPerPrintTime(std::int32_t inc, std::int32_t swc) {
  std::int64_t per_layer = 3;
  if (swc == 0 || swc == 2) per_layer = 6;
  if (swc == 1) per_layer = 5;
  if (swc == 7) per_layer = 11;
  return 47 + per_layer * inc;
}

void RecordPrintTime(const S& s, ResultTable& table, Console& console, Kernels kernels) {
  WriteConsoleLine(s, console);
  if (kernels == Kernels::kChecked) return Record<Checked>(s, table);
  Record<double>(s, table);
}

}  // namespace quilar
