#pragma once
// The message of a failed call of the netCDF library, in the user's terms:
// where the system refused a write (a full disk, a file size limit), its
// reason, which the library itself reports only as an error of HDF5.

#include <string>
#include <string_view>

namespace quilar::sweep {

// Call before a netCDF call whose failure NetcdfFailure words.
void ClearSystemError();

// "cannot WHAT SHOWN: REASON" for the status of a failed call.
std::string NetcdfFailure(int status, std::string_view what, const std::string& shown);

}  // namespace quilar::sweep
