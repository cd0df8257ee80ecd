/*
 * Passes runs to one StoreWriter, reused for part after part. Add opens a part when none is open
 * and first closes one that has grown too old; Finish closes the last. Without Finish, the
 * destructor abandons the part still open.
 */
#include "cli/sweep/part_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include "cli/sweep/store_sources.h"

namespace quilar::sweep {
namespace {

std::string RowText(std::int64_t row, std::int64_t rows) {
  // Row 12 of 500 gives "000012"; the min keeps the unsigned subtraction from wrapping when the
  // row has more digits than the width.
  const std::size_t width = std::max<std::size_t>(6, std::to_string(rows).size());
  const std::string digits = std::to_string(row);
  return std::string(width - std::min(width, digits.size()), '0') + digits;
}

}  // namespace

// The folder, layout, identity and swept values are kept by reference and must outlive the writer.
PartWriter::PartWriter(const Folder& outdir, const StoreLayout& layout,
                       const StoreIdentity& identity, const SweptValues& swept, std::int64_t rows,
                       std::int64_t runs, bool whole, bool sync_first, double save_every)
    : outdir_(outdir),
      layout_(layout),
      identity_(identity),
      swept_(swept),
      rows_(rows),
      runs_(runs),
      whole_(whole),
      sync_first_(sync_first),
      save_every_(save_every) {}

PartWriter::~PartWriter() {
  if (writer_) writer_->Abandon();
  if (parts_) unlinkat(outdir_.fd(), kPartsFolder, AT_REMOVEDIR);  // only when empty
}

bool PartWriter::Add(const RunRecord& run, std::string& message) {
  // The age is tested as a run comes in, and that run then begins the next part.
  if (open_ && std::chrono::duration<double>(std::chrono::steady_clock::now() - opened_).count() >
                   save_every_) {
    if (!Close(message)) return false;
  }
  if (!open_) {
    if (!parts_) {
      parts_ = outdir_.Child(kPartsFolder, true, message);
      if (!parts_) return false;
      writer_.emplace(*parts_, layout_, identity_, swept_);
    }
    // Named in messages as it would be named if it held every run to come.
    const std::string shown = whole_ && written_ == 0
                                  ? outdir_.Shown(kStoreFile)
                                  : parts_->Shown("part-" + RowText(run.row, rows_) + "-*.nc");
    if (!writer_->Begin(shown, runs_, message)) return false;
    open_ = true;
    opened_ = std::chrono::steady_clock::now();
  }
  return writer_->Add(run, message);
}

bool PartWriter::Close(std::string& message) {
  // Cleared before anything can fail, so that Finish does not close the same part twice.
  open_ = false;
  StoreWriter& writer = *writer_;
  if (sync_first_ && !outdir_.SyncFileSystem(message)) {
    writer.Abandon();
    return false;
  }
  if (whole_ && written_ == 0 && writer.first_row() == 1 && writer.runs() == rows_ &&
      writer.finished() == rows_) {
    wrote_store_ = true;
    return writer.Finish(outdir_, kStoreFile, message);
  }
  ++written_;
  std::string name =
      "part-" + RowText(writer.first_row(), rows_) + "-" + RowText(writer.last_row(), rows_);
  if (parts_->Kind(name + ".nc") != EntryKind::kMissing) {
    // The count includes this part: if the third finds its name taken, it becomes
    // "part-000001-000010-3.nc".
    name.append("-").append(std::to_string(written_));
  }
  return writer.Finish(*parts_, name + ".nc", message);
}

bool PartWriter::Finish(std::string& message) { return !open_ || Close(message); }

}  // namespace quilar::sweep
