#pragma once
// How the sweep calls the netCDF library: from one thread at a time (the
// library is not made for threads; the store's writer writes its blocks in a
// thread of its own while the sweep goes on), with HDF5's own reports on
// standard error silenced in every thread that calls it, and the message of a
// failed call in the user's terms: where the system refused a write (a full
// disk, a file size limit), its reason, which the library itself reports only
// as an error of HDF5.

#include <mutex>
#include <string>
#include <string_view>

namespace quilar::sweep {

// Held around every call of the library.
std::mutex& NetcdfLock();

// HDF5, under the library, prints a report of every error on standard
// error unless told not to, a setting it keeps for each thread; the library
// tells it so only in the thread that calls it first. A thread of the
// sweep's own that calls the library calls this first.
void SilenceHdf5Reports();

// Call before a netCDF call whose failure NetcdfFailure words.
void ClearSystemError();

// "cannot WHAT SHOWN: REASON" for the status of a failed call.
std::string NetcdfFailure(int status, std::string_view what, const std::string& shown);

}  // namespace quilar::sweep
