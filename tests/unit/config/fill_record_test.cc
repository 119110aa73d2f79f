// Filling the configuration record, through the loader: member kinds, keys,
// value errors and their order, fatal errors, anchors, merge keys and the
// aliasing limit.
#include "config/fill_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "support/conf_load.h"

namespace launcher {
namespace {

// What loading gives, as `load` does, with the members of the update,
// start and launcher options after the others.
std::string loadAll(std::string_view yaml) {
  auto r = parseConf("c.yaml", yaml);
  if (!r.ok()) return load(yaml);
  std::string out = describe(*r);
  auto add = [&](const char* name, const std::string& v) {
    if (!v.empty()) out.append(out.empty() ? "" : " ").append(name).append("=").append(v);
  };
  add("DeferWhileInUse", r->Update.DeferWhileInUse ? "true" : "");
  add("RestartExitCode",
      r->Update.RestartExitCode ? std::to_string(r->Update.RestartExitCode) : "");
  add("ForwardArguments", r->TavoApplication.ForwardArguments ? "true" : "");
  add("UserOptionsFile", r->TavoApplication.UserOptionsFile);
  add("FailureMessage", r->Launcher.FailureMessage);
  add("SupportUrl", r->Launcher.SupportUrl);
  add("LogFile", r->Launcher.LogFile);
  return out;
}

void runAllCases(const std::vector<ConfCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(loadAll(c.yaml), c.want) << c.name << "\n" << c.yaml;
}

TEST(ConfigFillRecord, Texts) {
  runCases({
      {"number as text", "tavoApplication: {platformUpdateUrl: 8080}", "PlatformUpdateUrl=8080"},
      {"bool word as text", "tavoApplication: {javaExecutable: true}", "JavaExecutable=true"},
      {"hex, date and float as written",
       "tavoApplication: {javaExecutable: 0x1F, platformBootstrap: 2001-12-14, "
       "platformUpdateUrl: 1_000, applicationUpdateUrl: .inf}",
       "JavaExecutable=0x1F PlatformBootstrap=2001-12-14 PlatformUpdateUrl=1_000 "
       "ApplicationUpdateUrl=.inf"},
      {"null leaves empty", "baseDir: ~\n", ""},
      {"every null word leaves empty",
       "tavoApplication: {javaExecutable: Null, platformBootstrap: NULL, platformUpdateUrl: null}",
       ""},
      {"quoted null word is text", "baseDir: 'null'\nupdate: {}\n", "BaseDir=null"},
      {"null word in a folded block is text", "baseDir: >-\n  NULL\n", "BaseDir=NULL"},
      {"empty value", "baseDir:\n", ""},
      {"tagged null", "baseDir: !!null\n", ""},
      {"quoted empty", "baseDir: ''\n", ""},
      {"plain backslashes", "baseDir: C:\\java\\Users\\app\n", "BaseDir=C:\\java\\Users\\app"},
      {"single quotes keep backslashes", "baseDir: 'C:\\java\\Users'\n", "BaseDir=C:\\java\\Users"},
      {"double-quoted escapes", "baseDir: \"C:\\app\"\n", "BaseDir=C:\app"},
      {"literal block keeps final line break", "baseDir: |\n  C:\\App\n", "BaseDir=C:\\App\n"},
      {"literal block with strip", "baseDir: |-\n  C:\\App\n", "BaseDir=C:\\App"},
      {"explicit str", "baseDir: !!str 5\n", "BaseDir=5"},
      {"local tag keeps text", "baseDir: !path C:\\x\n", "BaseDir=C:\\x"},
      {"explicit int", "baseDir: !!int 0o17\n", "BaseDir=0o17"},
      {"int satisfies float", "baseDir: !!float 3\n", "BaseDir=3"},
      {"explicit timestamp", "baseDir: !!timestamp 2001-12-14t21:59:43.10-05:00\n",
       "BaseDir=2001-12-14t21:59:43.10-05:00"},
      {"long tag form", "baseDir: !<tag:yaml.org,2002:bool> false\n", "BaseDir=false"},
      {"binary", "baseDir: !!binary QzpcQXBw\n", "BaseDir=C:\\App"},
      {"binary block", "baseDir: !!binary |\n  QzpcQX\n  Bw\n", "BaseDir=C:\\App"},
      {"merge word as text", "baseDir: <<\n", "BaseDir=<<"},
      // The non-specific tag "!" reads like no tag at all.
      {"non-specific tag", "baseDir: ! 5\nupdate: {rollUpdate: ! true}\n",
       "BaseDir=5 RollUpdate=true"},
      {"non-specific tag on a quoted word", "update: {rollUpdate: ! 'true'}\n",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!str `true` into bool"},
  });
}

TEST(ConfigFillRecord, Flags) {
  std::vector<ConfCase> cases;
  for (const char* w : {"true", "True", "TRUE", "y", "Y", "yes", "Yes", "YES", "on", "On", "ON",
                        "\"yes\"", "'on'", "!!str Y", "!!bool true"}) {
    cases.push_back({w, std::string("update: {rollUpdate: ") + w + "}", "RollUpdate=true"});
  }
  for (const char* w : {"false", "False", "FALSE", "n", "N", "no", "No", "NO", "off", "Off", "OFF",
                        "'no'", "~", "", "!!null ''"}) {
    cases.push_back({w,
                     std::string("update: {rollUpdate: true}\nupdate2: 0\n") +
                         "update: {cleanAfterUpdate: " + w + "}",
                     std::string(kUnmarshal) + "line 3: mapping key \"update\" already defined "
                                               "at line 1"});
    cases.push_back({w, std::string("update: {rollUpdate: ") + w + "}", ""});
  }
  cases.push_back({"binary yes", "update: {rollUpdate: !!binary eWVz}", "RollUpdate=true"});
  runCases(cases);
  runCases({
      {"quoted true", "update:\n  rollUpdate: \"true\"\n",
       std::string(kUnmarshal) + "line 2: cannot unmarshal !!str `true` into bool"},
      {"one", "update:\n  rollUpdate: 1\n",
       std::string(kUnmarshal) + "line 2: cannot unmarshal !!int `1` into bool"},
      {"str-tagged true", "update: {rollUpdate: !!str true}",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!str `true` into bool"},
      {"float", "update: {rollUpdate: 1.0}",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!float `1.0` into bool"},
      {"timestamp", "update: {rollUpdate: 2001-12-14}",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!timestamp `2001-12-14` into bool"},
      {"other word", "update: {rollUpdate: yep}",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!str `yep` into bool"},
      // Near a flag word, by length, case or quoting, is no flag word.
      {"word cut short", "update: {rollUpdate: tru}",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!str `tru` into bool"},
      {"word made longer", "update: {rollUpdate: falsey}",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!str `falsey` into bool"},
      {"word in mixed case", "update: {rollUpdate: yES}",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!str `yES` into bool"},
      {"quoted boolean word", "update: {rollUpdate: 'False'}",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!str `False` into bool"},
      {"word and a zero byte", "update: {rollUpdate: \"no\\0\"}",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!str `no" + '\0' + "` into bool"},
      {"alias of a word", "a: &w On\nupdate: {cleanAfterUpdate: *w}", "CleanAfterUpdate=true"},
      {"local tag", "update: {rollUpdate: !flag maybe}",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !flag `maybe` into bool"},
      {"sequence", "update:\n  rollUpdate:\n    - true\n",
       std::string(kUnmarshal) + "line 3: cannot unmarshal !!seq into bool"},
      {"mapping", "update: {rollUpdate: {a: b}}",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!map into bool"},
  });
}

TEST(ConfigFillRecord, Lists) {
  runCases({
      {"nulls dropped, quoted empty kept", "tavoApplication: {jvmOpts: [a, ~, '', null, b]}",
       "JvmOpts=[a||b]"},
      {"empty flow", "tavoApplication: {jvmOpts: []}", ""},
      {"null list", "tavoApplication:\n  jvmOpts: ~\n", ""},
      {"block entries as text",
       "tavoApplication:\n  applicationArguments:\n    - 8080\n"
       "    - true\n    - !!binary YQ==\n",
       "ApplicationArguments=[8080|true|a]"},
      {"indentless sequence", "tavoApplication:\n  jvmOpts:\n  - a\n  - b\n", "JvmOpts=[a|b]"},
      {"single word", "tavoApplication:\n  jvmOpts: -Xmx1g\n",
       std::string(kUnmarshal) + "line 2: cannot unmarshal !!str `-Xmx1g` into []string"},
      {"mapping", "tavoApplication:\n  jvmOpts:\n    a: b\n",
       std::string(kUnmarshal) + "line 3: cannot unmarshal !!map into []string"},
      {"nested entries dropped with errors",
       "tavoApplication:\n  jvmOpts:\n    - a\n    - [b]\n    - {c: d}\n    - e\n",
       std::string(kUnmarshal) + "line 4: cannot unmarshal !!seq into string\n  "
                                 "line 5: cannot unmarshal !!map into string"},
      // A list set again, by a merge or after one, holds only its new items.
      {"merged list replaced by a shorter one",
       "tavoApplication: {<<: {jvmOpts: [c, d, e]}, jvmOpts: [a, ~]}", "JvmOpts=[a]"},
      {"list replaced by a merged one", "tavoApplication: {jvmOpts: [a, b], <<: {jvmOpts: [c]}}",
       "JvmOpts=[c]"},
      {"entries still read after an error",
       "tavoApplication: {jvmOpts: [[x], a], applicationArguments: [b]}\n",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!seq into string"},
  });
}

TEST(ConfigFillRecord, Sections) {
  runCases({
      {"null update", "update: ~\nbaseDir: a\n", "BaseDir=a"},
      {"empty sections", "update:\ntavoApplication:\n", ""},
      {"word for update", "update: yes\n",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!str `yes` into UpdateSection"},
      {"sequence for tavoApplication", "tavoApplication:\n  - a\n",
       std::string(kUnmarshal) + "line 2: cannot unmarshal !!seq into TavoApplicationSection"},
      {"scalar root", "just a text\n",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!str `just a ...` into AppConf"},
      {"sequence root", "\n- baseDir: a\n",
       std::string(kUnmarshal) + "line 2: cannot unmarshal !!seq into AppConf"},
      {"mapping for a text", "baseDir: {a: b}\n",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!map into string"},
      {"sequence for a text", "baseDir:\n  - a\n",
       std::string(kUnmarshal) + "line 2: cannot unmarshal !!seq into string"},
  });
}

TEST(ConfigFillRecord, KeysMatchExactly) {
  runCases({
      {"other capitals skipped", "BaseDir: a\nbaseDir: b\nJvmOpts: [x]\n", "BaseDir=b"},
      {"section with other capitals skipped unread",
       "Update:\n  rollUpdate: 1\n  rollUpdate: 2\nTavoApplication: [x]\n", ""},
      {"unknown key values not examined",
       "extra: {a: 1, a: 2}\nmore: [[[x]]]\nupdate: {rollUpdates: 1}\n", ""},
      {"null key skipped with value", "~: x\n? \n: y\nbaseDir: a\n", "BaseDir=a"},
      {"sequence key", "? [baseDir]\n: a\n",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!seq into string"},
      {"quoted key matches", "\"baseDir\": a\n", "BaseDir=a"},
      {"binary key", "!!binary YmFzZURpcg==: a\n", "BaseDir=a"},
      // The key's bytes must outlive the decoding of its value.
      {"binary key and value", "!!binary YmFzZURpcg==: !!binary QzpcQXBw\n", "BaseDir=C:\\App"},
      {"long binary key and value",
       "tavoApplication: {!!binary YXBwbGljYXRpb25VcGRhdGVVcmw=: "
       "!!binary aHR0cDovL3guZXhhbXBsZS5jb20vYXBw}",
       "ApplicationUpdateUrl=http://x.example.com/app"},
      {"binary key and list items",
       "tavoApplication: {!!binary anZtT3B0cw==: [!!binary LVhteDFn, b, !!binary LVhteDFn]}",
       "JvmOpts=[-Xmx1g|b|-Xmx1g]"},
      {"int-tagged key text", "update: {!!str rollUpdate: on}", "RollUpdate=true"},
      {"quoted merge key is ordinary", "update: {\"<<\": {rollUpdate: true}}", ""},
  });
}

TEST(ConfigFillRecord, RepeatedKeys) {
  runCases({
      {"root repeat hides every other error", "baseDir: a\nupdate: {rollUpdate: 5}\nbaseDir: b\n",
       std::string(kUnmarshal) + "line 3: mapping key \"baseDir\" already defined at line 1"},
      {"plain and quoted are the same key", "baseDir: a\n'baseDir': b\n",
       std::string(kUnmarshal) + "line 2: mapping key \"baseDir\" already defined at line 1"},
      {"unknown keys repeated count too", "x: 1\nx: 2\n",
       std::string(kUnmarshal) + "line 2: mapping key \"x\" already defined at line 1"},
      {"pairs ordered by earlier then later key", "b: 1\na: 1\nb: 2\na: 2\nb: 3\n",
       std::string(kUnmarshal) + "line 3: mapping key \"b\" already defined at line 1\n  "
                                 "line 5: mapping key \"b\" already defined at line 1\n  "
                                 "line 4: mapping key \"a\" already defined at line 2\n  "
                                 "line 5: mapping key \"b\" already defined at line 3"},
      {"inside update, other sections still read",
       "update:\n  rollUpdate: true\n  rollUpdate: false\n"
       "tavoApplication:\n  jvmOpts: x\nbaseDir: ok\n",
       std::string(kUnmarshal) + "line 3: mapping key \"rollUpdate\" already defined at line 2\n  "
                                 "line 5: cannot unmarshal !!str `x` into []string"},
      // Keys alike in size and last byte, or in a mix of the two, still differ.
      {"alike in size and last byte", "update: {rollUpdate: true, xollUpdate: 1}\n",
       "RollUpdate=true"},
      {"alike in a mix of size and last byte", "e: 1\nbaseDir: ok\nxxxxxxxxe: 2\n", "BaseDir=ok"},
      {"scalar and alias of one text", "k: &k x\n*k : 1\nbaseDir: ok\n", "BaseDir=ok"},
      {"key text quoted", "\"a\\tb\\\\\": 1\n\"a\\tb\\\\\": 2\n",
       std::string(kUnmarshal) + "line 2: mapping key \"a\\tb\\\\\" already defined at line 1"},
      {"scalar and alias are different kinds", "x: &k baseDir\nbaseDir: a\n*k : b\n",
       std::string(kUnmarshal) + "line 3: field baseDir already set in type AppConf"},
      {"two aliases with one name are the same key", "x: &k baseDir\n*k : a\n*k : b\n",
       std::string(kUnmarshal) + "line 3: mapping key \"k\" already defined at line 2"},
      {"field set twice through binary key",
       "update:\n  rollUpdate: yes\n  !!binary cm9sbFVwZGF0ZQ==: 7\n",
       std::string(kUnmarshal) + "line 3: field rollUpdate already set in type UpdateSection"},
      {"repeat inside a mapping given to a text", "baseDir: {a: 1, a: 2}\n",
       std::string(kUnmarshal) + "line 1: mapping key \"a\" already defined at line 1"},
      // A mapping reached again through an alias gives its lines again.
      {"repeats listed at every reach", "baseDir: &m {a: 1, a: 2}\nupdate: *m\n",
       std::string(kUnmarshal) + "line 1: mapping key \"a\" already defined at line 1\n  "
                                 "line 1: mapping key \"a\" already defined at line 1"},
      {"large mapping without repeats read at every reach",
       "tavoApplication: &t {javaExecutable: j, a: 1, b: 2, c: 3, d: 4, e: 5, f: 6, g: 7, h: 8}\n"
       "baseDir: *t\nupdate: *t\n",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!map into string"},
  });
}

TEST(ConfigFillRecord, ValueErrorsInFileOrder) {
  runCases({
      {"two places", "update:\n  rollUpdate: maybe\ntavoApplication:\n  jvmOpts: x\n",
       std::string(kUnmarshal) + "line 2: cannot unmarshal !!str `maybe` into bool\n  "
                                 "line 4: cannot unmarshal !!str `x` into []string"},
      {"ten bytes shown whole", "update: {rollUpdate: abcdefghij}",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!str `abcdefghij` into bool"},
      {"eleven bytes cut to seven", "update: {rollUpdate: abcdefghijk}",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!str `abcdefg...` into bool"},
      {"cut by bytes", "update: {rollUpdate: \xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9}",
       std::string(kUnmarshal) +
           "line 1: cannot unmarshal !!str `\xc3\xa9\xc3\xa9\xc3\xa9\xc3...` into bool"},
      {"alias reports its node's line", "x: &v\n  - a\nupdate:\n  rollUpdate: *v\n",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!seq into bool"},
      {"explicit tag named", "update: {rollUpdate: !!str 1}",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!str `1` into bool"},
  });
}

TEST(ConfigFillRecord, FatalErrors) {
  runCases({
      {"int tag on a word", "baseDir: !!int abc\n",
       "ERROR yaml: cannot decode !!str `abc` as a !!int"},
      {"bool tag on yes", "update: {rollUpdate: !!bool yes}",
       "ERROR yaml: cannot decode !!str `yes` as a !!bool"},
      {"null tag on a word", "baseDir: !!null x\n",
       "ERROR yaml: cannot decode !!str `x` as a !!null"},
      {"timestamp tag on an int", "baseDir: !!timestamp 5\n",
       "ERROR yaml: cannot decode !!int `5` as a !!timestamp"},
      {"int tag on a date", "baseDir: !!int 2001-12-14\n",
       "ERROR yaml: cannot decode !!str `2001-12-14` as a !!int"},
      {"float tag on a bool", "baseDir: !!float true\n",
       "ERROR yaml: cannot decode !!bool `true` as a !!float"},
      // "<<" resolves to a merge wherever it stands, so a tag check names that kind.
      {"int tag on the merge word", "baseDir: !!int <<\n",
       "ERROR yaml: cannot decode !!merge `<<` as a !!int"},
      {"null tag on a quoted merge word", "update: {rollUpdate: !!null \"<<\"}\n",
       "ERROR yaml: cannot decode !!merge `<<` as a !!null"},
      {"bad base64", "baseDir: !!binary not*base64\n",
       "ERROR yaml: !!binary value contains invalid base64 data"},
      {"fatal error wins over earlier value errors", "update: {rollUpdate: 5}\nbaseDir: !!int x\n",
       "ERROR yaml: cannot decode !!str `x` as a !!int"},
      {"unknown keys are not checked", "other: !!int x\n", ""},
      {"alias to a later anchor", "baseDir: *later\nx: &later a\n",
       "ERROR yaml: unknown anchor 'later' referenced"},
      {"unknown anchor in an unknown key", "x: *nope\n",
       "ERROR yaml: unknown anchor 'nope' referenced"},
      {"alias inside itself through a merge", "update: &u {<<: *u}\n",
       "ERROR yaml: anchor 'u' value contains itself"},
      {"alias inside itself not followed", "tavoApplication: {jvmOpts: &a [b, *a]}\n",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!seq into string"},
  });
}

TEST(ConfigFillRecord, AnchorsAndAliases) {
  runCases({
      {"alias for a text", "x: &p C:\\App\nbaseDir: *p\n", "BaseDir=C:\\App"},
      {"alias for a list", "x: &o [-Xmx1g, -Xss2m]\ntavoApplication: {jvmOpts: *o}\n",
       "JvmOpts=[-Xmx1g|-Xss2m]"},
      {"alias for a section", "x: &u {rollUpdate: on}\nupdate: *u\n", "RollUpdate=true"},
      {"most recent anchor", "a: &n one\nb: &n two\nbaseDir: *n\n", "BaseDir=two"},
      {"alias as list entry", "x: &e a\ntavoApplication: {jvmOpts: [*e, *e]}\n", "JvmOpts=[a|a]"},
  });
}

TEST(ConfigFillRecord, MergeKeys) {
  runCases({
      {"later key overrides merged", "update:\n  <<: {rollUpdate: true}\n  rollUpdate: false\n",
       ""},
      {"merged overrides earlier key", "update:\n  rollUpdate: false\n  <<: {rollUpdate: true}\n",
       "RollUpdate=true"},
      {"alias of a mapping",
       "defaults: &d {javaExecutable: java, jvmOpts: [-Xmx1g]}\n"
       "tavoApplication:\n  <<: *d\n  javaExecutable: javaw\n",
       "JavaExecutable=javaw JvmOpts=[-Xmx1g]"},
      {"first in a list wins",
       "a: &a {baseDir: first}\nb: &b {baseDir: second, update: {rollUpdate: y}}\n<<: [*a, *b]\n",
       "BaseDir=first RollUpdate=true"},
      {"list entry mapping", "<<: [{baseDir: x}, {baseDir: y}]\n", "BaseDir=x"},
      {"merged null list empties", "tavoApplication: {jvmOpts: [a], <<: {jvmOpts: ~}}", ""},
      {"merged list replaces", "tavoApplication: {<<: {jvmOpts: [a]}, jvmOpts: [b]}",
       "JvmOpts=[b]"},
      {"merge tag", "update: {!!merge <<: {rollUpdate: true}}", "RollUpdate=true"},
      {"nested merges", "a: &a {baseDir: deep}\nb: &b {<<: *a}\n<<: *b\n", "BaseDir=deep"},
      {"merged key set twice is no field error",
       "update: {rollUpdate: true, <<: {rollUpdate: false}}", ""},
      {"repeat in merged mapping", "<<: {baseDir: a, baseDir: b}\n",
       std::string(kUnmarshal) + "line 1: mapping key \"baseDir\" already defined at line 1"},
      {"value errors from merged mapping", "m: &m\n  rollUpdate: 2\nupdate:\n  <<: *m\n",
       std::string(kUnmarshal) + "line 2: cannot unmarshal !!int `2` into bool"},
      {"scalar value", "<<: x\n",
       "ERROR yaml: map merge requires map or sequence of maps as the value"},
      {"null value", "<<:\n",
       "ERROR yaml: map merge requires map or sequence of maps as the value"},
      {"alias of a sequence", "s: &s [a]\n<<: *s\n",
       "ERROR yaml: map merge requires map or sequence of maps as the value"},
      {"list with a scalar", "<<: [{baseDir: a}, b]\n",
       "ERROR yaml: map merge requires map or sequence of maps as the value"},
      {"list entry alias of a scalar", "s: &s a\n<<: [*s]\n",
       "ERROR yaml: map merge requires map or sequence of maps as the value"},
      {"merge inside an unknown key is not read", "x: {<<: 5}\n", ""},
  });
}

TEST(ConfigFillRecord, ExitCodes) {
  std::vector<ConfCase> cases;
  const std::vector<std::pair<const char*, const char*>> good = {
      {"1", "1"},
      {"3", "3"},
      {"+3", "3"},
      {"255", "255"},
      {"4294967295", "4294967295"},
      {"-1", "4294967295"},
      {"-2", "4294967294"},
      {"-2147483648", "2147483648"},
      {"2147483648", "2147483648"},
      {"0x1F", "31"},
      {"-0x1", "4294967295"},
      {"0o17", "15"},
      {"017", "15"},
      {"0b101", "5"},
      {"1_000", "1000"},
      {"!!int 7", "7"},
      {"!!int '7'", "7"},
  };
  for (const auto& [value, want] : good) {
    cases.push_back({value, std::string("update: {restartExitCode: ") + value + "}",
                     std::string("RestartExitCode=") + want});
  }
  for (const char* value : {"~", "null", "", "!!null ''"}) {
    cases.push_back({value, std::string("update: {restartExitCode: ") + value + "}", ""});
  }
  const std::string range = " into ExitCode (1 to 4294967295, or -2147483648 to -1)";
  const std::vector<std::pair<const char*, std::string>> bad = {
      {"0", "!!int `0`" + range},
      {"-0", "!!int `-0`" + range},
      {"0x0", "!!int `0x0`" + range},
      {"-2147483649", "!!int `-214748...`" + range},
      {"4294967296", "!!int `4294967296`" + range},
      {"9223372036854775808", "!!int `9223372...`" + range},
      {"-9223372036854775808", "!!int `-922337...`" + range},
      {"18446744073709551616", "!!float `1844674...` into ExitCode"},
      {"abc", "!!str `abc` into ExitCode"},
      {"'5'", "!!str `5` into ExitCode"},
      {"!!str 5", "!!str `5` into ExitCode"},
      {"1.5", "!!float `1.5` into ExitCode"},
      {"!!float 1", "!!float `1` into ExitCode"},
      {".inf", "!!float `.inf` into ExitCode"},
      {"true", "!!bool `true` into ExitCode"},
      {"yes", "!!str `yes` into ExitCode"},
      {"2001-12-14", "!!timestamp `2001-12-14` into ExitCode"},
      {"!code 5", "!code `5` into ExitCode"},
      {"[1]", "!!seq into ExitCode"},
      {"{a: 1}", "!!map into ExitCode"},
  };
  for (const auto& [value, want] : bad) {
    cases.push_back({value, std::string("update: {restartExitCode: ") + value + "}",
                     std::string(kUnmarshal) + "line 1: cannot unmarshal " + want});
  }
  runAllCases(cases);
  runAllCases({
      {"a list on its own line", "update:\n  restartExitCode:\n    - 1\n",
       std::string(kUnmarshal) + "line 3: cannot unmarshal !!seq into ExitCode"},
      {"collected in file order with other errors",
       "update:\n  rollUpdate: maybe\n  restartExitCode: 0\n  cleanAfterUpdate: 2\n",
       std::string(kUnmarshal) +
           "line 2: cannot unmarshal !!str `maybe` into bool\n  "
           "line 3: cannot unmarshal !!int `0`" +
           range + "\n  line 4: cannot unmarshal !!int `2` into bool"},
      {"bad value leaves the record's other members set",
       "update: {rollUpdate: yes, restartExitCode: x}\nbaseDir: a\n",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!str `x` into ExitCode"},
      {"int tag on a word is fatal", "update: {restartExitCode: !!int abc}",
       "ERROR yaml: cannot decode !!str `abc` as a !!int"},
      {"alias", "c: &c -1\nupdate: {restartExitCode: *c}", "RestartExitCode=4294967295"},
      {"alias of a bad value reports its node's line", "c: &c 0\nupdate:\n  restartExitCode: *c\n",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!int `0`" + range},
      {"merged", "d: &d {restartExitCode: 5}\nupdate: {<<: *d}", "RestartExitCode=5"},
      {"later key overrides merged", "update: {<<: {restartExitCode: 5}, restartExitCode: 6}",
       "RestartExitCode=6"},
      {"merged overrides earlier key", "update: {restartExitCode: 6, <<: {restartExitCode: 5}}",
       "RestartExitCode=5"},
      {"merged null leaves it as set", "update: {restartExitCode: 6, <<: {restartExitCode: ~}}",
       "RestartExitCode=6"},
      {"repeated key", "update:\n  restartExitCode: 1\n  restartExitCode: 2\n",
       std::string(kUnmarshal) +
           "line 3: mapping key \"restartExitCode\" already defined at line 2"},
      {"set twice", "k: &k restartExitCode\nupdate:\n  restartExitCode: 1\n  *k : 2\n",
       std::string(kUnmarshal) + "line 4: field restartExitCode already set in type UpdateSection"},
      {"at the root it is an unknown key", "restartExitCode: 0\n", ""},
  });
}

TEST(ConfigFillRecord, UpdateStartAndLauncherKeys) {
  runAllCases({
      {"every key",
       "update: {deferWhileInUse: yes, restartExitCode: 3}\n"
       "tavoApplication: {forwardArguments: on, userOptionsFile: '%APPDATA%\\app\\jvm.options'}\n"
       "launcher:\n  failureMessage: Example App could not start.\n"
       "  supportUrl: https://support.example.com\n  logFile: C:\\Logs\\%USERNAME%.log\n",
       "DeferWhileInUse=true RestartExitCode=3 ForwardArguments=true "
       "UserOptionsFile=%APPDATA%\\app\\jvm.options FailureMessage=Example App could not start. "
       "SupportUrl=https://support.example.com LogFile=C:\\Logs\\%USERNAME%.log"},
      {"false flags", "update: {deferWhileInUse: off}\ntavoApplication: {forwardArguments: 'no'}\n",
       ""},
      {"nulls",
       "update: {deferWhileInUse: ~}\ntavoApplication: {forwardArguments: ~, "
       "userOptionsFile: ~}\nlauncher: {failureMessage: ~, supportUrl: , logFile: null}\n",
       ""},
      {"null launcher", "launcher: ~\nbaseDir: a\n", "BaseDir=a"},
      {"empty launcher", "launcher: {}\n", ""},
      {"unknown launcher key skipped unread", "launcher: {logfile: [[x]], logFile: a}\n",
       "LogFile=a"},
      {"multi-line message", "launcher:\n  failureMessage: |\n    Cannot start.\n    Call us.\n",
       "FailureMessage=Cannot start.\nCall us.\n"},
      {"word for launcher", "launcher: yes\n",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!str `yes` into LauncherSection"},
      {"sequence for launcher", "launcher:\n  - a\n",
       std::string(kUnmarshal) + "line 2: cannot unmarshal !!seq into LauncherSection"},
      {"value errors of each kind",
       "update: {deferWhileInUse: 1}\ntavoApplication: {forwardArguments: maybe, "
       "userOptionsFile: [a]}\nlauncher: {failureMessage: {a: b}, logFile: [x]}\n",
       std::string(kUnmarshal) + "line 1: cannot unmarshal !!int `1` into bool\n  "
                                 "line 2: cannot unmarshal !!str `maybe` into bool\n  "
                                 "line 2: cannot unmarshal !!seq into string\n  "
                                 "line 3: cannot unmarshal !!map into string\n  "
                                 "line 3: cannot unmarshal !!seq into string"},
      {"repeated keys",
       "launcher:\n  logFile: a\n  logFile: b\ntavoApplication:\n"
       "  forwardArguments: yes\n  forwardArguments: no\n",
       std::string(kUnmarshal) + "line 3: mapping key \"logFile\" already defined at line 2\n  "
                                 "line 6: mapping key \"forwardArguments\" already defined at "
                                 "line 5"},
      {"aliases",
       "m: &m Cannot start\nd: &d on\nlauncher: {failureMessage: *m}\n"
       "update: {deferWhileInUse: *d}\n",
       "DeferWhileInUse=true FailureMessage=Cannot start"},
      {"alias for the launcher section", "l: &l {supportUrl: u}\nlauncher: *l\n", "SupportUrl=u"},
      {"merged with a later key",
       "d: &d {logFile: a, supportUrl: u}\nlauncher: {<<: *d, logFile: b}\n",
       "SupportUrl=u LogFile=b"},
      {"merge list, first wins",
       "a: &a {userOptionsFile: first}\nb: &b {userOptionsFile: second, forwardArguments: y}\n"
       "tavoApplication: {<<: [*a, *b]}\n",
       "ForwardArguments=true UserOptionsFile=first"},
      {"binary text", "launcher: {logFile: !!binary QzpcYS5sb2c=}\n", "LogFile=C:\\a.log"},
      {"launcher keys belong to their section", "logFile: a\nupdate: {logFile: b}\n", ""},
  });
}

// The keys that confKeys lists are the keys that the filling reads: each
// one written twice in its record's mapping, once plainly and once through
// an alias of its text, is the member set twice.
TEST(ConfigFillRecord, KnownKeysAreTheKeysRead) {
  std::vector<ConfCase> cases;
  std::vector<std::string> sections;
  for (const ConfKey& key : confKeys(ConfRecord::AppConf)) {
    const std::string k(key.key);
    cases.push_back(
        {key.key.data(), "k: &k " + k + "\n" + k + ": ~\n*k : ~\n",
         std::string(kUnmarshal) + "line 3: field " + k + " already set in type AppConf"});
    EXPECT_EQ(key.kind == ConfValueKind::Section, key.section.has_value()) << k;
    if (!key.section) continue;
    sections.push_back(k + ":" + std::string(confRecordName(*key.section)));
    for (const ConfKey& inner : confKeys(*key.section)) {
      const std::string i(inner.key);
      EXPECT_FALSE(inner.section.has_value()) << i;
      cases.push_back({inner.key.data(), "k: &k " + i + "\n" + k + ":\n  " + i + ": ~\n  *k : ~\n",
                       std::string(kUnmarshal) + "line 4: field " + i + " already set in type " +
                           std::string(confRecordName(*key.section))});
    }
  }
  runAllCases(cases);
  EXPECT_EQ(sections, (std::vector<std::string>{"update:UpdateSection",
                                                "tavoApplication:TavoApplicationSection",
                                                "launcher:LauncherSection"}));
  std::vector<std::string> launcherKeys;
  for (const ConfKey& key : confKeys(ConfRecord::LauncherSection)) {
    launcherKeys.emplace_back(key.key);
  }
  EXPECT_EQ(launcherKeys, (std::vector<std::string>{"failureMessage", "supportUrl", "logFile"}));
  EXPECT_EQ(confKeys(ConfRecord::UpdateSection).size(), 4u);
  EXPECT_EQ(confKeys(ConfRecord::TavoApplicationSection).size(), 8u);
}

// Large inputs load, or fail, with the result that begins with `want`; the
// test's time limit bounds how long they may take.
void expectLoadStartsWith(const char* what, const std::string& yaml, const std::string& want) {
  EXPECT_EQ(load(yaml).substr(0, want.size()), want) << what;
}

TEST(ConfigFillRecordLarge, ManyEntries) {
  std::string list = "tavoApplication:\n  jvmOpts:\n";
  for (int i = 0; i < 50000; ++i) list += "    - -Dprop" + std::to_string(i) + "=value\n";
  expectLoadStartsWith("long list", list, "JvmOpts=[-Dprop0=value|-Dprop1=value|");

  std::string keys;
  for (int i = 0; i < 50000; ++i) keys += "key" + std::to_string(i) + ": v\n";
  keys += "baseDir: end\n";
  expectLoadStartsWith("many unknown keys", keys, "BaseDir=end");

  // Every key the same: the pairs are far too many to list; the first ones
  // are listed and the rest counted.
  std::string same;
  for (int i = 0; i < 20000; ++i) same += "a: 1\n";
  expectLoadStartsWith("one key repeated", same,
                       std::string(kUnmarshal) +
                           "line 2: mapping key \"a\" already defined at line 1\n  "
                           "line 3: mapping key \"a\" already defined at line 1");
  // 20000 equal keys make 199990000 pairs; 10000 are listed.
  std::string got = load(same);
  const std::string tail =
      "  line 10001: mapping key \"a\" already defined at line 1\n"
      "  (199980000 more errors not listed)";
  ASSERT_GE(got.size(), tail.size());
  EXPECT_EQ(got.substr(got.size() - tail.size()), tail);
  EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 10001);

  // Long keys: listing stops once about a megabyte of lines is listed.
  const std::string longKey(400000, 'k');
  std::string longKeys;
  for (int i = 0; i < 5; ++i) longKeys += "? " + longKey + "\n: v\n";
  got = load(longKeys);
  EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 4) << got.substr(0, 100);
  const std::string counted = "\n  (7 more errors not listed)";
  EXPECT_EQ(got.substr(got.size() - counted.size()), counted);

  std::string errors = "tavoApplication:\n  jvmOpts:\n";
  for (int i = 0; i < 50000; ++i) errors += "    - [x]\n";
  expectLoadStartsWith("many value errors", errors,
                       std::string(kUnmarshal) + "line 3: cannot unmarshal !!seq into string");
}

TEST(ConfigFillRecordLarge, DeepNesting) {
  std::string flow = "x: " + std::string(10000, '[') + std::string(10000, ']') + "\nbaseDir: a\n";
  expectLoadStartsWith("flow nesting", flow, "BaseDir=a");
  std::string merges;
  for (int i = 0; i < 5000; ++i) merges += "<<: {";
  merges += "baseDir: deep";
  for (int i = 0; i < 5000; ++i) merges += "}";
  expectLoadStartsWith("nested merges", merges + "\n", "BaseDir=deep");
  std::string chain = "m0: &m0 {baseDir: chained}\n";
  for (int i = 1; i < 20000; ++i) {
    chain += "m" + std::to_string(i) + ": &m" + std::to_string(i) + " {<<: *m" +
             std::to_string(i - 1) + "}\n";
  }
  chain += "<<: *m19999\n";
  expectLoadStartsWith("merge chain", chain, "BaseDir=chained");
}

TEST(ConfigFillRecordLarge, AliasBombStopsEarly) {
  // Each level merges the one below ten times: 10^9 reads if nothing
  // stopped it.
  std::string bomb = "l0: &l0 {baseDir: x, a: 1, b: 2}\n";
  for (int i = 1; i <= 9; ++i) {
    std::string prev = "*l" + std::to_string(i - 1);
    bomb += "l" + std::to_string(i) + ": &l" + std::to_string(i) + " {<<: [";
    for (int k = 0; k < 10; ++k) bomb += (k ? ", " : "") + prev;
    bomb += "]}\n";
  }
  bomb += "<<: *l9\n";
  expectLoadStartsWith("alias bomb", bomb, "ERROR yaml: document contains excessive aliasing");
}

// The aliasing limit counts every node read: each alias counts once for
// itself and once, as aliased, for the node it stands for.
TEST(ConfigFillRecord, AliasingLimitCounts) {
  auto listOf = [](int n, const char* entry) {
    std::string s = "x: &e a\ntavoApplication:\n  jvmOpts: [";
    for (int i = 0; i < n; ++i) s += (i ? "," : "") + std::string(entry);
    return s + "]\n";
  };
  // 200 aliases: 400 reads of ~410, half of them aliased: well within.
  EXPECT_EQ(load(listOf(200, "*e")).substr(0, 12), "JvmOpts=[a|a");
  // With the share over 0.99, more than 100 aliased and more than 1000 reads
  // in all: a mapping of 600 keys merged many times over.
  std::string keys = "m: &m {";
  for (int i = 0; i < 600; ++i) keys += (i ? ", k" : "k") + std::to_string(i) + ": v";
  keys += "}\n<<: [*m, *m]\n";
  EXPECT_EQ(load(keys), "ERROR yaml: document contains excessive aliasing");
  keys = "m: &m {k: v}\n<<: [*m, *m]\n";
  EXPECT_EQ(load(keys), "");
}

// One merge of a mapping with n keys reads: the document, the root, the key
// "m", the alias, and, as aliased, the mapping and its n keys (values of
// unknown keys are not read): n + 5 in all, n + 1 aliased.
TEST(ConfigFillRecord, AliasingLimitNeedsMoreThanThousandReads) {
  auto doc = [](int n) {
    std::string s = "m: &m {";
    for (int i = 0; i < n; ++i) s += (i ? ", k" : "k") + std::to_string(i) + ": v";
    return s + "}\n<<: *m\n";
  };
  EXPECT_EQ(load(doc(995)), "");  // 1000 reads
  EXPECT_EQ(load(doc(996)), "ERROR yaml: document contains excessive aliasing");
}

// Each merged alias of a mapping with 49 keys reads 1 node plainly and 50 as
// aliased: a share of 0.9804, allowed until about 438800 reads, where the
// allowed share, falling from 0.99 at 400000, passes below it.
TEST(ConfigFillRecordLarge, AllowedAliasShareFalls) {
  auto doc = [](int merges) {
    std::string s = "m: &m {";
    for (int i = 0; i < 49; ++i) s += (i ? ", k" : "k") + std::to_string(i) + ": v";
    s += "}\n<<: [";
    for (int i = 0; i < merges; ++i) s += i ? ", *m" : "*m";
    return s + "]\n";
  };
  EXPECT_EQ(load(doc(8000)), "");                                                  // 408003 reads
  EXPECT_EQ(load(doc(9000)), "ERROR yaml: document contains excessive aliasing");  // 459003
}

}  // namespace
}  // namespace launcher
