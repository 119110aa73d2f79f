#include "start/child_env.h"

#include <algorithm>
#include <unordered_set>

#include "platform/utf.h"

namespace launcher {

std::string_view environmentName(std::string_view entry) {
  const size_t eq = entry.find('=', 1);
  if (eq == std::string_view::npos) return {};
  return entry.substr(0, eq);
}

std::vector<std::string> childEnvironment(const std::vector<std::string>& entries,
                                          std::string_view systemRoot, const NameFold& fold) {
  // Walk from the end so that the first occurrence seen of each name is its
  // last one in block order.
  std::vector<std::string> kept;
  std::unordered_set<std::string> seen;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->empty()) continue;
    const std::string_view name = environmentName(*it);
    if (!name.empty() && !seen.insert(fold(name)).second) continue;
    kept.push_back(*it);
  }
  std::reverse(kept.begin(), kept.end());
  if (seen.count(fold("SYSTEMROOT")) == 0) kept.push_back("SYSTEMROOT=" + std::string(systemRoot));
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
