/*
 * Holds the print-time columns as constant tables and expands them, for a layer count INC and a
 * switch SWC, into a flat list of labelled, uniquely named entries. The order of the rows is the
 * order of the columns: scalars, then single elements, then the layer blocks that SWC selects.
 * Recording walks the same tables through the span accessors and reads a ModelState by the member
 * pointers in the rows, while RecordedColumns takes labels, names and units and needs no state.
 * Moving a row therefore moves the recorded value and its name together.
 */
#include "results/column_list.h"

#include <unordered_map>

#include "textio/formatted_write.h"

namespace quilar {
namespace {

using S = ModelState;
using Source = ScalarColumn::Source;

// Builds a row whose value is a double member of the state. ICOUNT and PI are written out instead,
// with a null member, so a reader must look at source before it follows member.
constexpr ScalarColumn Member(const char* label, double S::*member, const char* unit,
                              const char* meaning) {
  return {label, Source::kMember, member, unit, meaning};
}

// Units follow the example file: lengths in cm, amounts in umol, time in s
// unless the label says otherwise. The program itself has none: it uses the
// numbers as given.
constexpr ScalarColumn kScalars[] = {
    Member("TIME", &S::TIME, "s", "simulated time"),
    Member("TIMEH", &S::TIMEH, "h", "simulated time"),
    Member("TIMED", &S::TIMED, "days", "simulated time"),
    Member("DELT", &S::DELT, "s", "the time step that led to this state"),
    {"ICOUNT", Source::kStepCount, nullptr, "", "passes of the step loop begun so far"},
    Member("TOTALL", &S::TOTALL, "umol", "sum of all pools"),
    Member("TOTSL", &S::TOTSL, "umol", "sum of the soil-side pools"),
    Member("TOTRT", &S::TOTRT, "umol", "taken up by the root so far"),
    Member("TOTTR", &S::TOTTR, "umol", "taken up in the last step"),
    Member("RATIOA", &S::RATIOA, "umol", "(TOTRT + TOTSL) - TOTALL, zero but for rounding"),
    Member("RATIOB", &S::RATIOB, "umol",
           "TOTTR - growth of TOTRT over the last step, zero but for rounding"),
    Member("THILAY", &S::THILAY, "cm", "thickness of every soil layer"),
    Member("V-pot", &S::V, "cm3", "soil volume that belongs to the root (parameter V)"),
    Member("VOLR", &S::VOLR, "cm3", "volume of the root"),
    Member("LI", &S::LI, "cm", "root length"),
    {"PI", Source::kPi, nullptr, "", "the value of pi the program uses, 3.141593"},
    Member("OPPR", &S::OPPR, "cm2", "area of the root surface"),
    Member("ALPHA", &S::ALPHA, "cm/s",
           "IMAX / (KM + CLI), coefficient of the steady-state profile"),
    Member("GAMMA", &S::GAMMA, "", "exponent of the steady-state profile"),
    Member("BD", &S::BD, "g/cm3", "bulk density of the soil"),
    Member("T", &S::T, "cm3/cm3", "volumetric water content (liquid fraction)"),
    Member("FL", &S::FL, "", "impedance factor"),
    Member("DE", &S::DE, "cm2/s", "effective diffusion coefficient, read or derived (SWF)"),
    Member("B", &S::B, "", "buffer power, read or derived (SWE)"),
    Member("CLI", &S::CLI, "umol/cm3", "concentration in solution at the start"),
    Member("V", &S::V, "cm3", "soil volume that belongs to the root"),
    Member("FRAOPT", &S::FRAOPT, "", "read and recorded, not used"),
    Member("DL", &S::DL, "cm2/s", "diffusion coefficient in free solution"),
    Member("KD", &S::Kd, "cm3/g", "sorption coefficient (key Kd)"),
    Member("UP", &S::UP, "cm/s", "water flux at the root surface"),
    Member("R", &S::R, "cm", "root radius"),
    Member("LI", &S::LI, "cm", "root length"),
    Member("IMAX", &S::IMAX, "umol/(cm2 s)", "maximum uptake rate"),
    Member("KM", &S::KM, "umol/cm3", "half-saturation concentration of uptake"),
    Member("CMIN", &S::CMIN, "umol/cm3", "concentration below which there is no uptake"),
    Member("DELTA", &S::DELTA, "s", "largest time step"),
    Member("FTD", &S::FTD, "", "largest fraction of a pool one step may move"),
    Member("FINTIM", &S::FINTIM, "days", "final time"),
    Member("PRDELH", &S::PRDELH, "h", "print interval"),
    Member("RSOIL", &S::RSOIL, "cm", "outer radius of the soil cylinder"),
};
// Counts rows, not distinct values: LI stands twice, and V-pot and V read the same member. Adding
// or dropping a row stops the build until the number is changed too.
static_assert(std::size(kScalars) == 40);

// The fourth field is added to INC unless the third is true. With INC = 10, XR reads element 11,
// XL, UXA and UXR element 10, DXA and MXA element 9, and EXR element 0, so the arrays must reach
// INC + 1.
constexpr ElementColumn kElements[] = {
    {"XR(", "XR", false, 1, &S::XR, "umol", "taken up by the root so far (the root pool)"},
    {"XL(", "XL", false, 0, &S::XL, "umol", "amount in solution in the innermost layer"},
    {"UXA(", "UXA", false, 0, &S::UXA, "umol", "uptake in the last step"},
    {"DXA(", "DXA", false, -1, &S::DXA, "umol",
     "diffusion into the innermost layer in the last step"},
    {"MXA(", "MXA", false, -1, &S::MXA, "umol",
     "mass flow into the innermost layer in the last step"},
    {"UXR(", "UXR", false, 0, &S::UXR, "umol/s", "uptake rate"},
    {"EXR(", "EXR", true, 0, &S::EXR, "umol/s", "supply rate across the outer boundary"},
};

constexpr LayerQuantity kRates[] = {
    {"DXR(", "DXR", &S::DXR, "umol/s", "diffusion rate across face i, inwards"},
    {"MXR(", "MXR", &S::MXR, "umol/s", "mass-flow rate across face i, inwards"},
    {"OXR(", "OXR", &S::OXR, "umol/s", "release rate from the release pool of layer i"},
};
constexpr LayerQuantity kConcentrations[] = {
    {"XLC(", "XLC", &S::XLC, "umol/cm3", "concentration in solution"},
    {"XSC(", "XSC", &S::XSC, "umol/cm3", "sorbed concentration"},
};
// The blank in "XL (" sets these labels apart from the "XL(" of kElements. The name XL is the same
// in both, so RecordedColumns tells them apart by a suffix.
constexpr LayerQuantity kAmounts[] = {
    {"XL (", "XL", &S::XL, "umol", "amount in solution"},
    {"XS(", "XS", &S::XS, "umol", "sorbed amount"},
    {"XO(", "XO", &S::XO, "umol", "release pool"},
};
constexpr LayerQuantity kGeometry[] = {
    {"VOLLAY(", "VOLLAY", &S::VOLLAY, "cm3", "volume of layer i"},
    {"OPPLAY(", "OPPLAY", &S::OPPLAY, "cm2", "area of the outer surface of layer i"},
    {"DISLAY(", "DISLAY", &S::DISLAY, "cm",
     "distance from the root surface to the middle of layer i"},
};

// The value 7 stands in all three lists and so records rates, concentrations and amounts together;
// 0, 1 and 2 pick one of them. Any other value leaves the geometry alone.
constexpr std::int32_t kRateSwitches[] = {0, 7};
constexpr std::int32_t kConcentrationSwitches[] = {1, 7};
constexpr std::int32_t kAmountSwitches[] = {2, 7};

// Geometry lists no switches and depends on its last field being true; with false, BlockRecorded
// would accept it for no SWC.
constexpr LayerBlock kBlocks[] = {
    {"rates", kRates, kRateSwitches, false},
    {"concentrations", kConcentrations, kConcentrationSwitches, false},
    {"amounts", kAmounts, kAmountSwitches, false},
    {"geometry", kGeometry, {}, true},
};

// The resize would also cut a label longer than 12 characters; the longest scalar label has 6.
std::string Padded(const char* text) {
  std::string label(text);
  label.resize(12, ' ');
  return label;
}

}  // namespace

// The spans point into constants with static storage, so callers may keep them.
std::span<const ScalarColumn> ScalarColumns() { return kScalars; }
std::span<const ElementColumn> ElementColumns() { return kElements; }
std::span<const LayerBlock> LayerBlocks() { return kBlocks; }

bool BlockRecorded(const LayerBlock& block, std::int32_t swc) {
  if (block.always) return true;
  for (const std::int32_t value : block.switches) {
    if (value == swc) return true;
  }
  return false;
}

std::string IndexedLabel(const char* prefix, std::int32_t index) {
  char text[11];
  const Item items[] = {Item::Text(prefix), Item::Integer(index), Item::Text(")")};
  FormattedWrite(text, kLabelFormat, items);
  // The length is passed because the buffer is not relied on to end in a NUL. The resize below
  // adds the twelfth character, a blank.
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
    if (index >= 0) name.append("(").append(std::to_string(index)).append(")");
    // Counts the name before its suffix. With INC = 10 and the amounts recorded, the element
    // column takes XL(10), so layer 10 of the block becomes XL(10)_2 with variable XL_2, while
    // layers 1 to 9 stay XL(1) to XL(9) with variable XL.
    const int n = ++seen[name];
    std::string suffix;
    if (n > 1) suffix.append("_").append(std::to_string(n));
    list.push_back({std::move(label), name + suffix, base + suffix, index, unit, meaning});
  };
  for (const ScalarColumn& c : kScalars) add(Padded(c.label), c.label, -1, c.unit, c.meaning);
  for (const ElementColumn& c : kElements) {
    const std::int32_t index = c.at_zero ? 0 : inc + c.offset;
    add(IndexedLabel(c.prefix, index), c.name, index, c.unit, c.meaning);
  }
  for (const LayerBlock& block : kBlocks) {
    if (!BlockRecorded(block, swc)) continue;
    for (const LayerQuantity& q : block.quantities) {
      for (std::int32_t i = 1; i <= inc; ++i)
        add(IndexedLabel(q.prefix, i), q.name, i, q.unit, q.meaning);
    }
  }
  return list;
}

}  // namespace quilar
