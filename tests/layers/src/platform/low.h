// A platform header that reaches up into the launcher.
#pragma once

#include "launcher/high.h"
#include "platform/other.h"
