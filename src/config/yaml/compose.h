// Building the node tree of the first document from the event stream.
#pragma once

#include <functional>
#include <string>

#include "config/yaml/event.h"
#include "config/yaml/node.h"
#include "config/yaml/parser.h"
#include "platform/error.h"

namespace launcher::yaml {

// The short form of a tag: "tag:yaml.org,2002:x" becomes "!!x"; others stay.
std::string shortTag(const std::string& tag);

// Pulls events until the end of the first document (its DocumentEnd event is
// the last one pulled) and returns that document's tree; a stream without a
// document gives a tree with hasDocument false. A parser error is returned
// unchanged. An alias to an anchor that no earlier node carries fails with
// "yaml: unknown anchor '<name>' referenced". An alias inside the node that
// carries its anchor is kept; the record filling finds the cycle.
Result<NodeTree> composeFirstDocument(Parser& parser);
// The same for events from elsewhere.
Result<NodeTree> composeFirstDocument(const std::function<Result<Event>()>& nextEvent);

}  // namespace launcher::yaml
