#include "model/model_state.h"
