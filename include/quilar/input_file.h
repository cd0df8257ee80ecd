#pragma once
// Opening a file that a program of QUILAR reads: a parameter file, a result
// file. Only a regular file is read. The file is opened without waiting (a
// FIFO that no process writes would hold the open itself) and looked at before
// anything is read, so a folder, a FIFO, a socket or a device is refused at
// once. The run, the tools, the Python module and the page all open their
// input files by this one rule.

namespace quilar {

// The file open for reading (close-on-exec, and blocking again once it is
// known to be a regular file), or -1 with the reason in `error`: the errno of
// the open, EISDIR for a folder, EINVAL for anything else that is not a
// regular file.
int OpenInputFile(const char* path, int& error);

}  // namespace quilar
