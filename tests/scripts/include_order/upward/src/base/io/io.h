#pragma once
#include "base/core/core.h"
#include <vector>
