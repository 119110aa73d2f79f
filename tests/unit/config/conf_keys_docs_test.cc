// The documents a vendor gets name every key that the record filling
// knows: the guide in its table, the example configuration as a key line
// (commented out or not).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/fill_record.h"

namespace launcher {
namespace {

std::string sourceFile(const std::string& path) {
  std::ifstream f(std::string(LAUNCHER_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Every key that takes a value, with the sections it lies in
// ("update.rollUpdate"), and every key alone with its indentation in a YAML
// file ("  rollUpdate:", "update:").
struct KeyNames {
  std::vector<std::string> dotted;
  std::vector<std::string> lines;
};

KeyNames keyNames() {
  KeyNames names;
  struct Pending {
    ConfRecord record;
    std::string path;
    std::string indent;
  };
  std::vector<Pending> pending = {{ConfRecord::AppConf, "", ""}};
  while (!pending.empty()) {
    const Pending p = pending.back();
    pending.pop_back();
    for (const ConfKey& key : confKeys(p.record)) {
      const std::string dotted = p.path + std::string(key.key);
      names.lines.push_back(p.indent + std::string(key.key) + ":");
      if (key.section) {
        pending.push_back({*key.section, dotted + ".", p.indent + "  "});
      } else {
        names.dotted.push_back(dotted);
      }
    }
  }
  return names;
}

TEST(ConfKeysDocs, TheGuideAndTheExampleNameEveryKey) {
#if defined(_WIN32)
  GTEST_SKIP() << "the source files are read by the native build";
#endif
  const std::string guide = sourceFile("GUIDE.md");
  const std::string example = sourceFile("packaging/launcher.example.yaml");
  ASSERT_FALSE(guide.empty());
  ASSERT_FALSE(example.empty());
  const KeyNames names = keyNames();
  EXPECT_GE(names.lines.size(), 19u);  // the root's keys, its three sections and theirs
  for (const std::string& key : names.dotted) {
    EXPECT_NE(guide.find("| `" + key + "`"), std::string::npos) << key << " is not in GUIDE.md";
  }
  for (const std::string& line : names.lines) {
    const std::string indent = line.substr(0, line.find_first_not_of(' '));
    const std::string key = line.substr(indent.size());
    const bool written = example.find("\n" + line) != std::string::npos ||
                         example.find("\n" + indent + "# " + key) != std::string::npos;
    EXPECT_TRUE(written) << line << " is not in packaging/launcher.example.yaml";
  }
}

}  // namespace
}  // namespace launcher
