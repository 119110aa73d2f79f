// Feeds arbitrary bytes to the YAML reader: the event stream until its end
// or an error, then the whole configuration loader. Besides the sanitizers'
// findings, a stream that never ends, an error text without the reader's
// prefix, and a reused event that differs from a fresh one count as faults.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/readconf.h"
#include "config/yaml/event.h"
#include "config/yaml/parser.h"
#include "fuzz/fuzz_check.h"

using launcher::fuzz::check;
using launcher::fuzz::startsWith;
using launcher::yaml::Event;
using launcher::yaml::Mark;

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
  auto conf = launcher::parseConf("fuzz.yaml", bytes);
  if (!conf) check(startsWith(conf.error().text, "in file "), "loader error without its file");
  return 0;
}
