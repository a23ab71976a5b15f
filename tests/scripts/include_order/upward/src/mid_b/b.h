#pragma once
#include "base/core/core.h"
#include "top/top.h"
