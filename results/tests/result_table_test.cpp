/*
 * Checks that values recorded between BeginPrintTime and EndPrintTime come back by column and row,
 * both counted from 1, while the table grows block by block. The first print time fixes the names
 * and later ones add rows.
 */
#include "results/result_table.h"

#include <gtest/gtest.h>

#include <string>

namespace quilar {
namespace {

std::string Name(const ResultTable& t, int c) {
  const Label& label = t.names[static_cast<std::size_t>(c - 1)];
  return std::string(label.data(), label.size());
}

TEST(ResultTable, NamesComeFromTheFirstPrintTimeOnly) {
  ResultTable t;
  BeginPrintTime(t);
  RecordValue(t, "TIME", 0.0f);
  RecordValue(t, "A_NAME_LONGER_THAN_TWELVE", 1.0f);
  EndPrintTime(t);
  BeginPrintTime(t);
  RecordValue(t, "OTHER", 2.0f);
  RecordValue(t, "", 3.0f);
  EndPrintTime(t);
  EXPECT_EQ(2, ColumnCount(t));
  EXPECT_EQ(2, RowCount(t));
  // row is the next row to fill, one past the two completed.
  EXPECT_EQ(3, t.row);
  EXPECT_EQ("TIME        ", Name(t, 1));
  EXPECT_EQ("A_NAME_LONGE", Name(t, 2));
  EXPECT_EQ(0.0f, Value(t, 1, 1));
  EXPECT_EQ(1.0f, Value(t, 2, 1));
  EXPECT_EQ(2.0f, Value(t, 1, 2));
  EXPECT_EQ(3.0f, Value(t, 2, 2));
}

TEST(ResultTable, GrowsAcrossBlocksWithoutLosingRows) {
  ResultTable t;
  const int rows = 3 * ResultTable::kRowsPerBlock + 7;
  for (int r = 1; r <= rows; ++r) {
    BeginPrintTime(t);
    // r * 10 + c differs from cell to cell, 23 for row 2 and column 3, so a misplaced value shows.
    for (int c = 1; c <= 5; ++c) RecordValue(t, "X", static_cast<float>(r * 10 + c));
    EndPrintTime(t);
  }
  ASSERT_EQ(rows, RowCount(t));
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= 5; ++c) ASSERT_EQ(static_cast<float>(r * 10 + c), Value(t, c, r));
  }
  // Row kRowsPerBlock + 1 opens the second block, so its value stands at index 0 of the returned
  // column.
  const float* second_block = BlockColumn(t, 3, ResultTable::kRowsPerBlock + 1);
  EXPECT_EQ(static_cast<float>((ResultTable::kRowsPerBlock + 1) * 10 + 3), second_block[0]);
}

}  // namespace
}  // namespace quilar
