# Finds the netCDF C library (Debian's libnetcdf-dev) and defines the imported
# target NetCDF::NetCDF, which links libnetcdf alone: its HDF5, curl and XML
# libraries come with the shared library itself. netCDF's own CMake package
# (netCDFConfig.cmake) is not used: on Debian it names the private libraries
# of the library's build by path, some of which (libcrypto.so, libxml2.so)
# belong to -dev packages that libnetcdf-dev does not bring.
#
#   find_package(NetCDF [VERSION] [REQUIRED])
#   target_link_libraries(mine PRIVATE NetCDF::NetCDF)
#
# Sets NetCDF_FOUND, NetCDF_VERSION, NetCDF_INCLUDE_DIR, NetCDF_LIBRARY, and
# NetCDF_HAS_NC4 (whether the library writes netCDF-4 files, from
# netcdf_meta.h).

find_path(NetCDF_INCLUDE_DIR netcdf.h)
find_library(NetCDF_LIBRARY netcdf)

if(NetCDF_INCLUDE_DIR AND EXISTS ${NetCDF_INCLUDE_DIR}/netcdf_meta.h)
  file(STRINGS ${NetCDF_INCLUDE_DIR}/netcdf_meta.h netcdf_meta
       REGEX "^#define[ \t]+NC_(VERSION_(MAJOR|MINOR|PATCH)|HAS_NC4)[ \t]")
  foreach(part MAJOR MINOR PATCH)
    string(REGEX REPLACE ".*NC_VERSION_${part}[ \t]+([0-9]+).*" "\\1" NetCDF_VERSION_${part}
           "${netcdf_meta}")
  endforeach()
  set(NetCDF_VERSION ${NetCDF_VERSION_MAJOR}.${NetCDF_VERSION_MINOR}.${NetCDF_VERSION_PATCH})
  if(netcdf_meta MATCHES "NC_HAS_NC4[ \t]+1")
    set(NetCDF_HAS_NC4 ON)
  else()
    set(NetCDF_HAS_NC4 OFF)
  endif()
  unset(netcdf_meta)
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(NetCDF
  REQUIRED_VARS NetCDF_LIBRARY NetCDF_INCLUDE_DIR NetCDF_HAS_NC4
  VERSION_VAR NetCDF_VERSION)
mark_as_advanced(NetCDF_INCLUDE_DIR NetCDF_LIBRARY)

if(NetCDF_FOUND AND NOT TARGET NetCDF::NetCDF)
  add_library(NetCDF::NetCDF UNKNOWN IMPORTED)
  set_target_properties(NetCDF::NetCDF PROPERTIES IMPORTED_LOCATION ${NetCDF_LIBRARY}
                                                  INTERFACE_INCLUDE_DIRECTORIES
                                                  ${NetCDF_INCLUDE_DIR})
endif()
