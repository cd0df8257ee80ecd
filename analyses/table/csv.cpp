// quilar-table's conversion as the public interface gives it: the result file
// checked whole (result_scan, column_layout), then written in the chosen form
// (csv_forms) through an output that appears complete or not at all
// (output_sink).

#include "quilar/csv.h"

#include "analyses/table/column_layout.h"
#include "analyses/table/csv_forms.h"
#include "analyses/table/output_sink.h"
#include "analyses/table/result_scan.h"

namespace quilar {

CsvResult WriteResultCsv(int result_fd, CsvForm form, const std::string& out,
                         TemporaryFileWatch* watch) {
  using namespace quilar::table;
  CsvResult result;
  ResultShape shape;
  ScanProblem problem;
  ColumnLayout layout;
  if (!ScanResultFile(result_fd, MaxResultColumns(), shape, problem) ||
      !RecogniseLayout(shape.labels, layout, problem)) {
    result.status = problem.line > 0 ? CsvStatus::kNotResultFile : CsvStatus::kUnreadable;
    result.line = problem.line;
    result.message = problem.message;
    return result;
  }
  OutputSink sink(watch);
  if (!sink.Open(out, result.message) ||
      !WriteCsv(form, result_fd, shape, layout, sink, result.message) ||
      !sink.Commit(result.message)) {
    result.status = CsvStatus::kFailed;
  }
  return result;
}

}  // namespace quilar
