/*
 * Turns the blocks of print times that ForEachRowBlock reads into CSV lines for the sink. WriteCsv
 * sends the header first, then hands each block to the wide or the long row writer. Both put
 * numbers out through AppendNumber and stop at the first write the sink refuses.
 */
#include "analyses/table/csv_forms.h"

#include "analyses/table/e15_field.h"
#include "analyses/table/row_blocks.h"

namespace quilar::table {
namespace {

void AppendNumber(std::string& out, float value) {
  char text[kNumberTextMax];
  out.append(text, PutNumberText(text, value));
}

// Names are joined without CSV quoting, so none may hold a comma.
std::string WideHeader(const ColumnLayout& layout) {
  std::string header;
  for (const ColumnName& column : layout.columns) {
    if (!header.empty()) header += ',';
    header += column.wide;
  }
  return header + "\n";
}

// Every row of the block, one per print time.
bool WriteWideRows(const RowBlock& block, std::int64_t columns, OutputSink& sink) {
  std::string line;
  for (std::int64_t i = 0; i < block.count; ++i) {
    line.clear();
    for (std::int64_t c = 0; c < columns; ++c) {
      if (c > 0) line += ',';
      AppendNumber(line, block.value(c, i));
    }
    line += '\n';
    if (!sink.Write(line)) return false;
  }
  return true;
}

// The variable and layer of a column with its separators, made once.
std::vector<std::string> LongKeys(const ColumnLayout& layout) {
  std::vector<std::string> keys;
  keys.reserve(layout.columns.size());
  for (const ColumnName& column : layout.columns) {
    // A column XL of layer 3 gives ",XL,3," and the scalar TIME gives ",TIME,-1,", ready to stand
    // between time and value.
    std::string key = "," + column.variable + ",";
    key += std::to_string(column.layer.value_or(kNoLayer));
    keys.push_back(key + ",");
  }
  return keys;
}

// keys[c] belongs to column c of the block, so keys must keep the file's column order. With time
// 3600 and value 0.5, the key ",XL,3," gives the line "3600,XL,3,0.5".
bool WriteLongRows(const RowBlock& block, const std::vector<std::string>& keys, OutputSink& sink) {
  std::string time;
  std::string line;
  for (std::int64_t i = 0; i < block.count; ++i) {
    time.clear();
    AppendNumber(time, block.value(0, i));  // column 1 is TIME
    for (std::size_t c = 0; c < keys.size(); ++c) {
      line.assign(time);
      line += keys[c];
      AppendNumber(line, block.value(static_cast<std::int64_t>(c), i));
      line += '\n';
      if (!sink.Write(line)) return false;
    }
  }
  return true;
}

}  // namespace

bool WriteCsv(Form form, int fd, const ResultShape& shape, const ColumnLayout& layout,
              OutputSink& sink, std::string& error) {
  std::vector<std::string> keys;
  if (form == Form::kLong) keys = LongKeys(layout);
  const bool header_ok =
      sink.Write(form == Form::kWide ? WideHeader(layout) : "time_s,variable,layer,value\n");
  // Starts from the header's result, so a sink that failed there gets no rows; once false, the &&
  // in the callback keeps it false.
  bool written = header_ok;
  const bool read = ForEachRowBlock(
      fd, shape, kBlockValueBudget,
      [&](const RowBlock& block) {
        written = written && (form == Form::kWide ? WriteWideRows(block, shape.columns(), sink)
                                                  : WriteLongRows(block, keys, sink));
        return written;
      },
      error);
  if (!read) return false;
  // A failed write is reported by the sink's commit, which knows its cause.
  return true;
}

}  // namespace quilar::table
