// The package's routines, registered by name so that only they can be called.
#include <R_ext/Rdynload.h>

#include "glue.h"

namespace {

// R takes this table when it loads the library and checks each .Call against the argument count
// given here, so a count must change with its declaration in glue.h: the cast hides a mismatch
// from the compiler. The null row ends the table.
const R_CallMethodDef kRoutines[] = {
    {"quilar_run_", reinterpret_cast<DL_FUNC>(&quilar_run_), 5},
    {"quilar_result_file_bytes_", reinterpret_cast<DL_FUNC>(&quilar_result_file_bytes_), 1},
    {"quilar_write_result_file_", reinterpret_cast<DL_FUNC>(&quilar_write_result_file_), 2},
    {"quilar_read_parameters_", reinterpret_cast<DL_FUNC>(&quilar_read_parameters_), 1},
    {"quilar_lookups_", reinterpret_cast<DL_FUNC>(&quilar_lookups_), 1},
    {"quilar_set_", reinterpret_cast<DL_FUNC>(&quilar_set_), 4},
    {"quilar_write_parameters_", reinterpret_cast<DL_FUNC>(&quilar_write_parameters_), 2},
    {"quilar_sweep_", reinterpret_cast<DL_FUNC>(&quilar_sweep_), 8},
    {nullptr, nullptr, 0},
};

}  // namespace

extern "C" void R_init_quilar(DllInfo* info) {
  R_registerRoutines(info, nullptr, kRoutines, nullptr, nullptr);
  R_useDynamicSymbols(info, FALSE);
  // R code must pass the registered symbol objects; a routine named by a string, as in
  // .Call("quilar_set_", ...), is refused.
  R_forceSymbols(info, TRUE);
}
