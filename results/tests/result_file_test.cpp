/*
 * Checks the result file byte by byte and the way its name is obtained. WriteResultFile turns a
 * table recorded by print time into one line per column: a twelve-character name, then fifteen
 * characters per print time, closed by CR LF, below a header line of twelve characters. Failure
 * tests look at the returned operation and at what is left in the folder. The name comes from the
 * command line or from prompted answers, trimmed, and an exhausted reader ends the asking.
 */
#include "results/result_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace quilar {
namespace {

namespace fs = std::filesystem;

// Text beyond twelve characters is dropped and shorter text is padded with fill, a blank unless a
// test wants zero bytes.
std::array<char, 12> Twelve(std::string_view text, char fill = ' ') {
  std::array<char, 12> a;
  a.fill(fill);
  for (std::size_t i = 0; i < text.size() && i < 12; ++i) a[i] = text[i];
  return a;
}

ResultTable Table(int rows) {
  ResultTable t;
  for (int r = 1; r <= rows; ++r) {
    BeginPrintTime(t);
    RecordValue(t, "TIME", static_cast<float>(3600 * (r - 1)));
    RecordValue(t, "PI", static_cast<float>(3.141593));
    EndPrintTime(t);
  }
  return t;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct ResultFile : ::testing::Test {
  fs::path folder;
  void SetUp() override {
    char pattern[] = "/tmp/quilar-result-XXXXXX";
    folder = mkdtemp(pattern);
  }
  void TearDown() override {
    fs::permissions(folder, fs::perms::owner_all);
    fs::remove_all(folder);
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
};

TEST_F(ResultFile, HeaderAndColumnLines) {
  const fs::path path = folder / "res.out";
  ASSERT_TRUE(WriteResultFile(path, Twelve("res.out"), Table(2)).ok);
  // Seven digits follow the leading point: 3600 is .3600000E+04. Three blanks pad those twelve
  // characters to the width of fifteen.
  EXPECT_EQ(
      "res.out     \r\n"
      "TIME           .0000000E+00   .3600000E+04\r\n"
      "PI             .3141593E+01   .3141593E+01\r\n",
      Slurp(path));
}

TEST_F(ResultFile, LineLengthsFollowThePrintTimes) {
  for (int rows : {1, 68, 300}) {
    const fs::path path = folder / "r";
    ASSERT_TRUE(WriteResultFile(path, Twelve("r"), Table(rows)).ok);
    std::istringstream lines(Slurp(path));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ("r           \r", line);
    int count = 0;
    while (std::getline(lines, line)) {
      ++count;
      // getline takes off the line feed and leaves the carriage return, hence the + 1: one print
      // time gives 12 + 15 + 1 = 28 characters.
      EXPECT_EQ(static_cast<std::size_t>(12 + 15 * rows + 1), line.size()) << rows;
    }
    EXPECT_EQ(2, count);
  }
}

// More rows than one reserved run of blocks holds (1024): every value of
// every column comes back from its own line, in its own place.
TEST_F(ResultFile, ManyRowsComeBackFromTheFileInOrder) {
  const int rows = ResultTable::kRowsPerBlock * ResultTable::kBlocksPerChunk * 2 + 37;
  const int columns = 5;
  ResultTable t;
  for (int r = 1; r <= rows; ++r) {
    BeginPrintTime(t);
    for (int c = 1; c <= columns; ++c) {
      // Eighths are exact in binary, and with up to four digits before the point the value fits
      // the seven digits written, so 2085.625 comes back as the same float and can be compared for
      // equality.
      RecordValue(t, std::string("C").append(std::to_string(c)),
                  static_cast<float>(r) + 0.125f * static_cast<float>(c));
    }
    EndPrintTime(t);
  }
  const fs::path path = folder / "many.out";
  ASSERT_TRUE(WriteResultFile(path.string(), Twelve("many.out"), t).ok);
  std::istringstream file(Slurp(path));
  std::string line;
  std::getline(file, line);
  EXPECT_EQ("many.out    \r", line);
  for (int c = 1; c <= columns; ++c) {
    ASSERT_TRUE(std::getline(file, line));
    ASSERT_EQ(12u + 15u * static_cast<unsigned>(rows) + 1u, line.size()) << c;
    EXPECT_EQ(std::string("C").append(std::to_string(c)), line.substr(0, line.find(' ')));
    for (int r = 1; r <= rows; ++r) {
      const float back = std::strtof(line.substr(12 + 15 * (r - 1), 15).c_str(), nullptr);
      ASSERT_EQ(static_cast<float>(r) + 0.125f * static_cast<float>(c), back) << c << " " << r;
    }
  }
  EXPECT_FALSE(std::getline(file, line));
}

TEST_F(ResultFile, HeaderKeepsCodeZeroBytes) {
  const fs::path path = folder / "fromarg";
  ASSERT_TRUE(WriteResultFile(path, Twelve("", '\0'), Table(1)).ok);
  // The zero bytes stay in the header and are not turned into blanks; 14 is the twelve characters
  // plus CR LF.
  EXPECT_EQ(std::string(12, '\0') + "\r\n", Slurp(path).substr(0, 14));
}

TEST_F(ResultFile, ReplacesALongerFileAndLeavesNoTemporary) {
  const fs::path path = folder / "res.out";
  std::ofstream(path) << std::string(100000, 'x');
  ASSERT_TRUE(WriteResultFile(path, Twelve("res.out"), Table(1)).ok);
  // A header of 14 bytes and two lines of 12 + 15 + 2 = 29 make 72, so nothing of the 100000 old
  // bytes remains.
  EXPECT_EQ(14u + 2 * 29, Slurp(path).size());
  EXPECT_EQ(std::vector<std::string>{"res.out"}, Entries());
}

TEST_F(ResultFile, MissingFolderFailsOnCreate) {
  const WriteOutcome outcome = WriteResultFile(folder / "no" / "res.out", Twelve("x"), Table(1));
  EXPECT_FALSE(outcome.ok);
  EXPECT_STREQ("create", outcome.operation);
  EXPECT_EQ(ENOENT, outcome.error);
}

TEST_F(ResultFile, FailedWriteKeepsTheOldFile) {
  const fs::path path = folder / "res.out";
  std::ofstream(path) << "old content";
  // A file size limit makes the write fail part of the way through.
  const auto write_with_limit = [&] {
    // With its default action SIGXFSZ would kill the process at the limit; ignored, it lets write
    // return an error that WriteResultFile can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    // 2000 print times make two lines of 30014 bytes, far past the 4096 allowed.
    const WriteOutcome outcome = WriteResultFile(path, Twelve("res.out"), Table(2000));
    std::fprintf(stderr, "%s\n", outcome.operation);
    _exit(outcome.ok ? 0 : 3);
  };
  // EXPECT_EXIT runs the statement in a child process, which keeps the limit and the signal
  // setting away from the other tests.
  EXPECT_EXIT(write_with_limit(), ::testing::ExitedWithCode(3), "write");
  EXPECT_EQ("old content", Slurp(path));
  EXPECT_EQ(std::vector<std::string>{"res.out"}, Entries());
}

TEST(ResultFileName, CutAtCodeZeroAndTrimmed) {
  EXPECT_EQ("res.out", ResultFileName(Twelve("res.out")));
  EXPECT_EQ("lead.out", ResultFileName(Twelve("  lead.out")));
  // The length is given because a view made from the literal alone would stop at the zero byte.
  EXPECT_EQ("ab", ResultFileName(Twelve(std::string_view("ab\0cd.out", 9))));
  EXPECT_EQ("", ResultFileName(Twelve("", '\0')));
  EXPECT_EQ("", ResultFileName(Twelve("")));
  EXPECT_EQ("a\tb", ResultFileName(Twelve(" a\tb ")));
}

// Answers handed out one line at a time, as a reader of standard input does.
AnswerReader Answers(std::vector<std::string> lines) {
  // The queue is shared so that copies of the reader go on from the same line.
  auto queue = std::make_shared<std::vector<std::string>>(std::move(lines));
  return [queue]() -> std::optional<std::string> {
    if (queue->empty()) return std::nullopt;
    std::string line = queue->front();
    queue->erase(queue->begin());
    return line;
  };
}

TEST(ResultFileName, CommandLineThenPrompt) {
  std::string name;
  Console console;
  EXPECT_EQ(NameStatus::kNamed,
            ObtainResultFileName(name, std::string("  spaced.out  "), console, nullptr));
  EXPECT_EQ("spaced.out", name);

  name.clear();
  std::string shown;
  console.sink = [&shown](std::string_view bytes) { shown.append(bytes); };
  EXPECT_EQ(NameStatus::kNamed,
            ObtainResultFileName(name, std::nullopt, console,
                                 Answers({"\n", "   \r\n", "  typed.out  \r\n", "ignored\n"})));
  EXPECT_EQ("typed.out", name);
  // Two blank answers lead to two more prompts; the third answer is accepted and the fourth stays
  // unread.
  EXPECT_EQ(3u * 62u, shown.size());  // the prompt, three times

  name.clear();
  EXPECT_EQ(NameStatus::kInputEnded,
            ObtainResultFileName(name, std::nullopt, console, Answers({"\n", "  \n"})));
  name.clear();
  EXPECT_EQ(NameStatus::kInputEnded, ObtainResultFileName(name, std::nullopt, console, nullptr));
}

TEST(ResultFileName, AnswerKeepsItsFirst260Characters) {
  const std::string long_name(300, 'n');
  // The line end takes none of the 260 places: 260 letters with CR LF lose nothing, and 300
  // letters are cut to 260 with or without one.
  for (const std::string& answer :
       {long_name + "\r\n", long_name, std::string(260, 'n') + "\r\n"}) {
    std::string name;
    Console console;
    EXPECT_EQ(NameStatus::kNamed,
              ObtainResultFileName(name, std::nullopt, console, Answers({answer})));
    EXPECT_EQ(std::string(260, 'n'), name);
  }
  // A carriage return is part of a name that is not ended by a line feed.
  std::string name;
  Console console;
  ObtainResultFileName(name, std::nullopt, console, Answers({"end\r"}));
  EXPECT_EQ("end\r", name);
}

}  // namespace
}  // namespace quilar
