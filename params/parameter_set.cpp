#include "params/parameter_set.h"
