// The result table as data for other languages: the columns' descriptions for
// the run's INC and SWC, and each value as the decimal its shortest text reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "quilar/run.h"
#include "quilar/tables.h"

namespace quilar {
namespace {

std::string Example() {
  std::ifstream in(QUILAR_SOURCE_DIR "/examples/potassium/Quifile.dat", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The example with the INC and SWC records of its own (values from column 10).
std::string ExampleWith(const std::string& inc, const std::string& swc) {
  std::string text = Example();
  for (const auto& [key, value] : {std::pair{"INC", inc}, std::pair{"SWC", swc}}) {
    std::string record(key);
    record += ' ';
    const std::size_t at = text.find(record);
    record.resize(9, ' ');
    record += value;
    text.replace(at, text.find('\n', at) - at, record);
  }
  return text;
}

int ColumnOf(const Table& table, std::string_view name) {
  const std::vector<ColumnDescription> list = table.descriptions();
  for (std::size_t c = 0; c < list.size(); ++c) {
    if (list[c].name == name) return static_cast<int>(c) + 1;
  }
  return 0;
}

TEST(TableColumns, DescribeTheRecordedColumnsForTheRunsLayersAndSwitch) {
  for (const auto& [inc, swc] : {std::pair{10, 7}, std::pair{3, 0}, std::pair{4, 2}}) {
    const RunResult run = RunParameterText(ExampleWith(std::to_string(inc), std::to_string(swc)));
    ASSERT_EQ(run.outcome, Outcome::kNormalEnd) << run.detail;
    const std::vector<ColumnDescription> got = run.table.descriptions();
    const std::vector<ColumnDescription> want = ColumnList(inc, swc);
    ASSERT_EQ(static_cast<std::int32_t>(got.size()), run.table.columns());
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, want[i].name);
      EXPECT_EQ(got[i].label, run.table.label(static_cast<std::int32_t>(i) + 1));
    }
  }
}

TEST(TableColumns, NoneWithoutAPrintTime) {
  EXPECT_TRUE(RunParameterText("").table.descriptions().empty());
}

TEST(TableColumns, FileValuesAreTheResultFilesNumbersInTheirShortestTexts) {
  const RunResult run = RunParameterText(Example());
  ASSERT_EQ(run.outcome, Outcome::kNormalEnd) << run.detail;
  const Table& table = run.table;
  const int totall = ColumnOf(table, "TOTALL");
  // The run's single-precision TOTALL is 2.52968216 (shortest text 2.5296822);
  // the file holds .2529682E+01.
  EXPECT_EQ(table.value(totall, 1), 2.5296822F);
  EXPECT_EQ(table.file_column(totall)[0], 2.529682);
  // 0.05f widened is 0.0500000007450580597; the file's .5000000E-01 reads 0.05.
  EXPECT_EQ(table.file_column(ColumnOf(table, "XLC(1)"))[0], 0.05);
  EXPECT_EQ(table.file_column(1)[1], 3600.0);

  // Every value is its field's number in single precision: column line c + 1
  // of the file holds the label, then one 15-character field per print time.
  const std::string file = ResultFileBytes(run);
  std::size_t line = file.find('\n') + 1;
  for (std::int32_t c = 1; c <= table.columns(); ++c, line = file.find('\n', line) + 1) {
    const std::vector<double> numbers = table.file_column(c);
    ASSERT_EQ(static_cast<std::int32_t>(numbers.size()), table.rows());
    for (std::int32_t r = 1; r <= table.rows(); ++r) {
      const std::string field = file.substr(line + 12 + 15 * static_cast<std::size_t>(r - 1), 15);
      EXPECT_EQ(static_cast<float>(numbers[static_cast<std::size_t>(r - 1)]),
                std::strtof(field.c_str(), nullptr))
          << table.label(c) << " row " << r << " field '" << field << "'";
    }
  }
}

// The units as people are shown them: the signs in UTF-8, each in every
// place of the unit.
TEST(TableColumns, UnitsAreShownWithTheirSigns) {
  EXPECT_EQ(ShownUnit("umol/(cm2 s)"), "\u00b5mol/(cm\u00b2 s)");
  EXPECT_EQ(ShownUnit("cm3/cm3"), "cm\u00b3/cm\u00b3");
  EXPECT_EQ(ShownUnit("umol/cm3"), "\u00b5mol/cm\u00b3");
  EXPECT_EQ(ShownUnit("cm2/s"), "cm\u00b2/s");
  EXPECT_EQ(ShownUnit("s"), "s");
  EXPECT_EQ(ShownUnit(""), "");
}

}  // namespace
}  // namespace quilar
