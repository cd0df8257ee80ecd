// The parts of quilar-sweep that decide by themselves: the digest of the
// provenance, the reading of the sweep table, the summary's cells, the words
// of the emitted commands, the tasks' rows and the command line.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cli/sweep/cluster_scripts.h"
#include "cli/sweep/command_line.h"
#include "cli/sweep/sha256.h"
#include "cli/sweep/summary_file.h"
#include "cli/sweep/sweep_table.h"

namespace quilar::sweep {
namespace {

// SHA-256 works on blocks of 64 bytes and its padding takes at least 9, so 55 is the longest tail
// that still fits in one block with it. The piece sizes sit on and around both borders, and the
// same digest must come out however the million bytes are cut. The 56-byte text just needs a
// second block for its padding.
TEST(Sha256, KnownDigestsWhateverPiecesTheBytesComeIn) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  EXPECT_EQ(Sha256Hex(two_blocks),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  const std::string million(1000000, 'a');
  for (const std::size_t piece : {1, 55, 63, 64, 65, 1000}) {
    Sha256 digest;
    for (std::size_t at = 0; at < million.size(); at += piece) {
      digest.Add(std::string_view(million).substr(at, piece));
    }
    EXPECT_EQ(digest.Hex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0")
        << piece;
  }
}

TEST(SweepTable, ReadsWhatSpreadsheetsWrite) {
  const TableReading read = ParseSweepTable(
      "\xEF\xBB\xBFIMAX, KM\r\n3e-7,\"0.015\"\r\n\r\n \"6e-7\" ,\"0.0\"\"3\"\n\"a,\nb\",x\r9,9",
      "t.csv");
  ASSERT_TRUE(read.table) << read.message;
  EXPECT_EQ(read.table->keys, (std::vector<std::string>{"IMAX", "KM"}));
  std::vector<std::pair<long, std::vector<std::string>>> rows;
  for (const TableRow& row : read.table->rows) rows.emplace_back(row.line, row.cells);
  using Cells = std::vector<std::string>;
  EXPECT_EQ(rows, (std::vector<std::pair<long, Cells>>{{2, {"3e-7", "0.015"}},
                                                       {4, {"\"6e-7\"", "0.0\"3"}},
                                                       {5, {"a,\nb", "x"}},
                                                       {7, {"9", "9"}}}));
}

TEST(SweepTable, RefusesWithTheLine) {
  // C3 announces a two-byte sequence, but 28 is no continuation byte; ED A0 80 has the right byte
  // pattern but decodes to a surrogate.
  const std::pair<const char*, const char*> cases[] = {
      {"KM\n1\n2,3\n", "t.csv line 3: 2 values for 1 keys"},
      {"km\n1\n", "t.csv line 1: \"km\" is not a parameter key of quilar (the key is KM)"},
      {"KM\n\"1\n", "t.csv line 2: a quoted value is not closed"},
      {"KM\n1\n\xC3\x28\n", "t.csv line 3: the text is not UTF-8"},
      {"KM\n\xED\xA0\x80\n", "t.csv line 2: the text is not UTF-8"},
      {"", "t.csv: no header line"},
  };
  for (const auto& [text, message] : cases) {
    const TableReading read = ParseSweepTable(text, "t.csv");
    EXPECT_FALSE(read.table) << text;
    // Compared by its beginning, because the message for an unknown key goes on with the list of
    // keys.
    EXPECT_TRUE(read.message.starts_with(message)) << read.message;
  }
  // The length 9 is given because a plain literal would end at its zero byte, and the literal is
  // split so that \0 and 1 are not read as one octal escape.
  const TableReading nul = ParseSweepTable(std::string("KM\n0.0\0"
                                                       "1\n",
                                                       9),
                                           "t.csv");
  EXPECT_EQ(nul.message, "t.csv line 2: a value holds a character of code 0");
}

TEST(SummaryCell, NoSpreadsheetEvaluatesItAndCsvReadsItBack) {
  // Numbers keep their leading sign, while a sign that starts no number, even a lone -, gets the
  // apostrophe. The comma, quote and line-end cases need quoting only.
  const std::pair<const char*, const char*> cases[] = {
      {"-3e-7", "-3e-7"},
      {"+.5E+3", "+.5E+3"},
      {"=1+2", "'=1+2"},
      {"@cmd", "'@cmd"},
      {"-x", "'-x"},
      {"-", "'-"},
      {"\tx", "'\tx"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"", ""},
      {"3.", "3."},
  };
  for (const auto& [text, cell] : cases) EXPECT_EQ(SummaryCell(text), cell) << text;
}

TEST(ShellWord, QuotesWhatTheShellWouldReadOtherwise) {
  EXPECT_EQ(ShellWord("/srv/sweep-1/a.csv"), "/srv/sweep-1/a.csv");
  // A single quote cannot stand inside single quotes, so the quoted part is closed, the quote put
  // in double quotes, and a new quoted part opened.
  EXPECT_EQ(ShellWord("it's 100% a #1 sweep"), "'it'\"'\"'s 100% a #1 sweep'");
  EXPECT_EQ(ShellWord("$HOME `x`"), "'$HOME `x`'");
  EXPECT_EQ(ShellWord(""), "''");
}

TEST(TaskRows, TheTasksCoverEveryRowOnceInOrder) {
  for (const std::int64_t rows : {1, 7, 999, 1000, 1001, 123457}) {
    SweepOptions options;
    const unsigned tasks = TaskCount(rows, options);
    EXPECT_LE(tasks, kMostTasks);
    std::int64_t next = 1;
    for (unsigned task = 1; task <= tasks; ++task) {
      const RowRange range = TaskRows(rows, task, tasks);
      // A first row equal to next rules out both a gap and an overlap between tasks; the check
      // after the loop makes the last task end at the last row.
      EXPECT_EQ(range.first, next);
      EXPECT_GE(range.last, range.first) << rows << " " << task;
      next = range.last + 1;
    }
    EXPECT_EQ(next, rows + 1);
  }
  SweepOptions wide;
  wide.cpus_per_task = 16;
  // 100 rows at 16 to a task make 6.25 tasks, rounded up to 7.
  EXPECT_EQ(TaskCount(100, wide), 7u);
}

TEST(CommandLine, OptionsAndWhatIsWrongWithThem) {
  const CommandLine line = ParseCommandLine(
      {"b.dat", "t.csv", "out", "--jobs=4", "--keep", "XLC(*)", "--times", "6h,0.5d,100", "--emit",
       "slurm", "--slurm-option", "--time=1:00:00", "--cpus-per-task", "8"});
  ASSERT_TRUE(line.options) << line.problem;
  EXPECT_EQ(line.options->jobs, 4u);
  // 6h is 6 * 3600 = 21600 seconds, 0.5d is 43200, and a bare 100 is seconds already.
  EXPECT_EQ(line.options->times, (std::vector<double>{21600, 43200, 100}));
  EXPECT_EQ(line.options->times_text, "21600,43200,100");
  EXPECT_EQ(line.options->slurm_options, std::vector<std::string>{"--time=1:00:00"});
  // 1025 and 1001 lie one above their limits, 4/3 asks for a task beyond the count, and 1e400
  // overflows a double.
  const std::pair<std::vector<std::string>, const char*> wrong[] = {
      {{"b", "t"}, "BASE, SWEEP.csv and OUTDIR are needed"},
      {{"b", "t", "o", "x"}, "unexpected argument x"},
      {{"b", "t", "o", "--jobs", "1025"},
       "--jobs takes a whole number from 1 to 1024, not \"1025\""},
      {{"b", "t", "o", "--tasks", "3"}, "--tasks goes with --emit"},
      {{"b", "t", "o", "--emit", "slurm", "--tasks", "1001"},
       "--tasks takes a whole number from 1 to 1000, not \"1001\""},
      {{"b", "t", "o", "--task", "4/3"}, "--task takes K/COUNT, as the emitted files give it"},
      {{"b", "t", "o", "--save-every", "0"}, "--save-every takes a number of seconds above 0"},
      {{"b", "t", "o", "--times", "1e400"},
       "--times: \"1e400\" is no time: give seconds, or hours or days with h or d (6h,1d)"},
      {{"b", "t", "o", "--result-files=yes"}, "unknown option --result-files=yes"},
  };
  for (const auto& [arguments, problem] : wrong) {
    const CommandLine refused = ParseCommandLine(arguments);
    EXPECT_FALSE(refused.options);
    EXPECT_EQ(refused.problem, problem);
  }
}

}  // namespace
}  // namespace quilar::sweep
