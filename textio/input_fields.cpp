#include "textio/input_fields.h"
