#include "cli/sweep/result_folders.h"

#include <optional>

#include "quilar/warning.h"

namespace quilar::sweep {
namespace {

constexpr const char* kFolderFiles[] = {"Quifile.dat", "stdout.txt", "stderr.txt", "exit-status"};

bool WriteFile(const Folder& folder, const std::string& name, std::string_view bytes,
               std::string& message) {
  NewFile file;
  return file.Begin(folder, name, 0666, message) && file.Write(bytes, message) &&
         file.Commit(message, false);
}

// What quilar writes on standard error for the run: each warning as it comes
// (those of the parameter file, with the count of those beyond the kept ones,
// then that of the pools), then, for a run that did not end normally, the
// line that says why.
std::string StandardError(const RunResult& run) {
  std::string text;
  const auto warn = [&](const std::string& line) { text += "quilar: warning: " + line + "\n"; };
  for (const std::string& line :
       WarningLines(run.warnings, run.more_warnings, run.pool_reports > 0, "Quifile.dat")) {
    warn(line);
  }
  const std::string report = EndReport(run);
  if (!report.empty()) text += "quilar: " + report + "\n";
  return text;
}

}  // namespace

std::string RunFolderName(std::int64_t row, std::int64_t rows) {
  const std::size_t width = std::max<std::size_t>(4, std::to_string(rows).size());
  std::string digits = std::to_string(row);
  return "run-" + std::string(width - std::min(width, digits.size()), '0') + digits;
}

bool IsResultFileName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    return false;
  }
  for (const char* file : kFolderFiles) {
    if (name == file) return false;
  }
  return true;
}

std::string RunFolderFiles() {
  std::string list;
  for (const char* file : kFolderFiles) {
    if (!list.empty()) list += ", ";
    list += file;
  }
  return list;
}

bool WriteRunFolder(const Folder& outdir, const std::string& name, const std::string& parameters,
                    const RunResult& run, std::string& message) {
  std::optional<Folder> folder = outdir.Child(name, true, message);
  if (!folder) return false;
  // The exit status goes last, once the run's other files are in place.
  if (!folder->Remove("exit-status", message)) return false;
  if (!WriteFile(*folder, "Quifile.dat", parameters, message) ||
      !WriteFile(*folder, "stdout.txt", run.console, message) ||
      !WriteFile(*folder, "stderr.txt", StandardError(run), message)) {
    return false;
  }
  if (run.outcome == Outcome::kNormalEnd) {
    if (!WriteFile(*folder, run.result_name, ResultFileBytes(run), message)) return false;
  } else if (!run.result_name.empty() && !folder->Remove(run.result_name, message)) {
    return false;
  }
  return WriteFile(*folder, "exit-status", std::to_string(run.exit_status) + "\n", message);
}

}  // namespace quilar::sweep
