#include "textio/decimal_digits.h"
