#pragma once
#include "base/io/io.h"
