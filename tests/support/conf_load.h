// Test helpers for the configuration loader: what loading a text gives, as
// one line that a table of cases can compare.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "config/appconf.h"
#include "config/readconf.h"

namespace launcher {

// The members that are not absent, in record order, e.g.
// "BaseDir=C:\App RollUpdate=true JvmOpts=[-Xmx1g|]".
inline std::string describe(const AppConf& c) {
  std::string out;
  auto add = [&](const char* name, const std::string& v) {
    if (!v.empty()) out.append(out.empty() ? "" : " ").append(name).append("=").append(v);
  };
  auto list = [](const std::vector<std::string>& l) {
    if (l.empty()) return std::string();
    std::string s = "[";
    for (std::size_t i = 0; i < l.size(); ++i) s.append(i ? "|" : "").append(l[i]);
    return s + "]";
  };
  add("BaseDir", c.BaseDir);
  add("RollUpdate", c.Update.RollUpdate ? "true" : "");
  add("CleanAfterUpdate", c.Update.CleanAfterUpdate ? "true" : "");
  add("JavaExecutable", c.TavoApplication.JavaExecutable);
  add("JvmOpts", list(c.TavoApplication.JvmOpts));
  add("PlatformBootstrap", c.TavoApplication.PlatformBootstrap);
  add("PlatformUpdateUrl", c.TavoApplication.PlatformUpdateUrl);
  add("ApplicationUpdateUrl", c.TavoApplication.ApplicationUpdateUrl);
  add("ApplicationArguments", list(c.TavoApplication.ApplicationArguments));
  return out;
}

// What loading gives: the description of the record, or "ERROR " and the
// reader's text (the part after the "in file" wrapping).
inline std::string load(std::string_view yaml) {
  auto r = parseConf("c.yaml", yaml);
  if (r.ok()) return describe(*r);
  const std::string prefix = "in file \"c.yaml\": ";
  const std::string& text = r.error().text;
  if (text.rfind(prefix, 0) != 0) return "UNWRAPPED " + text;
  return "ERROR " + text.substr(prefix.size());
}

// The start of every report of value errors, as `load` gives it.
inline constexpr const char* kUnmarshal = "ERROR yaml: unmarshal errors:\n  ";

struct ConfCase {
  const char* name;
  std::string yaml;
  std::string want;  // what `load` gives
};

inline void runCases(const std::vector<ConfCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(load(c.yaml), c.want) << c.name << "\n" << c.yaml;
}

}  // namespace launcher
