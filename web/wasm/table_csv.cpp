/*
 * Turns a result file into wide CSV text: the file is scanned, its column layout recognised, the
 * CSV written to a scratch file and read back, and the first failing step ends the work with its
 * message.
 */
#include "web/wasm/table_csv.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "tools/table/column_layout.h"
#include "tools/table/csv_forms.h"
#include "tools/table/output_sink.h"
#include "tools/table/result_scan.h"

namespace quilar::web {

TableCsv WideCsv(const std::string& result, const std::string& scratch) {
  using namespace quilar::table;
  TableCsv out;
  const int fd = open(result.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    out.error = "cannot open the result file";
    return out;
  }
  ResultShape shape;
  ScanProblem problem;
  ColumnLayout layout;
  // The scan must come first, since the layout is recognised from the labels it fills in.
  if (!ScanResultFile(fd, MaxResultColumns(), shape, problem) ||
      !RecogniseLayout(shape.labels, layout, problem)) {
    out.error = problem.message;
  } else {
    OutputSink sink(nullptr);
    if (sink.Open(scratch, out.error) &&
        WriteCsv(Form::kWide, fd, shape, layout, sink, out.error) && sink.Commit(out.error)) {
      std::ifstream in(scratch, std::ios::binary);
      out.csv.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      out.ok = true;
    }
    // Also reached when writing or committing failed, so no partial scratch file stays.
    std::remove(scratch.c_str());
  }
  close(fd);
  return out;
}

}  // namespace quilar::web
