// The values a run reads from a parameter file, as the public interface gives
// them: every lookup of the parameter table, on the file's bytes.
#include "quilar/parameters.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "api/run_detail.h"
#include "model/model_state.h"
#include "params/looked_up_records.h"
#include "params/parameter_file.h"
#include "params/parameter_set.h"
#include "textio/input_fields.h"

namespace quilar {

namespace {

// Every parameter looked up in the open file, in the order of the lookups, and
// which of them the switches read.
std::vector<ParameterValue> LookUpAll(ParameterFile& file) {
  ModelParameters state;
  std::vector<ParameterValue> values;
  for (const ParameterInfo& parameter : Parameters()) {
    LookupTrace trace;
    const LookupStatus status = LookupParameter(file, parameter, state, &trace);
    ParameterValue value;
    value.key = parameter.key;
    value.kind = parameter.kind;
    value.status = status;
    value.found = status == LookupStatus::kFound;
    value.malformed = status == LookupStatus::kMalformed;
    value.line = trace.line_number;
    values.push_back(std::move(value));
  }
  CloseParameterFile(file);
  // The values as the lookups left them, and which ones the switches read.
  std::size_t i = 0;
  for (const ParameterInfo& parameter : Parameters()) {
    ParameterValue& value = values[i++];
    value.read = IsLookedUp(parameter, state);
    switch (parameter.kind) {
      case ParameterKind::kText:
        value.text.assign((state.*parameter.text).data(), (state.*parameter.text).size());
        break;
      case ParameterKind::kInteger:
        value.integer = state.*parameter.integer;
        break;
      case ParameterKind::kReal:
        value.real = state.*parameter.real;
        break;
    }
  }
  return values;
}

}  // namespace

std::vector<ParameterValue> ReadParameters(std::string_view bytes) {
  ParameterFile file;
  OpenParameterBytes(file, bytes);
  return LookUpAll(file);
}

std::optional<std::vector<ParameterValue>> ReadParameterFile(const std::string& path) {
  ParameterFile file;
  if (OpenParameterFile(file, path.c_str()) != OpenStatus::kOpened) return std::nullopt;
  return LookUpAll(file);
}

FieldValue ReadValueField(ValueKind kind, std::string_view field) {
  // The skipped columns come first: the field stands behind their blanks.
  std::string record(static_cast<std::size_t>(kLastSkippedColumn), ' ');
  record.append(field);
  FieldValue value;
  switch (kind) {
    case ValueKind::kText: {
      const TextValue text = ReadTextField(record);
      value.text.assign(text.data(), text.size());
      break;
    }
    case ValueKind::kInteger:
      value.status = ReadIntegerField(record, value.integer);
      break;
    case ValueKind::kReal:
      value.status = ReadRealField(record, value.real);
      break;
  }
  return value;
}

namespace {

// Opens the parameter file at `path` as a run opens it; nothing, with the
// failure in `read`, when it cannot be opened.
std::unique_ptr<ParameterFile> OpenForReading(const std::filesystem::path& path,
                                              ParameterFileBytes& read) {
  // Default-initialised, so that the read buffer's pages are not all touched.
  std::unique_ptr<ParameterFile> file(new ParameterFile);
  int error = 0;
  if (OpenParameterFile(*file, path.c_str(), &error) != OpenStatus::kOpened) {
    read.error = error != 0 ? error : ENOENT;
    read.reason = CannotOpenReason(read.error);
    return nullptr;
  }
  return file;
}

// A read that failed after the file was opened: the reason errno gives (EIO
// where it gives none), and no bytes.
void FailedRead(ParameterFileBytes& read) {
  read.error = errno != 0 ? errno : EIO;
  read.reason = CannotOpenReason(read.error);
  read.bytes.clear();
}

}  // namespace

std::string LookedUpRecords(std::string_view bytes) {
  const std::unique_ptr<ParameterFile> file(new ParameterFile);
  OpenParameterBytes(*file, bytes);
  std::string records;
  CutToLookups(*file, records);  // bytes in memory are always read
  return records;
}

ParameterFileBytes ReadLookedUpRecords(const std::filesystem::path& path) {
  ParameterFileBytes read;
  const std::unique_ptr<ParameterFile> file = OpenForReading(path, read);
  if (file == nullptr) return read;
  errno = 0;
  if (!CutToLookups(*file, read.bytes)) {
    FailedRead(read);
    return read;
  }
  read.ok = true;
  return read;
}

ParameterFileBytes ReadParameterFileBytes(const std::filesystem::path& path) {
  ParameterFileBytes read;
  const std::unique_ptr<ParameterFile> file = OpenForReading(path, read);
  if (file == nullptr) return read;
  if (file->stream == nullptr) {
    // A small file, read whole when it was opened.
    read.bytes = std::move(file->held);
  } else {
    std::size_t got = 0;
    errno = 0;
    while ((got = std::fread(file->buffer.data(), 1, file->buffer.size(), file->stream)) > 0) {
      read.bytes.append(file->buffer.data(), got);
    }
    if (std::ferror(file->stream) != 0) {
      FailedRead(read);
      return read;
    }
  }
  read.ok = true;
  return read;
}

}  // namespace quilar
