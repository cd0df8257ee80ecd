// The ensemble engine: every value it keeps is the program's for the row's
// file, whatever the threads; rows are refused before anything runs; a run
// that fails is recorded among the others; the patterns, the chosen times,
// cancel, the window and exceptions of the caller's callbacks.
#include "quilar/ensemble.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "quilar/parameters.h"

namespace quilar {
namespace {

std::string Example() {
  std::ifstream in(std::string(QUILAR_SOURCE_DIR) + "/examples/potassium/Quifile.dat",
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The example with its values replaced as texts: "KEY VALUE" in the key's
// record, by the library's writer.
std::string ExampleWith(const std::vector<RowText>& texts) {
  std::vector<Setting> settings;
  for (const RowText& t : texts) settings.push_back(ReadSetting(t.key, t.text).setting);
  const ParameterFileEdit edit = SetParameters(Example(), settings);
  EXPECT_TRUE(edit.ok);
  return edit.bytes;
}

// The example with a record of DE above DELTA's, which the lookup of DE
// would find otherwise.
std::string ExampleWithDE() {
  std::string bytes = Example();
  const std::size_t at = bytes.find("BD ");
  bytes.insert(at, "DE       2.0E-6\n");
  return bytes;
}

EnsembleRow Texts(std::vector<RowText> texts) {
  return {.settings = {}, .texts = std::move(texts)};
}

// A copy of a record that outlives the consumer's call.
struct Kept {
  std::size_t row = 0;
  Outcome outcome = Outcome::kNormalEnd;
  int exit_status = 0;
  std::string message;
  std::string detail;
  std::vector<std::string> warnings;
  std::int32_t inc = 0;
  std::int32_t swc = 0;
  std::vector<double> times;
  std::vector<std::int32_t> widths;
  std::vector<std::uint32_t> bits;  // the values bit for bit (NaN compares)

  bool operator==(const Kept&) const = default;
};

Kept Copy(const EnsembleRun& run) {
  Kept kept{run.row, run.outcome, run.exit_status, run.message, run.detail, run.warnings,
            run.inc, run.swc,     run.times,       run.widths,  {}};
  for (const float v : run.values) kept.bits.push_back(std::bit_cast<std::uint32_t>(v));
  return kept;
}

std::vector<Kept> RunAll(const EnsemblePlan& plan, EnsembleOptions options,
                         EnsembleEnd* end = nullptr) {
  std::vector<Kept> records;
  const EnsembleEnd done =
      RunEnsemble(plan, options, [&](const EnsembleRun& run) { records.push_back(Copy(run)); });
  if (end != nullptr) *end = done;
  return records;
}

// The numbers of the result file's line of `label`, each field read as the
// file number FileNumber gives: nearest float, its shortest text, read again.
std::vector<double> FileLine(const std::string& file, std::string_view label) {
  std::vector<double> numbers;
  std::size_t at = file.find("\r\n") + 2;
  while (at < file.size()) {
    const std::size_t end = file.find("\r\n", at);
    const std::string_view line = std::string_view(file).substr(at, end - at);
    at = end + 2;
    if (line.substr(0, 12) != label) continue;
    for (std::size_t f = 12; f + 15 <= line.size(); f += 15) {
      std::string_view field = line.substr(f, 15);
      while (field.front() == ' ') field.remove_prefix(1);
      float read = 0.0F;
      std::from_chars(field.data(), field.data() + field.size(), read);
      char text[32];
      const auto written = std::to_chars(text, text + sizeof text, read);
      double number = 0.0;
      std::from_chars(text, written.ptr, number);
      numbers.push_back(number);
    }
    return numbers;
  }
  ADD_FAILURE() << "no line " << label;
  return numbers;
}

// Rows of several layer counts and output switches, a real swept by a
// setting and by a text.
Ensemble Varied() {
  Ensemble e;
  e.base = Example();
  e.rows = {
      Texts({{"IMAX", "6e-7"}}),
      {.settings = {RealSetting("KM", 0.03), IntegerSetting("INC", 3)}, .texts = {}},
      Texts({{"INC", "25"}, {"SWC", "1"}, {"CLI", "0.08"}}),
      Texts({{"DELTA", "7"}, {"PRDELH", "0.5"}}),
      Texts({{"INC", "1"}, {"FINTIM", "0.25"}}),
  };
  e.keep = {"*", "XLC(*)", "XL(*)"};
  return e;
}

TEST(Ensemble, EveryValueIsTheProgramsForTheRowsFile) {
  Ensemble e = Varied();
  e.keep = {"*", "XLC(*)"};  // SWC 1 records no amounts
  const EnsemblePlan plan = PlanEnsemble(e, 2);
  ASSERT_TRUE(plan.ok()) << plan.refusals().front().text;
  ASSERT_EQ(40U + 1U, plan.kept().size());
  EXPECT_EQ("TOTRT", plan.kept()[7].name);
  EXPECT_EQ("umol", plan.kept()[7].unit);
  EXPECT_EQ("XLC", plan.kept()[40].variable);
  EXPECT_TRUE(plan.kept()[40].per_layer);
  EXPECT_EQ("umol/cm3", plan.kept()[40].unit);
  EXPECT_EQ(25, plan.most_layers());

  std::vector<Kept> records;
  EnsembleOptions options;
  options.file_numbers = true;
  RunEnsemble(plan, options, [&](const EnsembleRun& run) {
    records.push_back(Copy(run));
    // Output by output, as the layout tells, with each value's file number.
    std::size_t at = 0;
    for (std::size_t k = 0; k < plan.kept().size(); ++k) {
      const std::span<const float> values = run.Values(k);
      const std::span<const double> numbers = run.Numbers(k);
      ASSERT_EQ(run.times.size() * static_cast<std::size_t>(run.widths[k]), values.size());
      ASSERT_EQ(values.size(), numbers.size());
      for (std::size_t i = 0; i < values.size(); ++i, ++at) {
        EXPECT_EQ(&run.values[at], &values[i]);
        EXPECT_EQ(FileNumber(values[i]), numbers[i]);
      }
    }
    EXPECT_EQ(run.values.size(), at);
  });
  ASSERT_EQ(e.rows.size(), records.size());
  for (std::size_t row = 0; row < e.rows.size(); ++row) {
    SCOPED_TRACE("row " + std::to_string(row + 1));
    std::vector<Setting> settings = e.rows[row].settings;
    for (const RowText& t : e.rows[row].texts)
      settings.push_back(ReadSetting(t.key, t.text).setting);
    const std::string file = SetParameters(e.base, settings).bytes;
    EXPECT_EQ(file, plan.RowFile(row));
    const RunResult run = RunParameterText(file);
    ASSERT_EQ(Outcome::kNormalEnd, run.outcome);
    const Kept& kept = records[row];
    EXPECT_EQ(row, kept.row);
    EXPECT_EQ(run.table.inc(), kept.inc);
    EXPECT_EQ(run.table.swc(), kept.swc);
    const std::vector<float> times = run.table.times();
    ASSERT_EQ(times.size(), kept.times.size());
    for (std::size_t t = 0; t < times.size(); ++t) EXPECT_EQ(times[t], kept.times[t]);

    // Column by column against the table and the result file's numbers.
    const std::string result = ResultFileBytes(run);
    const std::vector<ColumnDescription> columns = run.table.descriptions();
    std::size_t at = 0;
    for (std::size_t k = 0; k < plan.kept().size(); ++k) {
      const KeptOutput& output = plan.kept()[k];
      std::vector<std::int32_t> picked;
      for (std::size_t c = 0; c < columns.size(); ++c) {
        const bool layer = columns[c].kind == ColumnKind::kLayer &&
                           columns[c].name.starts_with(output.variable + "(");
        if (output.per_layer ? layer : columns[c].name == output.name) {
          picked.push_back(static_cast<std::int32_t>(c) + 1);
        }
      }
      ASSERT_EQ(static_cast<std::int32_t>(picked.size()), kept.widths[k]) << output.name;
      if (output.per_layer) {
        EXPECT_EQ(run.table.inc(), kept.widths[k]);
      }
      for (std::size_t t = 0; t < times.size(); ++t) {
        for (std::size_t j = 0; j < picked.size(); ++j) {
          const float value = std::bit_cast<float>(kept.bits[at++]);
          const auto r = static_cast<std::int32_t>(t) + 1;
          ASSERT_EQ(std::bit_cast<std::uint32_t>(run.table.value(picked[j], r)),
                    std::bit_cast<std::uint32_t>(value))
              << output.name << " column " << picked[j] << " print time " << r;
          const std::vector<double> numbers = FileLine(result, run.table.label(picked[j]));
          ASSERT_EQ(numbers[t], FileNumber(value)) << output.name;
        }
      }
    }
    EXPECT_EQ(kept.bits.size(), at);
  }
}

TEST(Ensemble, SameRecordsOnOneTwoAndEightThreads) {
  Ensemble e = Varied();
  e.keep = {"TOTRT", "XLC(*)", "DISLAY(*)"};
  for (int i = 0; i < 60; ++i) {
    e.rows.push_back(Texts({{"KM", std::to_string(0.01 + 0.0005 * i).substr(0, 6)},
                            {"INC", std::to_string(1 + i % 12)}}));
  }
  e.rows.push_back(Texts({{"INC", "0"}}));  // an error stop among them
  const EnsemblePlan plan = PlanEnsemble(e, 3);
  ASSERT_TRUE(plan.ok()) << plan.refusals().front().text;
  EnsembleOptions options;
  options.threads = 1;
  const std::vector<Kept> one = RunAll(plan, options);
  ASSERT_EQ(e.rows.size(), one.size());
  for (std::size_t i = 0; i < one.size(); ++i) EXPECT_EQ(i, one[i].row);
  for (const unsigned threads : {2U, 8U}) {
    options.threads = threads;
    options.order = EnsembleOrder::kRowOrder;
    EXPECT_EQ(one, RunAll(plan, options)) << threads << " threads, in row order";
    options.order = EnsembleOrder::kAsFinished;
    std::vector<Kept> finished = RunAll(plan, options);
    std::sort(finished.begin(), finished.end(),
              [](const Kept& a, const Kept& b) { return a.row < b.row; });
    EXPECT_EQ(one, finished) << threads << " threads, as they finish";
  }
  // Planned again on other threads: the same plan.
  const EnsemblePlan again = PlanEnsemble(e, 8);
  for (std::size_t row = 0; row < e.rows.size(); ++row) {
    EXPECT_EQ(plan.RowFile(row), again.RowFile(row));
  }
}

// A plan of many rows of a large file keeps only some of their files: the
// others are made again when they run, to the same bytes, and the records are
// those of a plan that keeps every file.
TEST(Ensemble, APlanOfManyLargeFilesStaysSmall) {
  Ensemble e;
  // 3 MiB of comment before the records: 50 rows take more than the plan keeps.
  e.base = std::string(3 << 20, 'x') + "\n" + Example();
  Ensemble small;
  small.base = Example();
  for (int i = 0; i < 50; ++i) {
    const EnsembleRow row =
        Texts({{"KM", std::to_string(0.01 + 0.0005 * i).substr(0, 6)}, {"FINTIM", "0.05"}});
    e.rows.push_back(row);
    small.rows.push_back(row);
  }
  e.keep = small.keep = {"TOTRT", "XLC(*)"};
  const EnsemblePlan plan = PlanEnsemble(e, 4);
  const EnsemblePlan whole = PlanEnsemble(small, 4);
  ASSERT_TRUE(plan.ok() && whole.ok());
  // Kept or made again, a row's file is the writer's for its values.
  for (const std::size_t row : {std::size_t{0}, e.rows.size() - 1}) {
    std::vector<Setting> settings;
    for (const RowText& t : e.rows[row].texts) {
      settings.push_back(ReadSetting(t.key, t.text).setting);
    }
    ASSERT_EQ(SetParameters(e.base, settings).bytes, plan.RowFile(row)) << "row " << row;
  }
  EnsembleOptions options;
  options.threads = 4;
  const std::vector<Kept> records = RunAll(plan, options);
  const std::vector<Kept> expected = RunAll(whole, options);
  ASSERT_EQ(expected.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    // The comment line moves every line down by one: the runs are the same.
    EXPECT_EQ(expected[i].bits, records[i].bits) << "row " << i;
    EXPECT_EQ(expected[i].outcome, records[i].outcome) << "row " << i;
  }
}

// Every problem of every row is told before anything runs, by row and key,
// in row order, and nothing runs.
TEST(Ensemble, RowsThatCannotBeWrittenAreRefusedBeforeAnythingRuns) {
  Ensemble e;
  e.base = ExampleWithDE();
  e.rows = {
      Texts({{"IMAX", "6e-7"}}),                             // 1: fine
      Texts({{"IMAX", "1.23456e-7"}}),                       // 2: does not fit
      Texts({{"KM", "fast"}, {"INC", "2.5"}}),               // 3: no values at all
      {.settings = {RealSetting("INC", 4.0)}, .texts = {}},  // 4: a real for an integer
      Texts({{"DE", "1e-6"}}),                               // 5: not read while SWF is 1
      Texts({{"B", "3"}}),                      // 6: the BD record is the one read for B
      Texts({{"KM", "0.02"}, {"KM", "0.03"}}),  // 7: twice
      Texts({{"XYZ", "1"}}),                    // 8: no parameter
      Texts({{"FILE", ""}}),                    // 9: the run would ask for a name
  };
  e.keep = {"TOTRT"};
  const EnsemblePlan plan = PlanEnsemble(e);
  EXPECT_FALSE(plan.ok());
  std::map<std::int64_t, std::vector<std::string>> by_row;
  std::int64_t last = -1;
  for (const EnsembleRefusal& refusal : plan.refusals()) {
    EXPECT_GE(refusal.row, last) << "row order";
    last = refusal.row;
    by_row[refusal.row].push_back(refusal.text);
  }
  EXPECT_FALSE(by_row.contains(0));
  const auto told = [&](std::int64_t row, const std::string& words) {
    for (const std::string& text : by_row[row]) {
      if (text.find(words) != std::string::npos) return true;
    }
    ADD_FAILURE() << "row " << row + 1 << " lacks \"" << words << "\"";
    return false;
  };
  told(1, "row 2, key IMAX: 1.23456e-7 cannot be written in the 7 columns");
  told(1, "the nearest values that fit are 1.2345e-7");
  for (const EnsembleRefusal& refusal : plan.refusals()) {
    if (refusal.row != 1) continue;
    ASSERT_TRUE(refusal.field.below && refusal.field.above);
    EXPECT_EQ(1.2345e-7, refusal.field.below->value);
    EXPECT_EQ("12346-7", refusal.field.above->text);
  }
  told(2, "row 3, key KM:");
  told(2, "row 3, key INC:");
  EXPECT_EQ(2U, by_row[2].size());
  told(3, "row 4, key INC:");
  told(4,
       "row 5, key DE: quilar does not read DE under this row's switches: it reads DE only "
       "when SWF is 0");
  told(5, "row 6, key B:");
  told(6, "row 7, key KM:");
  told(7, "row 8, key XYZ:");
  told(8, "row 9: FILE is blank");

  int calls = 0;
  const EnsembleEnd end = RunEnsemble(plan, {}, [&](const EnsembleRun&) { ++calls; });
  EXPECT_EQ(0, calls);
  EXPECT_EQ(0U, end.delivered);
  EXPECT_EQ(plan.refusals().size(), end.refusals.size());

  // The one-call form refuses the same way.
  calls = 0;
  EXPECT_FALSE(RunEnsemble(e, {}, [&](const EnsembleRun&) { ++calls; }).refusals.empty());
  EXPECT_EQ(0, calls);
}

TEST(Ensemble, WhatTheEnsembleAsAWholeCannotKeep) {
  Ensemble e;
  e.base = ExampleWith({{"SWC", "0"}});
  e.rows = {Texts({{"IMAX", "6e-7"}}), Texts({{"IMAX", "5e-7"}}), Texts({{"SWC", "2"}})};
  e.keep = {"TOTRT", "XLC(*)", "TOTRX", "*"};
  e.times = {3600.0, std::nan("")};
  const EnsemblePlan plan = PlanEnsemble(e);
  std::vector<std::string> texts;
  for (const EnsembleRefusal& refusal : plan.refusals()) texts.push_back(refusal.text);
  const std::vector<std::string> expected = {
      "chosen time 2 is not a finite number of seconds",
      "TOTRT is kept twice",
      "row 1, kept output XLC(*): a run with INC 10 and SWC 0 records no XLC per layer (it "
      "records DXR, MXR, OXR, VOLLAY, OPPLAY, DISLAY) (and so in 1 more rows of INC 10 and "
      "SWC 0)",
      "row 1, kept output TOTRX: no result column of a run with INC 10 and SWC 0 is named TOTRX "
      "(and so in 1 more rows of INC 10 and SWC 0)",
      "row 3, kept output XLC(*): a run with INC 10 and SWC 2 records no XLC per layer (it "
      "records XL, XS, XO, VOLLAY, OPPLAY, DISLAY)",
      "row 3, kept output TOTRX: no result column of a run with INC 10 and SWC 2 is named TOTRX",
  };
  EXPECT_EQ(expected, texts);
}

// Asked for, a number its field cannot hold is written as the nearest that
// fits; the plan and the run's warnings tell it.
TEST(Ensemble, TheNearestValueThatFitsWhenAskedFor) {
  Ensemble e;
  e.base = Example();
  e.rows = {Texts({{"IMAX", "6e-7"}}), Texts({{"IMAX", "1.23456e-7"}, {"KM", "0.02"}})};
  e.keep = {"IMAX"};
  e.fit = SettingFit::kNearest;
  const EnsemblePlan plan = PlanEnsemble(e);
  ASSERT_TRUE(plan.ok()) << plan.refusals().front().text;
  ASSERT_EQ(1U, plan.rounded().size());
  const RoundedValue& rounded = plan.rounded()[0];
  EXPECT_EQ(1U, rounded.row);
  EXPECT_EQ("IMAX", rounded.key);
  EXPECT_EQ(1.2346e-7, std::get<double>(rounded.written.value));
  EXPECT_EQ("12346-7", rounded.text);
  const std::vector<Kept> records = RunAll(plan, {});
  EXPECT_TRUE(records[0].warnings.empty());
  ASSERT_EQ(1U, records[1].warnings.size());
  EXPECT_EQ("IMAX: " + rounded.message, records[1].warnings[0]);
  EXPECT_EQ(static_cast<float>(1.2346e-7), std::bit_cast<float>(records[1].bits[0]));
  for (const ParameterValue& value : ReadParameters(plan.RowFile(1))) {
    if (value.key == "IMAX") {
      EXPECT_EQ(1.2346e-7, value.real);
    }
  }
}

TEST(Ensemble, UnreadKeysRunWithAWarningWhenAskedTo) {
  Ensemble e;
  e.base = ExampleWithDE();
  e.rows = {Texts({{"DE", "1e-6"}}), Texts({{"DE", "1e-6"}, {"SWF", "0"}})};
  e.keep = {"DE"};
  e.unread_keys = UnreadKeys::kWarn;
  const EnsemblePlan plan = PlanEnsemble(e);
  ASSERT_TRUE(plan.ok()) << plan.refusals().front().text;
  const std::vector<Kept> records = RunAll(plan, {});
  ASSERT_EQ(2U, records.size());
  // The ensemble's word on the swept key, then the run's own on its record.
  ASSERT_EQ(2U, records[0].warnings.size());
  EXPECT_EQ("quilar does not read DE under this row's switches: it reads DE only when SWF is 0",
            records[0].warnings[0]);
  EXPECT_EQ(
      "Quifile.dat line 10: this DE record is never read: DE is looked up only when SWF is 0 "
      "(SWF 1: derived as ((T / B) x FL) x DL)",
      records[0].warnings[1]);
  EXPECT_TRUE(records[1].warnings.empty());
  EXPECT_EQ(1e-6F, std::bit_cast<float>(records[1].bits.back()));
}

// A run that does not end normally is recorded as RunParameterText ends it,
// with no values, and the rows around it run.
TEST(Ensemble, AFailingRowAmongGoodOnes) {
  Ensemble e;
  e.base = Example();
  e.rows = {Texts({{"IMAX", "6e-7"}}), Texts({{"INC", "0"}}), Texts({{"DELTA", "0"}}),
            Texts({{"IMAX", "4e-7"}})};
  e.keep = {"TOTRT", "XLC(*)"};
  e.times = {3600.0};
  const EnsemblePlan plan = PlanEnsemble(e);
  ASSERT_TRUE(plan.ok()) << plan.refusals().front().text;
  EnsembleEnd end;
  EnsembleOptions options;
  options.threads = 3;
  const std::vector<Kept> records = RunAll(plan, options, &end);
  ASSERT_EQ(4U, records.size());
  EXPECT_EQ(2U, end.failed);
  EXPECT_EQ(4U, end.delivered);
  for (const std::size_t row : {1U, 2U}) {
    const RunResult run = RunParameterText(plan.RowFile(row));
    EXPECT_EQ(run.outcome, records[row].outcome);
    EXPECT_EQ(run.exit_status, records[row].exit_status);
    EXPECT_EQ(run.message, records[row].message);
    EXPECT_EQ(run.detail, records[row].detail);
    EXPECT_TRUE(records[row].times.empty());
    EXPECT_TRUE(records[row].bits.empty());
    EXPECT_EQ((std::vector<std::int32_t>{0, 0}), records[row].widths);
  }
  EXPECT_EQ(Outcome::kErrorStop, records[1].outcome);
  EXPECT_EQ(2, records[1].exit_status);
  EXPECT_EQ(Outcome::kRunFailure, records[2].outcome);
  for (const std::size_t row : {0U, 3U}) {
    EXPECT_EQ(Outcome::kNormalEnd, records[row].outcome);
    EXPECT_EQ(1U + 10U, records[row].bits.size());
  }
}

// XL(*) is the block of amounts in every layer: with INC 3 under SWC 7 its
// innermost column is named XL(3)_2, for XL(3) is the element column before.
TEST(Ensemble, PatternsTakeTheLayerBlocks) {
  Ensemble e;
  e.base = ExampleWith({{"INC", "3"}});
  e.rows = {Texts({})};
  e.keep = {"XL(*)", "XL(3)", "XL(3)_2"};
  const EnsemblePlan plan = PlanEnsemble(e);
  ASSERT_TRUE(plan.ok()) << plan.refusals().front().text;
  const std::vector<Kept> records = RunAll(plan, {});
  const RunResult run = RunParameterText(plan.RowFile(0));
  const Kept& kept = records.at(0);
  EXPECT_EQ((std::vector<std::int32_t>{3, 1, 1}), kept.widths);
  const std::size_t times = kept.times.size();
  const std::vector<ColumnDescription> columns = run.table.descriptions();
  const auto column = [&](const std::string& name) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (columns[c].name == name) return static_cast<std::int32_t>(c) + 1;
    }
    return 0;
  };
  for (std::size_t t = 0; t < times; ++t) {
    const auto r = static_cast<std::int32_t>(t) + 1;
    const float* at = nullptr;
    std::vector<float> values;
    for (const std::uint32_t b : kept.bits) values.push_back(std::bit_cast<float>(b));
    at = values.data();
    EXPECT_EQ(run.table.value(column("XL(1)"), r), at[t * 3 + 0]);
    EXPECT_EQ(run.table.value(column("XL(2)"), r), at[t * 3 + 1]);
    EXPECT_EQ(run.table.value(column("XL(3)_2"), r), at[t * 3 + 2]);
    EXPECT_EQ(run.table.value(column("XL(3)"), r), at[3 * times + t]);
    EXPECT_EQ(run.table.value(column("XL(3)_2"), r), at[4 * times + t]);
  }
}

// At a print time its value; between two, linear in TIME from the two
// single-precision values; outside the print times, NaN.
TEST(Ensemble, ChosenTimes) {
  Ensemble e;
  e.base = Example();
  e.rows = {Texts({}), Texts({{"DELTA", "7"}, {"PRDELH", "0.7"}})};
  e.keep = {"TOTRT", "XLC(*)"};
  e.times = {0.0, 3600.0, 5400.0, 86400.0, 43210.5, -1.0, 1e6};
  const EnsemblePlan plan = PlanEnsemble(e);
  ASSERT_TRUE(plan.ok()) << plan.refusals().front().text;
  const std::vector<Kept> records = RunAll(plan, {});
  for (std::size_t row = 0; row < 2; ++row) {
    SCOPED_TRACE("row " + std::to_string(row + 1));
    const RunResult run = RunParameterText(plan.RowFile(row));
    const std::vector<float> time = run.table.times();
    const Kept& kept = records.at(row);
    EXPECT_EQ(e.times, kept.times);
    ASSERT_EQ((std::vector<std::int32_t>{1, 10}), kept.widths);
    const auto totrt_column = [&] {
      const std::vector<ColumnDescription> columns = run.table.descriptions();
      for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].name == "TOTRT") return static_cast<std::int32_t>(c) + 1;
      }
      return 0;
    }();
    const std::vector<float> totrt = run.table.column(totrt_column);
    for (std::size_t i = 0; i < e.times.size(); ++i) {
      const double t = e.times[i];
      const float got = std::bit_cast<float>(kept.bits[i]);
      if (t < time.front() || t > time.back()) {
        EXPECT_TRUE(std::isnan(got)) << t;
        for (std::size_t j = 0; j < 10; ++j) {
          EXPECT_TRUE(std::isnan(std::bit_cast<float>(kept.bits[e.times.size() + i * 10 + j])));
        }
        continue;
      }
      std::size_t after = 0;
      while (time[after] < t) ++after;
      float expected = totrt[after];
      if (time[after] != t) {
        const double t0 = time[after - 1];
        const double t1 = time[after];
        const double v0 = totrt[after - 1];
        const double v1 = totrt[after];
        expected = static_cast<float>(v0 + (v1 - v0) * ((t - t0) / (t1 - t0)));
        EXPECT_NE(totrt[after - 1], expected);
      }
      EXPECT_EQ(std::bit_cast<std::uint32_t>(expected), kept.bits[i]) << t;
    }
  }
  // The example records a print time at every full hour.
  const Kept& first = records[0];
  EXPECT_EQ(0.0F, std::bit_cast<float>(first.bits[0]));
}

// Cancelled after the first record: the runs under way end, the rows not
// started are not run, and what was started is delivered in order.
TEST(Ensemble, Cancel) {
  Ensemble e;
  e.base = Example();
  for (int i = 0; i < 400; ++i) e.rows.push_back(Texts({{"INC", std::to_string(20 + i % 30)}}));
  e.keep = {"TOTRT"};
  const EnsemblePlan plan = PlanEnsemble(e);
  ASSERT_TRUE(plan.ok());
  std::atomic<bool> cancel{false};
  EnsembleOptions options;
  options.threads = 2;
  options.window = 4;
  options.cancel = &cancel;
  std::vector<std::size_t> rows;
  const EnsembleEnd end = RunEnsemble(plan, options, [&](const EnsembleRun& run) {
    rows.push_back(run.row);
    cancel = true;
  });
  EXPECT_TRUE(end.cancelled);
  EXPECT_LT(rows.size(), 10U);
  EXPECT_EQ(rows.size(), end.delivered);
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(i, rows[i]);

  // A long run is cancelled within a pass, from another thread.
  Ensemble slow;
  slow.base = ExampleWith({{"INC", "2000"}, {"FINTIM", "1000"}, {"DELTA", "1"}});
  slow.rows = {Texts({}), Texts({{"IMAX", "5e-7"}})};
  const EnsemblePlan long_plan = PlanEnsemble(slow);
  ASSERT_TRUE(long_plan.ok());
  cancel = false;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancel = true;
  });
  const auto start = std::chrono::steady_clock::now();
  std::vector<Outcome> outcomes;
  const EnsembleEnd stopped = RunEnsemble(long_plan, options, [&](const EnsembleRun& run) {
    outcomes.push_back(run.outcome);
    EXPECT_EQ(130, run.exit_status);
  });
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(stopped.cancelled);
  EXPECT_EQ((std::vector<Outcome>{Outcome::kCancelled, Outcome::kCancelled}), outcomes);
  EXPECT_EQ(2U, stopped.failed);
}

// A slow consumer holds back at most the window, in row order and as they
// finish; the threads wait meanwhile rather than run ahead.
TEST(Ensemble, ASlowConsumerStaysWithinTheWindow) {
  Ensemble e;
  e.base = Example();
  for (int i = 0; i < 120; ++i) e.rows.push_back(Texts({{"INC", std::to_string(1 + i % 5)}}));
  e.keep = {"XLC(*)"};
  const EnsemblePlan plan = PlanEnsemble(e);
  ASSERT_TRUE(plan.ok());
  for (const EnsembleOrder order : {EnsembleOrder::kRowOrder, EnsembleOrder::kAsFinished}) {
    EnsembleOptions options;
    options.threads = 4;
    options.window = 6;
    options.order = order;
    std::size_t delivered = 0;
    std::size_t last_progress = 0;
    options.progress_seconds = 0.0;
    options.progress = [&](const EnsembleProgress& p) {
      EXPECT_EQ(120U, p.rows);
      EXPECT_LE(p.finished, p.delivered + 6);
      last_progress = p.delivered;
    };
    const EnsembleEnd end = RunEnsemble(plan, options, [&](const EnsembleRun& run) {
      if (order == EnsembleOrder::kRowOrder) {
        EXPECT_EQ(delivered, run.row);
      }
      ++delivered;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    });
    EXPECT_EQ(120U, end.delivered);
    EXPECT_EQ(6U, end.window);
    EXPECT_LE(end.most_waiting, 6U);
    EXPECT_GE(end.most_waiting, 2U);
    EXPECT_EQ(120U, last_progress) << "the last call tells the end";
  }
}

// The window when none is asked for: 32 records per thread while the records
// are small, 8 per thread (at least 32) once one is large; a large record
// reaches the consumer whole.
TEST(Ensemble, TheWindowIsWideForSmallRecordsOnly) {
  EnsembleOptions options;
  options.threads = 2;
  Ensemble small;
  small.base = Example();
  for (int i = 0; i < 100; ++i) small.rows.push_back(Texts({{"FINTIM", "0.25"}}));
  small.keep = {"TOTRT"};
  const EnsemblePlan small_plan = PlanEnsemble(small);
  ASSERT_TRUE(small_plan.ok());
  EXPECT_EQ(64U, RunEnsemble(small_plan, options, nullptr).window);

  // XLC of 2000 layers at its 3 print times, with the file numbers: over 64
  // KiB a record.
  options.file_numbers = true;
  Ensemble large = small;
  large.rows.assign(6, Texts({{"INC", "2000"}, {"FINTIM", "0.05"}}));
  large.keep = {"XLC(*)"};
  const EnsemblePlan large_plan = PlanEnsemble(large);
  ASSERT_TRUE(large_plan.ok());
  std::size_t delivered = 0;
  const EnsembleEnd end = RunEnsemble(large_plan, options, [&](const EnsembleRun& run) {
    ASSERT_EQ(Outcome::kNormalEnd, run.outcome) << run.message;
    EXPECT_GT(run.values.size() * sizeof(float) + run.numbers.size() * sizeof(double),
              64U * 1024);
    EXPECT_EQ(run.values.size(), run.times.size() * 2000);
    EXPECT_EQ(run.values.size(), run.numbers.size());
    ++delivered;
  });
  EXPECT_EQ(6U, delivered);
  EXPECT_EQ(32U, end.window);
}

// What the caller's callbacks throw stops the ensemble and comes out of it.
TEST(Ensemble, ExceptionsOfTheCallbacksStopTheEnsemble) {
  Ensemble e;
  e.base = Example();
  for (int i = 0; i < 200; ++i) e.rows.push_back(Texts({{"IMAX", "6e-7"}}));
  e.keep = {"TOTRT"};
  const EnsemblePlan plan = PlanEnsemble(e);
  ASSERT_TRUE(plan.ok());
  EnsembleOptions options;
  options.threads = 4;
  int calls = 0;
  EXPECT_THROW(RunEnsemble(plan, options,
                           [&](const EnsembleRun&) {
                             if (++calls == 3) throw std::runtime_error("the store is full");
                           }),
               std::runtime_error);
  EXPECT_EQ(3, calls);
  options.progress_seconds = 0.0;
  options.progress = [](const EnsembleProgress&) { throw std::bad_alloc(); };
  EXPECT_THROW(RunEnsemble(plan, options, nullptr), std::bad_alloc);
}

TEST(Ensemble, KeptResultsAreTheWholeRuns) {
  Ensemble e;
  e.base = Example();
  e.rows = {Texts({{"IMAX", "6e-7"}}), Texts({{"IMAX", "2e-7"}})};
  const EnsemblePlan plan = PlanEnsemble(e);
  EnsembleOptions options;
  options.keep_results = true;
  std::vector<std::shared_ptr<const RunResult>> kept;
  RunEnsemble(plan, options, [&](const EnsembleRun& run) {
    EXPECT_TRUE(run.values.empty());
    kept.push_back(run.result);
  });
  ASSERT_EQ(2U, kept.size());
  for (std::size_t row = 0; row < 2; ++row) {
    ASSERT_NE(nullptr, kept[row]);
    EXPECT_EQ(ResultFileBytes(RunParameterText(plan.RowFile(row))), ResultFileBytes(*kept[row]));
  }
}

}  // namespace
}  // namespace quilar
