/*
 * Writes a comma-separated table with one line per run: its cells from the sweep table, how it
 * ended and where its result lies. Begin writes the header, Add appends lines in the same column
 * order, and Commit comes last. Text from outside passes through SummaryCell, so that a
 * spreadsheet keeps it in one column.
 */
#include "cli/sweep/summary_file.h"

#include <charconv>
#include <cmath>

#include "cli/sweep/result_folders.h"

namespace quilar::sweep {
namespace {

// A number as a spreadsheet reads one: [+-](digits[.digits]|.digits)[e[+-]digits].
bool IsNumber(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // Digits on one side of the point are enough: "5." and ".5" pass, "." and "+" do not.
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  // Anything left over rules it out: "-5" is a number, "-5+A1" is not.
  return i == text.size();
}

// Gives the shortest digits that read back as the same float.
std::string FloatText(float value) {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

}  // namespace

// Text that a spreadsheet might take for a formula gets an apostrophe in front: =A1 becomes '=A1,
// while the number -5 stays. Only then is the cell quoted if it holds a comma, quote or line
// break, with inner quotes doubled: a"b becomes "a""b".
std::string SummaryCell(const std::string& text) {
  std::string cell = text;
  if (!cell.empty() && std::string_view("=+-@\t\r").find(cell[0]) != std::string_view::npos &&
      !IsNumber(cell)) {
    cell.insert(cell.begin(), '\'');
  }
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (const char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

SummaryWriter::SummaryWriter(const SweepTable& table, std::optional<std::size_t> totrt,
                             bool result_files)
    : table_(table), totrt_(totrt), result_files_(result_files) {}

bool SummaryWriter::Begin(const Folder& folder, std::string& message) {
  if (!file_.Begin(folder, kSummaryFile, 0666, message)) return false;
  std::string header = "run";
  for (const std::string& key : table_.keys) header.append(",").append(SummaryCell(key));
  header += ",exit_status,warnings,TOTRT,result,message\n";
  return file_.Write(header, message);
}

bool SummaryWriter::Add(const RunRecord& run, const std::string& result_name,
                        std::string& message) {
  const std::int64_t rows = static_cast<std::int64_t>(table_.rows.size());
  const std::string folder = RunFolderName(run.row, rows);
  line_ = folder;
  for (const std::string& cell : table_.rows[static_cast<std::size_t>(run.row - 1)].cells) {
    line_.append(",").append(SummaryCell(cell));
  }
  std::string totrt;
  if (totrt_) {
    const float last = LastValue(run, *totrt_);
    // A missing value (NaN) leaves the cell empty.
    if (!std::isnan(last)) totrt = FloatText(last);
  }
  // A run that has not finished counts as unfinished only, not as failed.
  failed_ += run.finished && run.exit_status != 0;
  unfinished_ += !run.finished;
  const bool has_result = result_files_ && run.finished && run.outcome == Outcome::kNormalEnd;
  line_.append(",")
      .append(run.finished ? std::to_string(run.exit_status) : std::string())
      .append(",")
      .append(SummaryCell(std::string(run.warnings)))
      .append(",")
      .append(totrt)
      .append(",")
      .append(SummaryCell(has_result ? folder + "/" + result_name : std::string()))
      .append(",")
      .append(SummaryCell(std::string(run.message)))
      .append("\n");
  return file_.Write(line_, message);
}

bool SummaryWriter::Commit(std::string& message) { return file_.Commit(message); }

}  // namespace quilar::sweep
