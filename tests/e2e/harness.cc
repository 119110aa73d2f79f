#include "e2e/harness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/readconf.h"
#include "platform/ascii.h"
#include "platform/fs_win.h"
#include "platform/winerror_win.h"
#include "start/child_process_win.h"
#include "start/environment_win.h"
#include "start/start_plan.h"
#include "support/scratch_dir_win.h"

namespace launcher::e2e {
namespace {

namespace fs = std::filesystem;

// Wine maps the Unix root as drive Z:.
std::string windowsPath(const std::string& unixPath) {
  std::string p = "Z:" + unixPath;
  for (char& ch : p) {
    if (ch == '/') ch = '\\';
  }
  return p;
}

fs::path fsPath(const std::string& path) { return fs::path(widen(path)); }

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos)) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
}

// The name of an environment entry: the text before its first "=", a
// leading "=" belonging to the name (drive entries such as =C:=C:\dir).
std::string entryName(const std::string& entry) {
  size_t eq = entry.find('=', 1);
  return eq == std::string::npos ? entry : entry.substr(0, eq);
}

// Removes entries named `name` (any case) and appends NAME=value.
void setEntry(std::vector<std::string>& env, const std::string& entry) {
  std::string name = entryName(entry);
  std::erase_if(env,
                [&](const std::string& e) { return equalsIgnoreAsciiCase(entryName(e), name); });
  env.push_back(entry);
}

// Removes a folder of an earlier run with the Linux rm, which never follows
// a link. The update tests leave links made on the Linux side, which Wine
// takes for folders: removing them from here enters them, and a link whose
// target went first turns invisible and keeps its folder (and what the next
// run's cases find there) from being removed.
void removeFromTheLinuxSide(const std::string& unixPath) {
  std::wstring line = L"/bin/rm -rf \"" + widen(unixPath) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return;
  }
  WaitForSingleObject(pi.hProcess, 60000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

const std::string& workRoot() {
  static const std::string root = [] {
    std::string r = windowsPath(E2E_WORK_DIR);
    std::error_code ec;
    // rm may still run when its process here has ended, so it is started
    // only for a folder that exists, and waited for until the folder, which
    // it removes last, is gone. Started for a folder that is not there, it
    // could remove the one made below.
    if (fs::exists(fsPath(r), ec)) {
      removeFromTheLinuxSide(E2E_WORK_DIR);
      for (int i = 0; i < 1500 && fs::exists(fsPath(r), ec); ++i) Sleep(20);
    }
    fs::remove_all(fsPath(r), ec);
    fs::create_directories(fsPath(r), ec);
    EXPECT_TRUE(fs::is_empty(fsPath(r), ec))
        << "earlier runs' folders are left in " << r << " (" << ec.message() << ")";
    return r;
  }();
  return root;
}

}  // namespace

std::string freshFolder(const std::string& name) {
  static int counter = 0;
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%03d-", ++counter);
  std::string dir = workRoot() + "\\" + prefix;
  for (char ch : name.substr(0, 40)) {
    dir.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_');
  }
  std::error_code ec;
  fs::remove_all(fsPath(dir), ec);
  fs::create_directories(fsPath(dir), ec);
  return dir;
}

namespace {

std::string hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// The value of the variable `name` (any case) among `env`'s entries.
std::optional<std::string> variable(const std::vector<std::string>& env, const std::string& name) {
  std::optional<std::string> value;
  for (const std::string& e : env) {
    if (equalsIgnoreAsciiCase(entryName(e), name) && e.size() > name.size()) {
      value = e.substr(name.size() + 1);
    }
  }
  return value;
}

// Why the launcher's start fails in the case, found by doing that start
// here: "<started>" when it succeeds.
std::string startFailureText(const Case& c, const Observed& o) {
  const Result<AppConf> conf = readConf(o.confPath);
  if (!conf) return conf.error().text;
  StartEnvironment env;
  env.lookup.pathExt = variable(o.launcherEnv, "PATHEXT");
  env.lookup.path = variable(o.launcherEnv, "path");
  env.lookup.noDefaultCurrentDirectory =
      variable(o.launcherEnv, "NoDefaultCurrentDirectoryInExePath").has_value();
  env.entries = o.launcherEnv;
  env.systemRoot = variable(o.launcherEnv, "SYSTEMROOT").value_or("");
  env.systemDirectory = systemDirectory();
  env.fold = foldEnvironmentName;
  const launcher::testing::CurrentDirectory cd(o.expand(c.cwd));
  const Result<StartPlan> plan = planStart(*conf, env, windowsFileSystem());
  if (!plan) return plan.error().text;
  Result<OwnedHandle> child = createChild(*plan, {nullptr, nullptr});
  if (!child) return child.error().text;
  (void)waitForExit(child->get());
  return "<started>";
}

}  // namespace

namespace {

std::string& selectedLauncher() {
  static std::string path = windowsPath(E2E_LAUNCHER_EXE);
  return path;
}

}  // namespace

std::string launcherExe() { return selectedLauncher(); }
std::string childExe() { return windowsPath(E2E_CHILD_EXE); }
std::string checkExe() { return windowsPath(E2E_CHECK_EXE); }
std::string interruptDriverExe() { return windowsPath(E2E_INTERRUPT_DRIVER_EXE); }

std::vector<LauncherProgram> launcherPrograms() {
  return {{"gui", windowsPath(E2E_LAUNCHER_EXE)}, {"console", windowsPath(E2E_CONSOLE_EXE)}};
}

void selectLauncher(const std::string& path) { selectedLauncher() = path; }

std::string launcherProgramName(const ::testing::TestParamInfo<LauncherProgram>& info) {
  return info.param.name;
}

std::optional<ChildRecord> parseRecord(const std::string& bytes) {
  ChildRecord rec;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t space = bytes.find(' ', pos);
    size_t eol = bytes.find('\n', pos);
    if (space == std::string::npos || eol == std::string::npos || space > eol) return std::nullopt;
    std::string key = bytes.substr(pos, space - pos);
    size_t len = 0;
    for (size_t i = space + 1; i < eol; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(bytes[i]))) return std::nullopt;
      len = len * 10 + static_cast<size_t>(bytes[i] - '0');
    }
    size_t start = eol + 1;
    if (start + len >= bytes.size() || bytes[start + len] != '\n') return std::nullopt;
    std::string value = bytes.substr(start, len);
    pos = start + len + 1;
    if (key == "arg") {
      rec.argv.push_back(value);
    } else if (key == "env") {
      rec.environment.push_back(value);
    } else if (std::string* field = key == "cmdline"  ? &rec.commandLine
                                    : key == "cwd"    ? &rec.cwd
                                    : key == "stdin"  ? &rec.stdinState
                                    : key == "stdout" ? &rec.stdoutKind
                                    : key == "stderr" ? &rec.stderrKind
                                                      : nullptr) {
      *field = value;
    } else {
      return std::nullopt;
    }
  }
  return rec;
}

bool matchesWithMessages(const std::string& pattern, const std::string& text) {
  static const std::string kMsg = "{MSG}";
  size_t hole = pattern.find(kMsg);
  if (hole == std::string::npos) return pattern == text;
  if (text.compare(0, hole, pattern, 0, hole) != 0) return false;
  std::string rest = pattern.substr(hole + kMsg.size());
  // The message runs at least one character, never past a line feed; try
  // every end so that literal text after it may start anywhere.
  for (size_t end = hole + 1; end <= text.size(); ++end) {
    if (text[end - 1] == '\n') break;
    if (matchesWithMessages(rest, text.substr(end))) return true;
  }
  return false;
}

std::vector<std::string> collapseEnvironment(const std::vector<std::string>& env) {
  std::vector<std::string> out;
  for (size_t i = 0; i < env.size(); ++i) {
    if (env[i].empty()) continue;
    std::string name = asciiLowerCopy(entryName(env[i]));
    bool repeated = false;
    for (size_t j = i + 1; j < env.size() && !repeated; ++j) {
      repeated = asciiLowerCopy(entryName(env[j])) == name;
    }
    if (!repeated) out.push_back(env[i]);
  }
  return out;
}

std::vector<std::string> withoutWineEntries(const std::vector<std::string>& env) {
  std::vector<std::string> out;
  for (const std::string& e : env) {
    std::string name = asciiLowerCopy(entryName(e));
    if (name == "systemroot" || name == "systemdrive" || name.rfind("wine", 0) == 0) continue;
    out.push_back(e);
  }
  return out;
}

void writeFile(const std::string& path, const std::string& bytes) {
  fs::path p = fsPath(path);
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(f.good()) << "cannot write " << path;
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream f(fsPath(path), std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool pathExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fsPath(path), ec);
}

std::string Observed::expand(const std::string& text) const {
  std::string out = text;
  std::string conf = confPath;
  std::string confQ = conf;
  replaceAll(confQ, "\\", "\\\\");
  replaceAll(out, "{CONF_Q}", confQ);
  replaceAll(out, "{CONF}", conf);
  replaceAll(out, "{APP}", appDir);
  replaceAll(out, "{CHILD}", childExe());
  replaceAll(out, "{LAUNCHER}", launcherExe());
  replaceAll(out, "{CHECK}", checkExe());
  return out;
}

Observed runCase(const Case& c) { return runCaseWithTimeLimit(c, RunRequest().timeoutMs); }

namespace {

// Lays the case out in a fresh folder and runs it once.
Observed runCaseOnce(const Case& c, DWORD timeoutMs) {
  Observed o;
  o.caseDir = freshFolder(c.name);
  o.appDir = o.caseDir + "\\app";
  o.confPath = o.appDir + "\\" + c.confName;
  std::error_code ec;
  fs::create_directories(fsPath(o.appDir), ec);
  if (c.config) {
    std::string text = o.expand(*c.config);
    if (c.configUtf16) {
      std::wstring wide = widen(text);
      text = "\xFF\xFE";
      for (wchar_t ch : wide) {
        text.push_back(static_cast<char>(ch & 0xFF));
        text.push_back(static_cast<char>((ch >> 8) & 0xFF));
      }
    }
    writeFile(o.confPath, text);
  }
  for (const auto& [path, content] : c.files) writeFile(o.appDir + "\\" + path, o.expand(content));
  for (const std::string& copy : c.childCopies) {
    fs::path dst = fsPath(o.appDir + "\\" + o.expand(copy));
    fs::create_directories(dst.parent_path(), ec);
    fs::copy_file(fsPath(childExe()), dst, fs::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << "cannot copy the child to " << copy << ": " << ec.message();
  }

  std::vector<std::string> env;
  for (const std::wstring& e : currentEnvironment()) env.push_back(narrow(e));
  for (const std::string& name : c.unsetEnv) {
    std::erase_if(env,
                  [&](const std::string& e) { return equalsIgnoreAsciiCase(entryName(e), name); });
  }
  for (const std::string& e : c.setEnv) setEntry(env, o.expand(e));
  std::string record = o.caseDir + "\\standin-record.txt";
  setEntry(env, "STANDIN_RECORD=" + record);
  setEntry(env, "STANDIN_EXIT=" + c.childExit);
  if (c.childStdout) setEntry(env, "STANDIN_STDOUT=" + o.expand(*c.childStdout));
  if (c.childStderr) setEntry(env, "STANDIN_STDERR=" + o.expand(*c.childStderr));
  for (const std::string& e : c.extraEnv) env.push_back(o.expand(e));

  RunRequest request;
  const std::string program = o.expand(c.program.value_or("{LAUNCHER}"));
  request.program = widen(program);
  request.commandLine = widen(c.commandLine ? o.expand(*c.commandLine)
                                            : "\"" + program + "\" \"" + o.confPath + "\"");
  request.currentDirectory = widen(o.expand(c.cwd));
  request.nullStdHandles = c.nullStdHandles;
  request.timeoutMs = timeoutMs;
  request.environment.emplace();
  for (const std::string& e : env) request.environment->push_back(widen(e));
  o.launcherEnv = env;
  o.run = runProgram(request);
  if (auto bytes = readFile(record)) {
    o.child = parseRecord(*bytes);
    EXPECT_TRUE(o.child.has_value()) << "malformed child record " << record;
  }
  return o;
}

// The statuses with which the system ends a process whose loading failed
// before any of its own code ran: a DLL not found or not initialised, an
// entry point missing, an image that cannot be mapped, no memory for the
// new process. Neither the programs under test nor child.exe end with one
// of their own accord.
bool isLoaderStatus(std::uint32_t status) {
  switch (status) {
    case 0xC0000017u:  // STATUS_NO_MEMORY
    case 0xC000007Bu:  // STATUS_INVALID_IMAGE_FORMAT
    case 0xC0000135u:  // STATUS_DLL_NOT_FOUND
    case 0xC0000139u:  // STATUS_ENTRYPOINT_NOT_FOUND
    case 0xC0000142u:  // STATUS_DLL_INIT_FAILED
      return true;
    default:
      return false;
  }
}

// Whether the case checks what child.exe recorded about its start.
bool hasChildChecks(const Case& c) {
  return c.childCommandLine || c.childArgv || c.childCwd || c.childStdin || c.childStdoutKind ||
         c.childStderrKind || !c.childEnvHas.empty() || !c.childEnvLacks.empty() ||
         c.childEnvIsCollapsedLauncherEnv;
}

// Whether the case expects child.exe to have run and recorded its start.
bool expectsChild(const Case& c) { return c.childRuns.value_or(false) || hasChildChecks(c); }

// A run is repeated this many times at most when a process of it was not
// brought up.
constexpr int kStartRetries = 3;

}  // namespace

std::optional<std::string> processNotBroughtUp(const Case& c, const Observed& o) {
  if (!o.run.started || o.run.timedOut || o.run.pipesLeftOpen || o.child) return std::nullopt;
  const std::uint32_t status = o.run.exitCode;
  // The launcher wrote its lines and made the child, which ended without
  // writing the record that is the first thing child.exe does, and the
  // launcher ended with 0 as when a start fails: Wine's start of the child
  // failed after it had made the process (the launcher's own start reports
  // the internal error that the test drivers start again after). A child
  // still running, as when the launcher did not wait, is not such a start.
  if (status == 0 && expectsChild(c) && !o.run.stdoutBytes.empty() && o.run.processesInJob >= 2 &&
      o.run.processesRunningAtEnd == 0) {
    return "the launcher made the child, which ended without its record, and ended with 0 as "
           "when a start fails";
  }
  if (!isLoaderStatus(status) || (c.exitCode && *c.exitCode == status)) return std::nullopt;
  if (o.run.stdoutBytes.empty() && o.run.stderrBytes.empty()) {
    return "the program wrote nothing and ended with the loader status " + hex(status) +
           ", and no child left a record";
  }
  // The launcher passes a child's status on: the child was made, and it
  // ended with the loader's status before it could write its record.
  if (o.run.processesInJob >= 2) {
    return "the child left no record, and its status " + hex(status) +
           ", passed on, is the loader's";
  }
  return std::nullopt;
}

Observed runCaseWithTimeLimit(const Case& c, DWORD timeoutMs) {
  for (int retry = 0;; ++retry) {
    Observed o = runCaseOnce(c, timeoutMs);
    const std::optional<std::string> why = processNotBroughtUp(c, o);
    if (!why || retry == kStartRetries) return o;
    std::printf(
        "[ harness  ] case \"%s\": %s; a process was not brought up, running the case "
        "again (%d of %d)\n",
        c.name.c_str(), why->c_str(), retry + 1, kStartRetries);
    std::fflush(stdout);
  }
}

void checkCase(const Case& c, const Observed& o) {
  ASSERT_TRUE(o.run.started) << o.run.startError;
  EXPECT_FALSE(o.run.timedOut) << "the launcher was killed after the time limit";
  EXPECT_FALSE(o.run.pipesLeftOpen) << "a process kept the output pipes open";
  if (c.stdoutBytes) {
    std::string expected = o.expand(*c.stdoutBytes);
    if (expected.find("{MSG}") != std::string::npos) {
      EXPECT_TRUE(matchesWithMessages(expected, o.run.stdoutBytes))
          << "stdout: " << ::testing::PrintToString(o.run.stdoutBytes)
          << "\ndoes not match: " << ::testing::PrintToString(expected);
    } else {
      EXPECT_EQ(o.run.stdoutBytes, expected) << "stdout";
    }
  }
  std::string expectedStderr = c.stderrBytes              ? o.expand(*c.stderrBytes)
                               : o.child && c.childStderr ? o.expand(*c.childStderr)
                                                          : "";
  EXPECT_EQ(o.run.stderrBytes, expectedStderr) << "stderr";
  if (c.exitCode) {
    EXPECT_EQ(hex(o.run.exitCode), hex(*c.exitCode)) << "exit code";
  }
  if (c.childRuns) {
    EXPECT_EQ(o.child.has_value(), *c.childRuns) << "whether the child ran";
  }
  if (c.startFailure) {
    const std::string why = startFailureText(c, o);
    EXPECT_TRUE(matchesWithMessages(o.expand(*c.startFailure), why))
        << "the start fails with: " << ::testing::PrintToString(why)
        << "\nexpected: " << ::testing::PrintToString(o.expand(*c.startFailure));
  }
  if (!hasChildChecks(c)) {
    if (c.extraCheck) c.extraCheck(o);
    return;
  }
  ASSERT_TRUE(o.child.has_value()) << "the child did not run";
  const ChildRecord& r = *o.child;
  auto expectText = [&](const std::optional<std::string>& expected, const std::string& actual,
                        const char* what) {
    if (expected) {
      EXPECT_EQ(actual, o.expand(*expected)) << what;
    }
  };
  expectText(c.childCommandLine, r.commandLine, "child command line");
  expectText(c.childStdin, r.stdinState, "child stdin");
  expectText(c.childStdoutKind, r.stdoutKind, "child stdout handle");
  expectText(c.childStderrKind, r.stderrKind, "child stderr handle");
  if (c.childArgv) {
    std::vector<std::string> expected;
    for (const std::string& a : *c.childArgv) expected.push_back(o.expand(a));
    EXPECT_EQ(r.argv, expected) << "child argv";
  }
  if (c.childCwd) {
    EXPECT_TRUE(equalsIgnoreAsciiCase(r.cwd, o.expand(*c.childCwd)))
        << "child cwd " << r.cwd << ", expected " << o.expand(*c.childCwd);
  }
  for (const std::string& e : c.childEnvHas) {
    EXPECT_NE(std::find(r.environment.begin(), r.environment.end(), o.expand(e)),
              r.environment.end())
        << "child environment lacks " << o.expand(e);
  }
  for (const std::string& e : c.childEnvLacks) {
    EXPECT_EQ(std::find(r.environment.begin(), r.environment.end(), o.expand(e)),
              r.environment.end())
        << "child environment holds " << o.expand(e);
  }
  if (c.childEnvIsCollapsedLauncherEnv) {
    EXPECT_EQ(withoutWineEntries(r.environment),
              withoutWineEntries(collapseEnvironment(o.launcherEnv)))
        << "child environment";
  }
  if (c.extraCheck) c.extraCheck(o);
}

std::string describeRun(const Observed& o) {
  std::ostringstream s;
  s << "the run: " << (o.run.started ? "started" : "not started: " + o.run.startError)
    << ", status " << hex(o.run.exitCode) << ", " << o.run.processesInJob
    << " processes in its job (" << o.run.processesRunningAtEnd << " running at the end)"
    << (o.run.timedOut ? " (killed after the time limit)" : "") << ", "
    << ::testing::PrintToString(o.run.elapsedMs) << " ms"
    << "\nstdout: " << ::testing::PrintToString(o.run.stdoutBytes)
    << "\nstderr: " << ::testing::PrintToString(o.run.stderrBytes) << "\nchild record: "
    << (o.child ? "written, command line " + ::testing::PrintToString(o.child->commandLine)
                : std::string("none"));
  return s.str();
}

namespace {

// How many failures the running test has reported so far.
int failureCount() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (test == nullptr) return 0;
  int n = 0;
  for (int i = 0; i < test->result()->total_part_count(); ++i) {
    if (test->result()->GetTestPartResult(i).failed()) ++n;
  }
  return n;
}

}  // namespace

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE("case: " + c.name);
    Observed o = runCase(c);
    const int failuresBefore = failureCount();
    checkCase(c, o);
    if (failureCount() > failuresBefore) ADD_FAILURE() << describeRun(o);
  }
}

}  // namespace launcher::e2e
