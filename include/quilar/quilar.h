#pragma once
// QUILAR as a library: a run of the simulation is a function call, its result
// table data, and the program's own tables (parameters, result columns, field
// layouts) are there for any tool to ask.

#include "quilar/arithmetic.h"
#include "quilar/ensemble.h"
#include "quilar/file_number.h"
#include "quilar/outcome.h"
#include "quilar/parameters.h"
#include "quilar/run.h"
#include "quilar/tables.h"
#include "quilar/version.h"
#include "quilar/warning.h"
