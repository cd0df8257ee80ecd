/*
 * Tests the two steps between a result file and its named values: parsing one field and
 * recognising the list of column labels. The field tests use literal texts and a round trip
 * through the program's own writer. The layout tests take their labels from ProgramLabels, which
 * records a print time, so they follow the recorder itself; the failure cases then damage that
 * list.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <set>

#include "analyses/table/column_layout.h"
#include "analyses/table/e15_field.h"
#include "model/model_state.h"
#include "results/output_variables.h"
#include "results/result_table.h"
#include "textio/console.h"
#include "textio/output_fields.h"

namespace quilar::table {
namespace {

TEST(E15Field, ReadsTheFieldsTheProgramWrites) {
  EXPECT_EQ(ParseE15Field("   .3600000E+04"), 3600.0F);
  EXPECT_EQ(ParseE15Field("  -.1234560E+03"), -123.456F);
  EXPECT_EQ(ParseE15Field("   .0000000E+00"), 0.0F);
  // The smallest positive subnormal float has to survive and not be taken as 0 or as an underflow
  // error.
  EXPECT_EQ(ParseE15Field("   .1401298E-44"), std::nextafter(0.0F, 1.0F));
}

TEST(E15Field, RefusesEverythingElse) {
  // Each text breaks one part of the form, such as a one-digit exponent, eight digits, a D
  // exponent or a 16th character. The value .3402824E+39 has the right form but lies just above
  // the largest float, about 3.4028235E+38.
  for (const char* field : {"    3600.000000", "   .3600000E+4 ", "  .36000000E+04",
                            "1#INF..........", "               ", "   .3600000D+04",
                            "   .3402824E+39", "   .36000x0E+04", "   .3600000E+04 "}) {
    EXPECT_FALSE(ParseE15Field(field)) << field;
  }
}

// Whatever single-precision value the program records, the file's seven digits
// and the CSV's shortest text read back as one and the same value.
TEST(E15Field, CsvTextReadsBackAsTheFileValue) {
  // The fixed seed gives the same patterns in every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::uniform_int_distribution<std::uint32_t> bits;
  for (int i = 0; i < 200000; ++i) {
    float recorded;
    const std::uint32_t pattern = bits(random);
    std::memcpy(&recorded, &pattern, sizeof recorded);
    // Random bits also give infinities and NaNs, which have no digits to compare.
    if (!std::isfinite(recorded)) continue;
    std::string field;
    AppendE15_7(field, recorded);
    const std::optional<float> from_file = ParseE15Field(field);
    ASSERT_TRUE(from_file) << field;
    char text[kNumberTextMax];
    char* end = PutNumberText(text, *from_file);
    float from_csv = 0.0F;
    ASSERT_EQ(std::from_chars(text, end, from_csv).ec, std::errc());
    // The comparison is with the value from the file, not with recorded: seven digits do not
    // always identify a float. Comparing bytes also tells -0 from 0, which == would not.
    ASSERT_EQ(std::memcmp(&from_csv, &*from_file, sizeof(float)), 0) << field;
  }
}

// The labels the program itself records for INC layers and switch SWC.
std::vector<FileLabel> ProgramLabels(std::int32_t inc, std::int32_t swc) {
  ModelState state;
  state.parameters.INC = inc;
  state.parameters.SWC = swc;
  AllocateLayers(state);
  ResultTable table;
  Console console;  // the print-time line is not wanted here
  RecordPrintTimeFast(state, table, console);
  std::vector<FileLabel> labels;
  for (const Label& name : table.names) labels.push_back(name);
  return labels;
}

TEST(ColumnLayout, RecognisesEveryColumnListTheProgramRecords) {
  // 99, 100 and 101 lie on both sides of the step to three-digit layer numbers.
  for (const std::int32_t inc : {1, 2, 10, 99, 100, 101, 150}) {
    for (const std::int32_t swc : {0, 1, 2, 7, 3}) {
      const std::vector<FileLabel> labels = ProgramLabels(inc, swc);
      ColumnLayout layout;
      ScanProblem problem;
      ASSERT_TRUE(RecogniseLayout(labels, layout, problem))
          << "INC " << inc << " SWC " << swc << ": line " << problem.line << " " << problem.message;
      EXPECT_EQ(layout.inc, inc);
      EXPECT_EQ(layout.swc, swc);
      std::set<std::string> wide;
      std::set<std::pair<std::string, std::int32_t>> long_keys;
      for (const ColumnName& column : layout.columns) {
        EXPECT_TRUE(wide.insert(column.wide).second) << column.wide;
        // A column without a layer counts as -1, because 0 occurs as an index, as in EXR(0).
        EXPECT_TRUE(long_keys.insert({column.variable, column.layer.value_or(-1)}).second)
            << column.variable;
      }
    }
  }
}

TEST(ColumnLayout, NamesRepeatedAndStarredLabels) {
  // With INC 120 the expected indices 121 and 119 are INC + 1 and INC - 1.
  const std::vector<FileLabel> labels = ProgramLabels(120, 7);
  ColumnLayout layout;
  ScanProblem problem;
  ASSERT_TRUE(RecogniseLayout(labels, layout, problem));
  const auto& c = layout.columns;
  EXPECT_EQ(c[14].wide, "LI");
  EXPECT_EQ(c[31].wide, "LI_2");
  EXPECT_EQ(c[12].wide, "V-pot");
  EXPECT_EQ(c[25].wide, "V");
  EXPECT_EQ(c[28].wide, "KD");
  EXPECT_EQ(c[40].wide, "XR(121)");
  EXPECT_EQ(c[41].wide, "XL(120)");
  EXPECT_EQ(c[43].wide, "DXA(119)");
  EXPECT_EQ(c[46].wide, "EXR(0)");
  EXPECT_EQ(c[47].wide, "DXR(1)");
  // The DXR block starts at column 47 with layer 1, so layer 120 is at 47 + 119 = 166.
  EXPECT_EQ(c[47 + 119].wide, "DXR(120)");
  EXPECT_EQ(c[47 + 119].variable, "DXR");
  EXPECT_EQ(c[47 + 119].layer, 120);
  // The amounts block's innermost XL repeats the single XL(INC) column.
  const std::size_t amounts = 47 + 5 * 120;
  EXPECT_EQ(c[amounts].wide, "XL(1)");
  // Column 41 already has the name XL(120). The suffix follows the index in the wide name but
  // belongs to the variable in the long form, XL_2.
  EXPECT_EQ(c[amounts + 119].wide, "XL(120)_2");
  EXPECT_EQ(c[amounts + 119].variable, "XL_2");
  EXPECT_EQ(c.back().wide, "DISLAY(120)");
  EXPECT_FALSE(c[0].layer);
}

TEST(ColumnLayout, NamesTheLineOfALabelOutOfPlace) {
  std::vector<FileLabel> labels = ProgramLabels(10, 0);
  labels[60][0] = 'Q';
  ColumnLayout layout;
  ScanProblem problem;
  ASSERT_FALSE(RecogniseLayout(labels, layout, problem));
  EXPECT_EQ(problem.line, 62);
  labels = ProgramLabels(10, 0);
  // Without its last label the list no longer fills its blocks, and the message has to name the
  // layer count it was measured against.
  labels.pop_back();
  ASSERT_FALSE(RecogniseLayout(labels, layout, problem));
  EXPECT_NE(problem.message.find("10 layers"), std::string::npos) << problem.message;
}

}  // namespace
}  // namespace quilar::table
