#include "start/child_env.h"

#include <algorithm>
#include <string>

#include "platform/utf.h"

namespace launcher {

std::string_view environmentName(std::string_view entry) {
  const size_t eq = entry.find('=', 1);
  if (eq == std::string_view::npos) return {};
  return entry.substr(0, eq);
}

std::vector<std::string> childEnvironment(const std::vector<std::string>& entries,
                                          std::string_view systemRoot, const NameFold& fold) {
  // Of the entries that share a name (as `fold` compares names), the last
  // one in block order is kept. The folded names are sorted with their
  // places, so the last of each run of equal names is the one kept; the
  // heap sort is the smallest in code.
  struct Named {
    std::string name;
    std::size_t index;
  };
  std::vector<Named> named;
  std::vector<bool> keep(entries.size(), false);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].empty()) continue;
    const std::string_view name = environmentName(entries[i]);
    if (name.empty()) {
      keep[i] = true;
    } else {
      named.push_back({fold(name), i});
    }
  }
  auto before = [](const Named& a, const Named& b) {
    const int order = a.name.compare(b.name);
    return order != 0 ? order < 0 : a.index < b.index;
  };
  std::make_heap(named.begin(), named.end(), before);
  std::sort_heap(named.begin(), named.end(), before);
  const std::string systemRootName = fold("SYSTEMROOT");
  bool hasSystemRoot = false;
  for (std::size_t k = 0; k < named.size(); ++k) {
    if (k + 1 == named.size() || named[k + 1].name != named[k].name) keep[named[k].index] = true;
    if (named[k].name == systemRootName) hasSystemRoot = true;
  }
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (keep[i]) kept.push_back(entries[i]);
  }
  if (!hasSystemRoot) kept.push_back("SYSTEMROOT=" + std::string(systemRoot));
  return kept;
}

std::u16string environmentBlock(const std::vector<std::string>& entries) {
  std::u16string block;
  for (const std::string& entry : entries) {
    block += utf8ToUtf16(entry);
    block += u'\0';
  }
  block += u'\0';
  return block;
}

}  // namespace launcher
