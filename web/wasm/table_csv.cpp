/*
 * Turns a result file into CSV text in memory by way of a scratch file, which is read back and
 * then deleted.
 */
#include "web/wasm/table_csv.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "quilar/csv.h"

namespace quilar::web {

TableCsv WideCsv(const std::string& result, const std::string& scratch) {
  TableCsv out;
  const int fd = open(result.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    out.error = "cannot open the result file";
    return out;
  }
  const CsvResult written = WriteResultCsv(fd, CsvForm::kWide, scratch);
  if (written.status == CsvStatus::kWritten) {
    std::ifstream in(scratch, std::ios::binary);
    out.csv.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    out.ok = true;
  } else {
    out.error = written.message;
  }
  // Runs after a failed write too, so a partial scratch file does not stay; if none exists, the
  // error is ignored.
  std::remove(scratch.c_str());
  close(fd);
  return out;
}

}  // namespace quilar::web
