/*
 * Checks what a print time records: the number of columns for a layer count and switch SWC, their
 * twelve-character labels, some of the values, and the narrowing of doubles to single precision.
 * State builds a start state, Record puts it through RecordPrintTimeFast into a fresh table, and
 * the tests read that table back with Name and Value, which count columns and rows from 1.
 */
#include "results/output_variables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "model/fault_flags.h"
#include "model/tests/soil.h"

namespace quilar {
namespace {

ModelState State(int inc, int swc) {
  ModelState s = PotassiumSoil(inc);
  s.parameters.SWC = swc;
  return BuildStart(s);
}

// The state does not change between print times, so with `times` above 1 all rows come from the
// same input.
ResultTable Record(const ModelState& s, int times = 1) {
  ResultTable t;
  Console console;  // the console line is checked elsewhere
  for (int n = 0; n < times; ++n) RecordPrintTimeFast(s, t, console);
  return t;
}

// A label has no terminating zero, so its length is passed along; trailing blanks stay, and
// expected labels must be padded to 12 characters.
std::string Name(const ResultTable& t, int c) {
  const Label& label = t.names[static_cast<std::size_t>(c - 1)];
  return std::string(label.data(), label.size());
}

TEST(OutputVariables, ColumnCountsBySwitch) {
  struct Row {
    int swc;
    int columns;
  };
  // For 10 layers, SWC 3 and -1 give 3 columns per layer; SWC 7 gives all blocks, 30 + 20 + 30 +
  // 30 = 110.
  for (const Row& row : {Row{0, 47 + 60}, Row{1, 47 + 50}, Row{2, 47 + 60}, Row{7, 47 + 110},
                         Row{3, 47 + 30}, Row{-1, 47 + 30}}) {
    const ResultTable t = Record(State(10, row.swc));
    EXPECT_EQ(row.columns, ColumnCount(t)) << "SWC " << row.swc;
    EXPECT_EQ(row.columns, ColumnsPerPrintTime(10, row.swc));
  }
}

TEST(OutputVariables, TenLayersAllBlocks) {
  const ResultTable t = Record(State(10, 7));
  ASSERT_EQ(157, ColumnCount(t));
  struct Row {
    int column;
    const char* label;
  };
  for (const Row& row :
       {Row{1, "TIME        "}, Row{5, "ICOUNT      "}, Row{13, "V-pot       "},
        Row{16, "PI          "}, Row{29, "KD          "}, Row{32, "LI          "},
        Row{40, "RSOIL       "}, Row{41, "XR(11)      "}, Row{42, "XL(10)      "},
        Row{44, "DXA( 9)     "}, Row{47, "EXR( 0)     "}, Row{48, "DXR( 1)     "},
        Row{58, "MXR( 1)     "}, Row{78, "XLC( 1)     "}, Row{98, "XL ( 1)     "},
        Row{128, "VOLLAY( 1)  "}, Row{137, "VOLLAY(10)  "}, Row{157, "DISLAY(10)  "}}) {
    EXPECT_EQ(row.label, Name(t, row.column)) << "column " << row.column;
  }
  EXPECT_EQ(static_cast<float>(3.141593), Value(t, 16, 1));
}

TEST(OutputVariables, SingleLayerLabels) {
  const ResultTable t = Record(State(1, 7));
  ASSERT_EQ(58, ColumnCount(t));
  const char* labels[] = {"XR( 2)      ", "XL( 1)      ", "UXA( 1)     ", "DXA( 0)     ",
                          "MXA( 0)     ", "UXR( 1)     ", "EXR( 0)     "};
  for (int c = 41; c <= 47; ++c) EXPECT_EQ(labels[c - 41], Name(t, c));
}

TEST(OutputVariables, IndicesOfHundredAndMoreShowStars) {
  // The index field is two characters wide, so 99 still shows and 100 turns into stars. Three
  // columns per layer put the last one at 47 + 3 * 120 = 407.
  const ResultTable t = Record(State(120, 3));
  EXPECT_EQ("XR(**)      ", Name(t, 41));
  EXPECT_EQ("XL(**)      ", Name(t, 42));
  EXPECT_EQ("VOLLAY(99)  ", Name(t, 47 + 99));
  EXPECT_EQ("VOLLAY(**)  ", Name(t, 47 + 100));
  EXPECT_EQ("DISLAY(**)  ", Name(t, 47 + 360));
}

TEST(OutputVariables, RepeatedQuantitiesHoldTheSameValues) {
  const ModelState s = State(10, 7);
  const ResultTable t = Record(s, 2);
  for (int r = 1; r <= 2; ++r) {
    EXPECT_EQ(Value(t, 13, r), Value(t, 26, r));
    EXPECT_EQ(Value(t, 15, r), Value(t, 32, r));
    // XL( 1) is column 98, so XL(10) is column 107 and must equal column 42.
    EXPECT_EQ(Value(t, 42, r), Value(t, 98 + 9, r));
  }
}

TEST(OutputVariables, SinglePrecisionRounding) {
  EXPECT_EQ(0.1f, ToSingle(0.1));
  // The last double below the midpoint between the largest float and 2^128 still rounds down.
  EXPECT_EQ(3.4028234663852886e38f, ToSingle(0x1.fffffefffffffp+127));
  EXPECT_EQ(0.0f, ToSingle(1e-50));
  EXPECT_EQ(std::numeric_limits<float>::denorm_min(), ToSingle(1.5e-45));
}

// The checked conversion throws at the overflow; the fast one raises the flag
// that the step loop reads, as the processor's conversion does.
TEST(OutputVariables, TooLargeForSinglePrecisionIsAnOverflow) {
  // The first value is that midpoint itself: the tie goes to 2^128, which a float cannot hold.
  for (const double value : {0x1.ffffffp+127, -1e39}) {
    EXPECT_THROW(ToSingle(Checked(value)), ArithmeticFault);
    const FloatingPointEnvironment environment;
    ToSingle(value);
    if (kHasFaultFlags) {
      EXPECT_TRUE(FaultFlagsRaised());
    }
  }
  const FloatingPointEnvironment environment;
  EXPECT_EQ(3.4028234663852886e38f, ToSingle(Checked(0x1.fffffefffffffp+127)));
  EXPECT_EQ(3.4028234663852886e38f, ToSingle(0x1.fffffefffffffp+127));
  EXPECT_FALSE(FaultFlagsRaised());
}

}  // namespace
}  // namespace quilar
