// Filling the configuration record from the node tree of its document.
#pragma once

#include "config/appconf.h"
#include "config/yaml/node.h"
#include "platform/error.h"

namespace launcher {

// Fills `conf` from the document in `tree` (a tree without a document, or
// with a null root, leaves it as it is). Keys are matched exactly; unknown
// keys are skipped with their values unread; repeated keys, values of the
// wrong kind and members set twice are collected as value errors and
// reported together as "yaml: unmarshal errors:\n  <line>\n  <line>...".
// A fatal error (bad tag, bad base64, bad merge value, an alias inside its
// own node, excessive aliasing) ends the reading at once and wins over the
// collected value errors.
//
// Value errors name the type that could not take the value: `string` for a
// text, `bool` for a flag, `[]string` for a list of texts, `UpdateSection`
// and `TavoApplicationSection` for the two sections and `AppConf` for the
// root.
Status fillAppConf(const yaml::NodeTree& tree, AppConf& conf);

// The same, taking the texts of the nodes that no alias can reach out of
// `tree` instead of copying them.
Status fillAppConf(yaml::NodeTree&& tree, AppConf& conf);

// How many value-error lines, and about how many bytes of them, are listed
// at most; the rest are counted in one last line "(<n> more errors not
// listed)". Only hostile input reaches these: repeated keys give a line for
// every pair, and aliases can repeat a mapping's errors many times.
inline constexpr std::size_t kMaxValueErrorLines = 10000;
inline constexpr std::size_t kMaxValueErrorBytes = 1 << 20;

}  // namespace launcher
