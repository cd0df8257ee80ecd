#include "cli/sweep/netcdf_access.h"

#include <dlfcn.h>
#include <netcdf.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace quilar::sweep {

std::mutex& NetcdfLock() {
  static std::mutex lock;
  return lock;
}

void SilenceHdf5Reports() {
  // H5Eset_auto2(H5E_DEFAULT, NULL, NULL), as the library itself calls it,
  // found in the HDF5 that the library has brought in: its headers are not
  // needed for this one call.
  using SetAuto = int (*)(std::int64_t stack, void* report, void* data);
  static const auto set_auto = reinterpret_cast<SetAuto>(dlsym(RTLD_DEFAULT, "H5Eset_auto2"));
  if (set_auto != nullptr) set_auto(0, nullptr, nullptr);
}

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
