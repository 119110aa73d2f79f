// Filling the configuration record from the node tree of its document.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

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
// text, `bool` for a flag, `[]string` for a list of texts, `ExitCode` for an
// exit code and the record's name (confRecordName) for a section or the
// root. An exit code is an integer from 1 to 4294967295, or from
// -2147483648 to -1 taken as its 32-bit pattern; another integer is a value
// error that says so.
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

// The records that mappings of the configuration fill: the root and its
// sections, each of which the configuration holds once.
enum class ConfRecord : unsigned char {
  AppConf,
  UpdateSection,
  TavoApplicationSection,
  LauncherSection
};

// The kinds of value that keys take.
enum class ConfValueKind : unsigned char { Text, Flag, TextList, ExitCode, Section };

// A key that a record knows.
struct ConfKey {
  std::string_view key;
  ConfValueKind kind;
  std::optional<ConfRecord> section;  // for a Section: the record its mapping fills
};

// The name of `record` as value errors give it ("AppConf", "UpdateSection",
// ...).
std::string_view confRecordName(ConfRecord record);

// The keys of `record` in record order, as the filling matches them.
std::vector<ConfKey> confKeys(ConfRecord record);

}  // namespace launcher
