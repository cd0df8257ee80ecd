#include "textio/formatted_write.h"
