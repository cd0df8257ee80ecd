#include "textio/output_fields.h"
