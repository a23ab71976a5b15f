#pragma once
#include "mid_a/a.h"
#include "mid_b/b.h"
