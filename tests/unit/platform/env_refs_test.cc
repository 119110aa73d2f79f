#include "platform/env_refs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace launcher {
namespace {

TEST(EnvironmentReferences, ExpandsKnownNamesAndKeepsTheRest) {
  const std::map<std::string, std::string, std::less<>> vars = {
      {"APPDATA", "C:\\Users\\ann\\AppData\\Roaming"},
      {"EMPTY", ""},
      {"PCT", "%APPDATA%"},
      {"A B", "spaced"},
  };
  const VariableLookup lookup = [&](std::string_view name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
  struct Case {
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"%APPDATA%\\Acme\\jvm.options", "C:\\Users\\ann\\AppData\\Roaming\\Acme\\jvm.options"},
      {"x%EMPTY%y", "xy"},
      {"%UNKNOWN%\\log.txt", "%UNKNOWN%\\log.txt"},
      {"%%", "%%"},
      {"100%", "100%"},
      {"%APPDATA", "%APPDATA"},
      {"%UNKNOWN%APPDATA%", "%UNKNOWN%APPDATA%"},  // scanning goes on after "%UNKNOWN%"
      {"%PCT%", "%APPDATA%"},                      // a value is not expanded again
      {"%A B%", "spaced"},
      {"%EMPTY%%APPDATA%", "C:\\Users\\ann\\AppData\\Roaming"},
      {"\xc3\xa9%EMPTY%\xc3\xa9", "\xc3\xa9\xc3\xa9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expandEnvironmentReferences(c.in, lookup), c.want) << "input: " << c.in;
  }
}

}  // namespace
}  // namespace launcher
