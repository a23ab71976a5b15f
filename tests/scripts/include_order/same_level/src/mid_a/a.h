#pragma once
#include "base/io/io.h"
#include "mid_b/b.h"
