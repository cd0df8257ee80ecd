/*
 * Keeps the recorded columns as constant tables and expands them, for a given INC and SWC, into
 * labels and distinct names. Table rows can carry a pointer to a small reader function, so a
 * caller with a state fetches a value without knowing which part holds it. RecordedColumns walks
 * the scalars, the single elements and then the blocks BlockRecorded admits, and the recording in
 * results/output_variables.cpp makes the same walk through the spans handed out here. Names and
 * values match by position, so a change to one walk needs the same change in the other.
 */
#include "results/column_list.h"

#include <unordered_map>

#include "textio/formatted_write.h"

namespace quilar {
namespace {

using Source = ScalarColumn::Source;

// The reader of the member `kMember` of the part `kPart` of a state.
template <auto kPart, auto kMember>
double ValueIn(const ModelState& state) {
  // The part is picked from the state first, then the member from that part. Both pointers are
  // template arguments, so each pair gives a function of its own that fits the plain function
  // pointer in ScalarColumn, which could not hold captured values.
  return state.*kPart.*kMember;
}
template <auto kPart, auto kMember>
const LayerArray& ArrayIn(const ModelState& state) {
  // This is a reference into the state: no layer array is copied, and the result is valid only
  // while the state lives.
  return state.*kPart.*kMember;
}

// A column of a value of the run, and one of a parameter, which the parameter
// table names.
template <auto kPart, auto kMember>
constexpr ScalarColumn Recorded(const char* label, const char* unit, const char* meaning) {
  // The nullptr says that the value is no model parameter, which is how a reader of the list can
  // tell it from a RecordedParameter row.
  return {label, Source::kValue, &ValueIn<kPart, kMember>, nullptr, unit, meaning};
}
template <auto kMember>
constexpr ScalarColumn RecordedParameter(const char* label, const char* unit, const char* meaning) {
  // One template argument fills both the reader and the parameter pointer, so the value recorded
  // and the parameter named cannot differ.
  return {label,   Source::kValue, &ValueIn<&ModelState::parameters, kMember>,
          kMember, unit,           meaning};
}

// Units follow the example file: lengths in cm, amounts in umol, time in s
// unless the label says otherwise. The program itself has none: it uses the
// numbers as given.
constexpr ScalarColumn kScalars[] = {
    Recorded<&ModelState::clock, &Clock::TIME>("TIME", "s", "simulated time"),
    Recorded<&ModelState::clock, &Clock::TIMEH>("TIMEH", "h", "simulated time"),
    Recorded<&ModelState::clock, &Clock::TIMED>("TIMED", "days", "simulated time"),
    Recorded<&ModelState::clock, &Clock::DELT>("DELT", "s", "the time step that led to this state"),
    {"ICOUNT", Source::kStepCount, nullptr, nullptr, "", "passes of the step loop begun so far"},
    Recorded<&ModelState::totals, &Totals::TOTALL>("TOTALL", "umol", "sum of all pools"),
    Recorded<&ModelState::totals, &Totals::TOTSL>("TOTSL", "umol", "sum of the soil-side pools"),
    Recorded<&ModelState::totals, &Totals::TOTRT>("TOTRT", "umol", "taken up by the root so far"),
    Recorded<&ModelState::totals, &Totals::TOTTR>("TOTTR", "umol", "taken up in the last step"),
    Recorded<&ModelState::totals, &Totals::RATIOA>(
        "RATIOA", "umol", "(TOTRT + TOTSL) - TOTALL, zero but for rounding"),
    Recorded<&ModelState::totals, &Totals::RATIOB>(
        "RATIOB", "umol", "TOTTR - growth of TOTRT over the last step, zero but for rounding"),
    Recorded<&ModelState::grid, &Grid::THILAY>("THILAY", "cm", "thickness of every soil layer"),
    RecordedParameter<&ModelParameters::V>("V-pot", "cm3",
                                           "soil volume that belongs to the root (parameter V)"),
    Recorded<&ModelState::grid, &Grid::VOLR>("VOLR", "cm3", "volume of the root"),
    RecordedParameter<&ModelParameters::LI>("LI", "cm", "root length"),
    {"PI", Source::kPi, nullptr, nullptr, "", "the value of pi the program uses, 3.141593"},
    Recorded<&ModelState::grid, &Grid::OPPR>("OPPR", "cm2", "area of the root surface"),
    Recorded<&ModelState::profile, &StartProfile::ALPHA>(
        "ALPHA", "cm/s", "IMAX / (KM + CLI), coefficient of the steady-state profile"),
    Recorded<&ModelState::profile, &StartProfile::GAMMA>("GAMMA", "",
                                                         "exponent of the steady-state profile"),
    RecordedParameter<&ModelParameters::BD>("BD", "g/cm3", "bulk density of the soil"),
    RecordedParameter<&ModelParameters::T>("T", "cm3/cm3",
                                           "volumetric water content (liquid fraction)"),
    RecordedParameter<&ModelParameters::FL>("FL", "", "impedance factor"),
    RecordedParameter<&ModelParameters::DE>(
        "DE", "cm2/s", "effective diffusion coefficient, read or derived (SWF)"),
    RecordedParameter<&ModelParameters::B>("B", "", "buffer power, read or derived (SWE)"),
    RecordedParameter<&ModelParameters::CLI>("CLI", "umol/cm3",
                                             "concentration in solution at the start"),
    RecordedParameter<&ModelParameters::V>("V", "cm3", "soil volume that belongs to the root"),
    RecordedParameter<&ModelParameters::FRAOPT>("FRAOPT", "", "read and recorded, not used"),
    RecordedParameter<&ModelParameters::DL>("DL", "cm2/s",
                                            "diffusion coefficient in free solution"),
    RecordedParameter<&ModelParameters::Kd>("KD", "cm3/g", "sorption coefficient (key Kd)"),
    RecordedParameter<&ModelParameters::UP>("UP", "cm/s", "water flux at the root surface"),
    RecordedParameter<&ModelParameters::R>("R", "cm", "root radius"),
    RecordedParameter<&ModelParameters::LI>("LI", "cm", "root length"),
    RecordedParameter<&ModelParameters::IMAX>("IMAX", "umol/(cm2 s)", "maximum uptake rate"),
    RecordedParameter<&ModelParameters::KM>("KM", "umol/cm3",
                                            "half-saturation concentration of uptake"),
    RecordedParameter<&ModelParameters::CMIN>("CMIN", "umol/cm3",
                                              "concentration below which there is no uptake"),
    RecordedParameter<&ModelParameters::DELTA>("DELTA", "s", "largest time step"),
    RecordedParameter<&ModelParameters::FTD>("FTD", "",
                                             "largest fraction of a pool one step may move"),
    RecordedParameter<&ModelParameters::FINTIM>("FINTIM", "days", "final time"),
    RecordedParameter<&ModelParameters::PRDELH>("PRDELH", "h", "print interval"),
    Recorded<&ModelState::grid, &Grid::RSOIL>("RSOIL", "cm", "outer radius of the soil cylinder"),
};
// The count includes repeats: LI stands twice, and parameter V stands both as V-pot and as V.
// Adding or dropping a row stops the build here until the number is changed too, and it shifts the
// position of the columns that follow.
static_assert(std::size(kScalars) == 40);

// The number after at_zero is the offset from INC. With INC = 10, XR is read at 11, one past the
// last layer, XL, UXA and UXR at 10, and DXA and MXA at 9. EXR is read at 0, where at_zero makes
// the offset irrelevant.
constexpr ElementColumn kElements[] = {
    {"XR(", "XR", false, 1, &ArrayIn<&ModelState::pools, &Pools::XR>, "umol",
     "taken up by the root so far (the root pool)"},
    {"XL(", "XL", false, 0, &ArrayIn<&ModelState::pools, &Pools::XL>, "umol",
     "amount in solution in the innermost layer"},
    {"UXA(", "UXA", false, 0, &ArrayIn<&ModelState::amounts, &StepAmounts::UXA>, "umol",
     "uptake in the last step"},
    {"DXA(", "DXA", false, -1, &ArrayIn<&ModelState::amounts, &StepAmounts::DXA>, "umol",
     "diffusion into the innermost layer in the last step"},
    {"MXA(", "MXA", false, -1, &ArrayIn<&ModelState::amounts, &StepAmounts::MXA>, "umol",
     "mass flow into the innermost layer in the last step"},
    {"UXR(", "UXR", false, 0, &ArrayIn<&ModelState::rates, &Rates::UXR>, "umol/s", "uptake rate"},
    {"EXR(", "EXR", true, 0, &ArrayIn<&ModelState::rates, &Rates::EXR>, "umol/s",
     "supply rate across the outer boundary"},
};

// Row order within a block is column order: DXR for all layers comes first, then MXR for all
// layers, then OXR.
constexpr LayerQuantity kRates[] = {
    {"DXR(", "DXR", &ArrayIn<&ModelState::rates, &Rates::DXR>, "umol/s",
     "diffusion rate across face i, inwards"},
    {"MXR(", "MXR", &ArrayIn<&ModelState::rates, &Rates::MXR>, "umol/s",
     "mass-flow rate across face i, inwards"},
    {"OXR(", "OXR", &ArrayIn<&ModelState::rates, &Rates::OXR>, "umol/s",
     "release rate from the release pool of layer i"},
};
// With two quantities instead of three, this block makes a row for SWC = 1 shorter by INC columns
// than one for SWC = 0 or 2.
constexpr LayerQuantity kConcentrations[] = {
    {"XLC(", "XLC", &ArrayIn<&ModelState::pools, &Pools::XLC>, "umol/cm3",
     "concentration in solution"},
    {"XSC(", "XSC", &ArrayIn<&ModelState::pools, &Pools::XSC>, "umol/cm3", "sorbed concentration"},
};
// The blank in "XL (" belongs to the printed prefix only. The name is XL, as in kElements, so the
// column for layer INC meets a name already taken and RecordedColumns gives it a suffix.
constexpr LayerQuantity kAmounts[] = {
    {"XL (", "XL", &ArrayIn<&ModelState::pools, &Pools::XL>, "umol", "amount in solution"},
    {"XS(", "XS", &ArrayIn<&ModelState::pools, &Pools::XS>, "umol", "sorbed amount"},
    {"XO(", "XO", &ArrayIn<&ModelState::pools, &Pools::XO>, "umol", "release pool"},
};
constexpr LayerQuantity kGeometry[] = {
    {"VOLLAY(", "VOLLAY", &ArrayIn<&ModelState::grid, &Grid::VOLLAY>, "cm3", "volume of layer i"},
    {"OPPLAY(", "OPPLAY", &ArrayIn<&ModelState::grid, &Grid::OPPLAY>, "cm2",
     "area of the outer surface of layer i"},
    {"DISLAY(", "DISLAY", &ArrayIn<&ModelState::grid, &Grid::DISLAY>, "cm",
     "distance from the root surface to the middle of layer i"},
};

// 7 stands in all three switch lists and so records rates, concentrations and amounts together,
// while 0, 1 and 2 pick one block each. A value in none of them, such as 3, leaves only the
// geometry.
constexpr std::int32_t kRateSwitches[] = {0, 7};
constexpr std::int32_t kConcentrationSwitches[] = {1, 7};
constexpr std::int32_t kAmountSwitches[] = {2, 7};

// The spans point into the constant arrays above, which last as long as the program, so a copied
// block stays valid. Geometry lists no switches and depends on its last field; with false there it
// would match no SWC.
constexpr LayerBlock kBlocks[] = {
    {"rates", kRates, kRateSwitches, false},
    {"concentrations", kConcentrations, kConcentrationSwitches, false},
    {"amounts", kAmounts, kAmountSwitches, false},
    {"geometry", kGeometry, {}, true},
};

std::string Padded(const char* text) {
  std::string label(text);
  // resize pads as well as cuts: "TIME" gets eight blanks, while a label of more than 12
  // characters would lose its end. The longest scalar label has six.
  label.resize(12, ' ');
  return label;
}

}  // namespace

std::span<const ScalarColumn> ScalarColumns() { return kScalars; }
std::span<const ElementColumn> ElementColumns() { return kElements; }
std::span<const LayerBlock> LayerBlocks() { return kBlocks; }

// The name list, the recording and ColumnsPerPrintTime all ask here, which keeps names, values and
// count in step. An unlisted SWC is no error; it gives false.
bool BlockRecorded(const LayerBlock& block, std::int32_t swc) {
  if (block.always) return true;
  for (const std::int32_t value : block.switches) {
    if (value == swc) return true;
  }
  return false;
}

std::string IndexedLabel(const char* prefix, std::int32_t index) {
  // Enough for the longest label in the tables: "VOLLAY(" takes seven characters, the index two
  // and the parenthesis one, ten in all. Check this size before adding a longer prefix.
  char text[11];
  const Item items[] = {Item::Text(prefix), Item::Integer(index), Item::Text(")")};
  FormattedWrite(text, kLabelFormat, items);
  // The length is given explicitly, so no terminating zero is needed and the whole field is taken.
  // The resize then adds one blank to its 11 characters.
  std::string label(text, sizeof text);
  label.resize(12, ' ');
  return label;
}

std::vector<ColumnEntry> RecordedColumns(std::int32_t inc, std::int32_t swc) {
  std::vector<ColumnEntry> list;
  std::unordered_map<std::string, int> seen;
  // A name that an earlier column has gets "_2", "_3", ...
  const auto add = [&](std::string label, const char* quantity, std::int32_t index,
                       const char* unit, const char* meaning) {
    const std::string base = quantity;
    std::string name = base;
    // 0 is a real index, so EXR becomes "EXR(0)"; only the -1 of a scalar leaves the name bare.
    // The index is written in full, which keeps layers 100 and 101 apart where the label's two
    // digits cannot.
    if (index >= 0) name.append("(").append(std::to_string(index)).append(")");
    // Counted per name with its index. With INC = 10 and SWC = 2, kElements brings XL(10) first,
    // without suffix. Layer 10 of the amounts block raises the count to 2 and becomes XL(10)_2
    // with variable XL_2, while layers 1 to 9 keep the variable XL.
    const int n = ++seen[name];
    std::string suffix;
    if (n > 1) suffix.append("_").append(std::to_string(n));
    list.push_back({std::move(label), name + suffix, base + suffix, index, unit, meaning});
  };
  for (const ScalarColumn& c : kScalars) add(Padded(c.label), c.label, -1, c.unit, c.meaning);
  for (const ElementColumn& c : kElements) {
    // Record in results/output_variables.cpp computes the index by the same rule; if the two
    // differed, a name would stand for another element than the one recorded.
    const std::int32_t index = c.at_zero ? 0 : inc + c.offset;
    add(IndexedLabel(c.prefix, index), c.name, index, c.unit, c.meaning);
  }
  for (const LayerBlock& block : kBlocks) {
    if (!BlockRecorded(block, swc)) continue;
    for (const LayerQuantity& q : block.quantities) {
      // Layers count from 1, so element 0 gets no column here, and an INC of 0 adds none.
      for (std::int32_t i = 1; i <= inc; ++i)
        add(IndexedLabel(q.prefix, i), q.name, i, q.unit, q.meaning);
    }
  }
  return list;
}

}  // namespace quilar
