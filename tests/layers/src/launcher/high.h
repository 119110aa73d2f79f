// A launcher header that uses platform, as it may.
#pragma once

#include "platform/low.h"
