/*
 * Checks when the console writes line ends and what it holds back, by comparing the bytes that
 * reach a capturing sink. A record loses its first blank, and its \r\n stays owed until later
 * output or FinishConsole pays it. Output may wait inside the console, so the whole text can be
 * compared only after FinishConsole or DeliverConsole.
 */
#include "textio/console.h"

#include <gtest/gtest.h>

#include <string>

#include "textio/tests/console_capture.h"

namespace quilar {
namespace {

TEST(Console, RecordsLoseTheirControlBlankAndEndWhenTheNextOutputComes) {
  ConsoleCapture capture;
  Console& c = capture.console;
  WriteConsoleRecord(c, " TIMED =");
  WriteConsoleRecord(c, " ");
  // Only one blank is dropped: of the two in front, the second is still expected in the output.
  WriteConsoleRecord(c, "  two blanks");
  FinishConsole(c);
  EXPECT_EQ(capture.Written(), "TIMED =\r\n\r\n two blanks\r\n");
}

TEST(Console, ErrorStopEndsWithAnEmptyLine) {
  ConsoleCapture capture;
  Console& c = capture.console;
  WriteConsoleRecord(c, " CAN NOT OPEN INPUT FILE - or does not exist");
  // Pays the line end of the record, so that the stop message starts on its own line. The message
  // brings its own \r\n, and the one FinishConsole adds after it makes the empty line.
  WritePendingLineEnd(c);
  WriteConsoleText(c, "Stop - Program terminated.\r\n");
  FinishConsole(c);
  EXPECT_EQ(capture.Written(),
            "CAN NOT OPEN INPUT FILE - or does not exist\r\n"
            "Stop - Program terminated.\r\n\r\n");
}

TEST(Console, PendingLineEndBeforePromptStaysPending) {
  ConsoleCapture capture;
  Console& c = capture.console;
  WriteConsoleRecord(c, " last line");
  WritePendingLineEnd(c);
  WriteConsoleText(c, "UNIT 12? ");
  // A line end is owed after the prompt too, so this record starts on a new line instead of
  // following the question mark.
  WriteConsoleRecord(c, " next");
  FinishConsole(c);
  EXPECT_EQ(capture.Written(), "last line\r\nUNIT 12? \r\nnext\r\n");
}

TEST(Console, NothingWrittenGivesNothing) {
  ConsoleCapture capture;
  FinishConsole(capture.console);
  EXPECT_EQ(capture.Written(), "");
}

TEST(Console, OutputReachesTheSinkInLargePiecesAndWholeAtTheEnd) {
  ConsoleCapture capture;
  Console& c = capture.console;
  std::string expected;
  // 150 records of 999 characters are about 150000 bytes, well over the 60000 that must arrive
  // before the console is finished. The changing letter makes a lost or swapped piece visible.
  for (int i = 0; i < 150; ++i) {
    const std::string record = " " + std::string(999, static_cast<char>('a' + i % 26));
    WriteConsoleRecord(c, record);
    CommitConsole(c);
    if (i > 0) expected += "\r\n";
    expected += record.substr(1);
  }
  // Held until a piece is large; then every committed byte, in order.
  EXPECT_GT(capture.Written().size(), 60000u);
  EXPECT_EQ(expected.substr(0, capture.Written().size()), capture.Written());
  const std::string long_text(70000, 'z');
  // Text continues the current line: no \r\n is expected between the last record and the first z.
  WriteConsoleText(c, long_text);
  expected += long_text + "\r\n";
  FinishConsole(c);
  EXPECT_EQ(capture.Written(), expected);
}

TEST(Console, UndoTakesBackWhatFollowedTheLastCommit) {
  ConsoleCapture capture;
  Console& c = capture.console;
  WriteConsoleRecord(c, " kept");
  CommitConsole(c);
  WriteConsoleRecord(c, " taken back");
  UndoConsole(c);
  // The line end of "kept" is pending again, as it was at the commit.
  WriteConsoleRecord(c, " again");
  FinishConsole(c);
  EXPECT_EQ(capture.Written(), "kept\r\nagain\r\n");
}

TEST(Console, MutedConsoleWritesNothingButKeepsItsLineEnds) {
  ConsoleCapture capture;
  Console& c = capture.console;
  WriteConsoleRecord(c, " before");
  CommitConsole(c);
  c.muted = true;
  WriteConsoleRecord(c, " not shown");
  WriteConsoleText(c, "nor this");
  c.muted = false;
  // Exactly one \r\n separates "before" from "after": the muted output neither used up the owed
  // line end nor added one.
  WriteConsoleRecord(c, " after");
  FinishConsole(c);
  EXPECT_EQ(capture.Written(), "before\r\nafter\r\n");
}

TEST(Console, DeliverHandsOverEverythingAtOnce) {
  ConsoleCapture capture;
  Console& c = capture.console;
  WriteConsoleRecord(c, " a record");
  EXPECT_EQ(capture.Written(), "");
  DeliverConsole(c);
  // The line end is still held back after a delivery, since the next output has not come.
  EXPECT_EQ(capture.Written(), "a record");
}

}  // namespace
}  // namespace quilar
