#include "cli/sweep/netcdf_failure.h"

#include <netcdf.h>

#include <cerrno>
#include <cstring>

namespace quilar::sweep {

void ClearSystemError() { errno = 0; }

std::string NetcdfFailure(int status, std::string_view what, const std::string& shown) {
  // The library's errors of the file itself come from HDF5 without their
  // cause; the system's errno of the failed write still tells it.
  const int error = errno;
  std::string reason;
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
    case EROFS:
    case EACCES:
    case EPERM:
      reason = std::strerror(error);
      break;
    default:
      reason = nc_strerror(status);
      break;
  }
  return "cannot " + std::string(what) + " " + shown + ": " + reason;
}

}  // namespace quilar::sweep
