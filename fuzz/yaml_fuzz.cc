// Feeds arbitrary bytes to the YAML reader: the event stream until its end
// or an error, then the whole configuration loader. Besides the sanitizers'
// findings, a stream that never ends and an error text without the reader's
// prefix count as faults.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/readconf.h"
#include "config/yaml/parser.h"
#include "fuzz/fuzz_check.h"

using launcher::fuzz::check;
using launcher::fuzz::startsWith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  {
    launcher::yaml::Parser parser(bytes);
    // Every event but empty scalars consumes input, so the stream is short.
    const std::size_t limit = 10 * size + 100;
    std::size_t n = 0;
    for (;; ++n) {
      check(n < limit, "event stream does not end");
      auto event = parser.next();
      if (!event) {
        check(startsWith(event.error().text, "yaml: "), "error text without \"yaml: \"");
        auto again = parser.next();
        check(!again && again.error().text == event.error().text, "error is not sticky");
        break;
      }
      if (event->type == launcher::yaml::EventType::StreamEnd) break;
    }
  }
  auto conf = launcher::parseConf("fuzz.yaml", bytes);
  if (!conf) check(startsWith(conf.error().text, "in file "), "loader error without its file");
  return 0;
}
