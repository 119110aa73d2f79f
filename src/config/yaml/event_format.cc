#include "config/yaml/event_format.h"

namespace launcher::yaml {

namespace {

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string properties(const Event& e) {
  std::string out;
  if (!e.anchor.empty()) out += " &" + e.anchor;
  if (!e.tag.empty()) out += " <" + e.tag + ">";
  return out;
}

char styleMark(ScalarStyle style) {
  switch (style) {
    case ScalarStyle::Plain:
      return ':';
    case ScalarStyle::SingleQuoted:
      return '\'';
    case ScalarStyle::DoubleQuoted:
      return '"';
    case ScalarStyle::Literal:
      return '|';
    case ScalarStyle::Folded:
      return '>';
  }
  return ':';
}

}  // namespace

std::string formatEvent(const Event& e) {
  switch (e.type) {
    case EventType::StreamStart:
      return "+STR";
    case EventType::StreamEnd:
      return "-STR";
    case EventType::DocumentStart:
      return e.implicit ? "+DOC" : "+DOC ---";
    case EventType::DocumentEnd:
      return e.implicit ? "-DOC" : "-DOC ...";
    case EventType::Alias:
      return "=ALI *" + e.anchor;
    case EventType::SequenceStart:
      return std::string("+SEQ") + (e.flow ? " []" : "") + properties(e);
    case EventType::SequenceEnd:
      return "-SEQ";
    case EventType::MappingStart:
      return std::string("+MAP") + (e.flow ? " {}" : "") + properties(e);
    case EventType::MappingEnd:
      return "-MAP";
    case EventType::Scalar:
      return "=VAL" + properties(e) + " " + styleMark(e.style) + escaped(e.value);
  }
  return "?";
}

}  // namespace launcher::yaml
