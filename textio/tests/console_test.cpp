#include "textio/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "textio/tests/console_capture.h"

namespace quilar {
namespace {

TEST(Console, RecordsLoseTheirControlBlankAndEndWhenTheNextOutputComes) {
  ConsoleCapture capture;
  WriteConsoleRecord(" TIMED =");
  WriteConsoleRecord(" ");
  WriteConsoleRecord("  two blanks");
  EXPECT_TRUE(FinishConsole());
  EXPECT_EQ(capture.Written(), "TIMED =\r\n\r\n two blanks\r\n");
}

TEST(Console, ErrorStopEndsWithAnEmptyLine) {
  ConsoleCapture capture;
  WriteConsoleRecord(" CAN NOT OPEN INPUT FILE - or does not exist");
  WritePendingLineEnd();
  WriteConsoleText("Stop - Program terminated.\r\n");
  EXPECT_TRUE(FinishConsole());
  EXPECT_EQ(capture.Written(),
            "CAN NOT OPEN INPUT FILE - or does not exist\r\n"
            "Stop - Program terminated.\r\n\r\n");
}

TEST(Console, PendingLineEndBeforePromptStaysPending) {
  ConsoleCapture capture;
  WriteConsoleRecord(" last line");
  WritePendingLineEnd();
  WriteConsoleText("UNIT 12? ");
  WriteConsoleRecord(" next");
  FinishConsole();
  EXPECT_EQ(capture.Written(), "last line\r\nUNIT 12? \r\nnext\r\n");
}

TEST(Console, NothingWrittenGivesNoLineEnd) {
  ConsoleCapture capture;
  EXPECT_TRUE(FinishConsole());
  EXPECT_EQ(capture.Written(), "");
}

TEST(Console, OutputStaysInTheProgramUntilFlushed) {
  ConsoleCapture capture;
  WriteConsoleRecord(" a record");
  EXPECT_EQ(capture.Written(), "");
  FlushConsole();
  EXPECT_EQ(capture.Written(), "a record");
}

TEST(Console, OutputLongerThanTheBufferArrivesWholeAndInOrder) {
  ConsoleCapture capture;
  std::string expected;
  for (int i = 0; i < 150; ++i) {
    const std::string record = " " + std::string(999, static_cast<char>('a' + i % 26));
    WriteConsoleRecord(record);
    if (i > 0) expected += "\r\n";
    expected += record.substr(1);
  }
  const std::string long_text(70000, 'z');
  WriteConsoleText(long_text);
  expected += long_text + "\r\n";
  EXPECT_TRUE(FinishConsole());
  EXPECT_EQ(capture.Written(), expected);
}

TEST(Console, SignalPathWritesBufferAndPendingLineEnd) {
  ConsoleCapture capture;
  WriteConsoleRecord(" before the fault");
  FinishConsoleFromSignal();
  EXPECT_EQ(capture.Written(), "before the fault\r\n");
}

TEST(Console, FailedWriteIsReportedAtTheEnd) {
  const int read_only = open("/dev/null", O_RDONLY);
  ASSERT_GE(read_only, 0);
  SetConsoleDescriptor(read_only);
  WriteConsoleRecord(" lost");
  EXPECT_FALSE(FinishConsole());
  SetConsoleDescriptor(STDOUT_FILENO);
  close(read_only);
}

}  // namespace
}  // namespace quilar
