#include "config/readconf.h"

#include <utility>

#include "config/fill_record.h"
#include "config/quote.h"
#include "config/yaml/compose.h"
#include "config/yaml/parser.h"
#include "platform/file_read.h"

namespace launcher {

Result<AppConf> parseConf(const std::string& filename, std::string_view bytes) {
  yaml::Parser parser(bytes);
  auto tree = yaml::composeFirstDocument(parser);
  AppConf conf;
  Status read = tree ? fillAppConf(std::move(*tree), conf) : Status(tree.takeError());
  if (!read) {
    Error inner = read.takeError();
    std::string text = "in file " + quote(filename) + ": " + inner.text;
    return Error(std::move(text), 0, std::move(inner));
  }
  return conf;
}

Result<AppConf> readConf(const std::string& filename) {
  auto bytes = readWholeFile(filename);
  if (!bytes) return bytes.takeError();
  return parseConf(filename, *bytes);
}

}  // namespace launcher
