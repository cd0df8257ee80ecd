#pragma once
// The exact writer of parameter values; its interface is the library's own
// (quilar/parameters.h).

#include "params/parameter_set.h"
#include "quilar/parameters.h"
