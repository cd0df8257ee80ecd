#pragma once
// The run folders of --result-files: for each row, OUTDIR/run-N with the
// row's parameter file (Quifile.dat), the console (stdout.txt), what quilar
// writes on standard error (stderr.txt), the result file and the exit status
// (exit-status), the files quilar run by hand in that folder would leave. A
// folder is written in full before the store records its run as finished,
// and its files are put on the disk together with the store's part.

#include <cstdint>
#include <string>
#include <vector>

#include "cli/sweep/output_folder.h"
#include "quilar/run.h"

namespace quilar::sweep {

// The folder of a row of a table of `rows` rows: "run-0001".
std::string RunFolderName(std::int64_t row, std::int64_t rows);

// Whether `name` can be a run's result file in its folder: a plain name, not
// one of the folder's other files.
bool IsResultFileName(const std::string& name);

// The folder's other files, for a message.
std::string RunFolderFiles();

// Writes the run's folder, replacing what an earlier, unfinished attempt left.
bool WriteRunFolder(const Folder& outdir, const std::string& name, const std::string& parameters,
                    const RunResult& run, std::string& message);

}  // namespace quilar::sweep
