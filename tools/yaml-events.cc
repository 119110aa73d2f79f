// Prints the YAML reader's event stream for a file, one event a line, in
// the notation of the public YAML test suite. Exits 0, or prints the events
// before the error and then the error text and exits 1.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "config/yaml/event.h"

namespace {

// Replaces the listed control characters with two-character escapes so a scalar's line breaks
// can't split its event over two output lines. Backslash is doubled too, which keeps a real
// newline (\n) distinct from a backslash followed by n (\\n). Other bytes pass through unchanged.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Each part brings its own leading space, so callers append the result directly and an event with
// neither part adds nothing. Anchor "a" with tag "t" gives " &a <t>".
std::string properties(const launcher::yaml::Event& e) {
  std::string out;
  if (!e.anchor.empty()) out += " &" + e.anchor;
  if (!e.tag.empty()) out += " <" + e.tag + ">";
  return out;
}

std::string format(const launcher::yaml::Event& e) {
  using launcher::yaml::EventType;
  using launcher::yaml::ScalarStyle;
  switch (e.type) {
    case EventType::StreamStart: return "+STR";
    case EventType::StreamEnd: return "-STR";
    case EventType::DocumentStart: return e.implicit ? "+DOC" : "+DOC ---";
    case EventType::DocumentEnd: return e.implicit ? "-DOC" : "-DOC ...";
    // For an alias, the anchor field holds the name being referred to.
    case EventType::Alias: return "=ALI *" + e.anchor;
    case EventType::SequenceStart: return std::string("+SEQ") + (e.flow ? " []" : "") + properties(e);
    case EventType::SequenceEnd: return "-SEQ";
    case EventType::MappingStart: return std::string("+MAP") + (e.flow ? " {}" : "") + properties(e);
    case EventType::MappingEnd: return "-MAP";
    case EventType::Scalar: {
      char style = ':';
      switch (e.style) {
        case ScalarStyle::Plain: style = ':'; break;
        case ScalarStyle::SingleQuoted: style = '\''; break;
        case ScalarStyle::DoubleQuoted: style = '"'; break;
        case ScalarStyle::Literal: style = '|'; break;
        case ScalarStyle::Folded: style = '>'; break;
      }
      // The style mark touches the text, so an empty plain scalar still prints as "=VAL :".
      return "=VAL" + properties(e) + " " + style + escaped(e.value);
    }
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: yaml-events FILE\n");
    return 2;
  }
  // Binary mode keeps carriage returns intact on platforms that translate line endings.
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "yaml-events: cannot open %s\n", argv[1]);
    return 2;
  }
  // The extra parentheses stop this from being parsed as a function declaration.
  std::string input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  launcher::yaml::Parser parser(input);
  std::string out;
  for (;;) {
    auto event = parser.next();
    if (!event) {
      std::cout << out << event.error().text << "\n";
      return 1;
    }
    out += format(*event) + "\n";
    // Tested after the append, so "-STR" is printed before the loop ends.
    if (event->type == launcher::yaml::EventType::StreamEnd) break;
  }
  std::cout << out;
  return 0;
}
