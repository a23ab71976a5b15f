#pragma once
#include "base/core/core.h"
