#include "top/top.h"
#include "mid_a/a.h"
