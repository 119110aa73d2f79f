// One event as a line of text in the notation of the public YAML test
// suite ("+MAP {}", "=VAL &a <tag:yaml.org,2002:str> 'text", ...). Used by
// the event dump tool and by tests.
#pragma once

#include <string>

#include "config/yaml/event.h"

namespace launcher::yaml {

std::string formatEvent(const Event& e);

}  // namespace launcher::yaml
