// Feeds arbitrary bytes to the YAML reader: the event stream until its end
// or an error, the node tree and the record filled from it, then the whole
// configuration loader. Besides the sanitizers' findings, a stream that never
// ends, an error text without the reader's prefix, a reused event that
// differs from a fresh one, UTF-8 text that reads otherwise than the same
// text in UTF-16, a tree composed from a parser that differs from the one
// composed from the same events handed over one by one, and a record filled
// from a tree that differs from the one filled by taking the tree's texts
// count as faults.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "config/fill_record.h"
#include "config/readconf.h"
#include "config/yaml/compose.h"
#include "config/yaml/event.h"
#include "config/yaml/input.h"
#include "config/yaml/parser.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/same_record.h"
#include "platform/utf.h"

using launcher::fuzz::check;
using launcher::fuzz::startsWith;
using launcher::yaml::Event;
using launcher::yaml::Mark;
using launcher::yaml::Node;
using launcher::yaml::NodeTree;

namespace {

bool sameMark(const Mark& a, const Mark& b) {
  return a.index == b.index && a.line == b.line && a.column == b.column;
}

// The event filled into a reused object, field by field against the one
// made fresh for the same step.
void checkSameEvent(const Event& fresh, const Event& reused) {
  check(reused.type == fresh.type, "reused event: another type");
  check(sameMark(reused.start, fresh.start), "reused event: another start");
  check(sameMark(reused.end, fresh.end), "reused event: another end");
  check(reused.anchor == fresh.anchor, "reused event: another anchor", reused.anchor);
  check(reused.tag == fresh.tag, "reused event: another tag", reused.tag);
  check(reused.value == fresh.value, "reused event: another value", reused.value);
  check(reused.style == fresh.style, "reused event: another style");
  check(reused.implicit == fresh.implicit, "reused event: another implicit flag");
  check(reused.flow == fresh.flow, "reused event: another flow flag");
}

// The text of UTF-8 input without a byte-order mark in UTF-16LE after one,
// when every character of it is one a YAML text may hold; else empty. The
// decoder hands the scanner UTF-8 input as it is and UTF-16 input
// transcoded, so the two must agree.
std::string asUtf16(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::string out = "\xFF\xFE";
  for (std::size_t i = 0; i < bytes.size();) {
    const launcher::Utf8Decoded d = launcher::decodeUtf8(bytes, i);
    if (d.problem != launcher::Utf8Problem::None || !launcher::yaml::isAllowedCharacter(d.cp)) {
      return {};
    }
    i += d.length;
    auto put = [&](char32_t unit) {
      out += static_cast<char>(unit & 0xFF);
      out += static_cast<char>(unit >> 8);
    };
    if (d.cp < 0x10000) {
      put(d.cp);
    } else {
      put(0xD800 + ((d.cp - 0x10000) >> 10));
      put(0xDC00 + ((d.cp - 0x10000) & 0x3FF));
    }
  }
  return out;
}

// The decoder's text of both, decoded to the end: the same bytes, the same
// number of characters.
void checkSameText(std::string_view utf8, std::string_view utf16) {
  launcher::yaml::InputDecoder a(utf8);
  launcher::yaml::InputDecoder b(utf16);
  check(a.ensure(utf8.size() + 1), "UTF-8: a character problem in valid text");
  check(b.ensure(utf8.size() + 1), "UTF-16: a character problem in valid text");
  check(a.chars() == b.chars(), "UTF-16: another number of characters");
  check(std::string_view(a.text(0), a.size()) == std::string_view(b.text(0), b.size()),
        "UTF-16: transcoded to other bytes");
}

// Both texts' event streams, event by event, up to the end or the error.
void checkSameStream(std::string_view utf8, std::string_view utf16) {
  launcher::yaml::Parser a(utf8);
  launcher::yaml::Parser b(utf16);
  Event ea, eb;
  for (;;) {
    const bool okA = a.next(ea);
    const bool okB = b.next(eb);
    check(okA == okB, "UTF-16: an error where UTF-8 has none, or none where it has one");
    if (!okA) {
      check(a.error().text == b.error().text, "UTF-16: another error", b.error().text);
      return;
    }
    check(ea.type == eb.type, "UTF-16: another event type");
    check(sameMark(ea.start, eb.start) && sameMark(ea.end, eb.end), "UTF-16: other marks");
    check(ea.anchor == eb.anchor && ea.tag == eb.tag, "UTF-16: another anchor or tag");
    check(ea.value == eb.value, "UTF-16: another value", eb.value);
    check(ea.style == eb.style && ea.implicit == eb.implicit && ea.flow == eb.flow,
          "UTF-16: another style or flag");
    if (ea.type == launcher::yaml::EventType::StreamEnd) return;
  }
}

bool sameNode(const NodeTree& ta, const Node& a, const NodeTree& tb, const Node& b) {
  return a.kind == b.kind && a.style == b.style && a.flow == b.flow && a.shared == b.shared &&
         ta.tagOf(a) == tb.tagOf(b) && a.line == b.line && a.first == b.first &&
         a.count == b.count && a.value == b.value;
}

void checkSameTree(const NodeTree& a, const NodeTree& b) {
  check(a.hasDocument == b.hasDocument && a.root == b.root, "composition: another root");
  check(a.nodes.size() == b.nodes.size() && a.children == b.children && a.tags == b.tags,
        "composition: another shape or other tags");
  for (std::size_t i = 0; i < a.nodes.size(); ++i) {
    check(sameNode(a, a.nodes[i], b, b.nodes[i]), "composition: another node", b.nodes[i].value);
  }
}

// The first document composed from a parser and from the same parser's
// events handed over one by one; then the record filled from the tree
// (copying its texts) and from the tree taken over (moving them).
void checkComposeAndFill(std::string_view bytes) {
  launcher::yaml::Parser direct(bytes);
  launcher::yaml::Parser pulled(bytes);
  auto a = launcher::yaml::composeFirstDocument(direct);
  auto b = launcher::yaml::composeFirstDocument([&] { return pulled.next(); });
  check(a.ok() == b.ok(), "composition: an error in one way only");
  if (!a) {
    check(a.error().text == b.error().text, "composition: another error", b.error().text);
    return;
  }
  checkSameTree(*a, *b);
  launcher::AppConf copied, taken;
  const launcher::Status fromTree = launcher::fillAppConf(*a, copied);
  const launcher::Status fromMoved = launcher::fillAppConf(std::move(*b), taken);
  check(fromTree.ok() == fromMoved.ok(), "record filling: an error in one way only");
  if (!fromTree.ok()) {
    check(fromTree.error().text == fromMoved.error().text, "record filling: another error",
          fromMoved.error().text);
  }
  check(launcher::fuzz::sameRecord(copied, taken), "record filling: another record");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  {
    // Both ways of pulling events, in step: one fresh event per call, and
    // one event object filled again and again.
    launcher::yaml::Parser parser(bytes);
    launcher::yaml::Parser refilling(bytes);
    Event reused;
    // Every event but empty scalars consumes input, so the stream is short.
    const std::size_t limit = 10 * size + 100;
    std::size_t n = 0;
    for (;; ++n) {
      check(n < limit, "event stream does not end");
      auto event = parser.next();
      const bool filled = refilling.next(reused);
      if (!event) {
        check(startsWith(event.error().text, "yaml: "), "error text without \"yaml: \"");
        auto again = parser.next();
        check(!again && again.error().text == event.error().text, "error is not sticky");
        check(!filled, "reused event: no error where a fresh one fails", event.error().text);
        check(refilling.error().text == event.error().text, "reused event: another error",
              refilling.error().text);
        break;
      }
      if (!filled) {
        launcher::fuzz::fail("reused event: an error where a fresh one succeeds",
                             refilling.error().text);
      }
      checkSameEvent(*event, reused);
      if (event->type == launcher::yaml::EventType::StreamEnd) break;
    }
  }
  if (const std::string utf16 = asUtf16(bytes); !utf16.empty()) {
    checkSameText(bytes, utf16);
    checkSameStream(bytes, utf16);
  }
  checkComposeAndFill(bytes);
  auto conf = launcher::parseConf("fuzz.yaml", bytes);
  if (!conf) check(startsWith(conf.error().text, "in file "), "loader error without its file");
  return 0;
}
