#include "textio/free_form.h"
