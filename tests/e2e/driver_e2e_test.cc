// The driver itself, with child.exe started directly: what the launcher
// tests rely on (verbatim command lines, exact output capture without
// deadlock, full exit codes, NULL handles, the time limit).
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e/driver.h"
#include "e2e/harness.h"
#include "platform/handle_win.h"
#include "platform/winerror_win.h"

namespace launcher::e2e {
namespace {

// Pairs what the driver saw from outside with what child.exe wrote about its own start. `child`
// stays empty when no record file was left or parseRecord rejected it, so a test asserts it before
// reading through it.
struct DirectRun {
  RunResult run;
  std::optional<ChildRecord> child;
};

// Each call works in a fresh folder, so a record left by an earlier run cannot pass for this
// one's. The entries in `vars` are appended after the inherited environment without replacing
// anything, which lets a test hand over the same name twice.
DirectRun runChild(const std::string& name, const std::wstring& line,
                   const std::vector<std::string>& vars, bool nullStd = false,
                   DWORD timeoutMs = 60000,
                   const std::function<void(RunRequest&)>& adjust = nullptr) {
  std::string dir = freshFolder(name);
  std::string record = dir + "\\record.txt";
  RunRequest request;
  request.program = widen(childExe());
  request.commandLine = line;
  request.currentDirectory = widen(dir);
  request.nullStdHandles = nullStd;
  request.timeoutMs = timeoutMs;
  request.environment = currentEnvironment();
  request.environment->push_back(widen("STANDIN_RECORD=" + record));
  for (const std::string& v : vars) request.environment->push_back(widen(v));
  // Runs last, so a test can override any field set above.
  if (adjust) adjust(request);
  DirectRun r;
  r.run = runProgram(request);
  // Read only once runProgram has returned, when the run is over and the record is no longer being
  // written.
  if (auto bytes = readFile(record)) r.child = parseRecord(*bytes);
  return r;
}

TEST(DriverE2E, RawCommandLineArrivesVerbatim) {
  // The first word need not name a real file, because the program is passed separately. The lines
  // cover tabs, unbalanced quotes, trailing backslashes and a character outside the 16-bit range,
  // which takes two UTF-16 units.
  const std::vector<std::wstring> lines = {
      L"child.exe",
      L"x:\\no\\such\\name.exe \t a\tb  \"unbalanced",
      L"\"quoted prog\" \"\" \"\"\"\" \\\\\" trailing\\",
      L"c \U0001F600 \u00E9 \"\u00FC \\\"x\\\"\"",
  };
  for (const std::wstring& line : lines) {
    DirectRun r = runChild("raw line", line, {});
    ASSERT_TRUE(r.run.started) << r.run.startError;
    ASSERT_TRUE(r.child);
    EXPECT_EQ(r.child->commandLine, narrow(line));
  }
}

TEST(DriverE2E, ArgumentQuotingRoundTrips) {
  // The awkward cases are the empty argument, which vanishes unless quoted, and backslashes before
  // a quote: `a b\` has to be written `"a b\\"`, or its last backslash would escape the closing
  // quote.
  const std::vector<std::wstring> args = {
      L"", L"plain", L"two words", L"tab\there", L"q\"uote", L"back\\\\slash\\", L"\\\"", L"a b\\"};
  std::wstring line = L"child.exe";
  for (const std::wstring& a : args) line += L" " + quoteArgument(a);
  DirectRun r = runChild("quoting", line, {});
  ASSERT_TRUE(r.child);
  std::vector<std::string> expected = {"child.exe"};
  for (const std::wstring& a : args) expected.push_back(narrow(a));
  EXPECT_EQ(r.child->argv, expected);
}

TEST(DriverE2E, ExitCodeKeepsAll32Bits) {
  for (const char* code : {"0", "1", "255", "256", "0x80000000", "0xFFFFFFFF", "-2"}) {
    DirectRun r = runChild("exit code", L"child.exe", {std::string("STANDIN_EXIT=") + code});
    ASSERT_TRUE(r.run.started);
    // long has 32 bits on Windows, so stol would throw on 0xFFFFFFFF while stoul takes it. "-2"
    // goes through stol and becomes 0xFFFFFFFE. 256 would come back as 0 if only the low 8 bits
    // were kept.
    std::uint32_t expected = code[0] == '-'
                                 ? static_cast<std::uint32_t>(std::stol(code))
                                 : static_cast<std::uint32_t>(std::stoul(code, nullptr, 0));
    EXPECT_EQ(r.run.exitCode, expected) << code;
  }
}

TEST(DriverE2E, LargeOutputOnBothStreamsIsCapturedExactly) {
  // 1 MiB on each stream, standard output written completely first: a driver
  // that read one pipe to its end before the other would deadlock here.
  std::string chunk = "0123456789abcdef\r\n\xC3\xA9";
  // The 20 bytes above are padded with dots to 1024. Repeated 1024 times, that gives 1 MiB on
  // standard output, and the 512-byte half gives 512 KiB on standard error. The CR LF and the
  // two-byte character would show up any text translation.
  chunk.resize(1024, '.');
  DirectRun r = runChild(
      "large output", L"child.exe",
      {"STANDIN_STDOUT=" + chunk, "STANDIN_STDERR=" + chunk.substr(0, 512), "STANDIN_REPEAT=1024"});
  ASSERT_TRUE(r.run.started);
  EXPECT_FALSE(r.run.timedOut);
  std::string out, err;
  for (int i = 0; i < 1024; ++i) out += chunk, err += chunk.substr(0, 512);
  // Compared inside EXPECT_TRUE so that a failure prints the size, not the whole megabyte.
  EXPECT_TRUE(r.run.stdoutBytes == out)
      << "stdout differs, " << r.run.stdoutBytes.size() << " bytes";
  EXPECT_TRUE(r.run.stderrBytes == err)
      << "stderr differs, " << r.run.stderrBytes.size() << " bytes";
}

TEST(DriverE2E, StandardHandles) {
  DirectRun piped = runChild("piped handles", L"child.exe", {});
  ASSERT_TRUE(piped.child);
  EXPECT_EQ(piped.child->stdinState, "empty");
  EXPECT_EQ(piped.child->stdoutKind, "pipe");
  EXPECT_EQ(piped.child->stderrKind, "pipe");

  // With no output handles, the record file and the exit code are the only ways for the child to
  // report; 9 shows that it ran to its end.
  DirectRun none = runChild("null handles", L"child.exe", {"STANDIN_EXIT=9"}, true);
  ASSERT_TRUE(none.child);
  EXPECT_EQ(none.child->stdinState, "none");
  EXPECT_EQ(none.child->stdoutKind, "null");
  EXPECT_EQ(none.child->stderrKind, "null");
  EXPECT_EQ(none.run.exitCode, 9u);
}

TEST(DriverE2E, EnvironmentBlockAndDirectoryAreThoseGiven) {
  DirectRun r = runChild("environment", L"child.exe", {"E2E_A=1", "e2e_a=2", "E2E_EMPTY="});
  ASSERT_TRUE(r.child);
  std::vector<std::string> given;
  for (const std::wstring& e : currentEnvironment()) given.push_back(narrow(e));
  // The expected order follows runChild: inherited entries, then the record path, then `vars`. The
  // folder is taken from the child's own report, so a wrong current directory makes the comparison
  // below fail too.
  given.push_back("STANDIN_RECORD=" + r.child->cwd + "\\record.txt");
  for (const char* e : {"E2E_A=1", "e2e_a=2", "E2E_EMPTY="}) given.push_back(e);
  // Nothing collapses on the way: both spellings arrive.
  EXPECT_EQ(withoutWineEntries(r.child->environment), withoutWineEntries(given));
  EXPECT_NE(r.child->cwd.find("environment"), std::string::npos) << r.child->cwd;
}

TEST(DriverE2E, TimeLimitKillsTheProgram) {
  // The child would sleep 60 s and the limit is 1.5 s. The 30 s bound below leaves room for a slow
  // machine yet rules out a child that ended by itself.
  DirectRun r = runChild("time limit", L"child.exe", {"STANDIN_SLEEP_MS=60000"}, false, 1500);
  ASSERT_TRUE(r.run.started);
  EXPECT_TRUE(r.run.timedOut);
  EXPECT_LT(r.run.elapsedMs, 30000.0);
}

TEST(DriverE2E, StartFailureIsReported) {
  RunRequest request;
  request.program = L"Z:\\no\\such\\program.exe";
  request.commandLine = L"program.exe";
  RunResult r = runProgram(request);
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.startError.find("CreateProcessW"), std::string::npos) << r.startError;
}

// The processes that this driver made and that still exist.
int processesOfOurs() {
  OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  // -1 keeps a failed snapshot from passing as "no processes left".
  if (!snapshot) return -1;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the size is set first.
  entry.dwSize = sizeof entry;
  int n = 0;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    // Counts direct children only, not the processes they start.
    if (entry.th32ParentProcessID == GetCurrentProcessId()) ++n;
  }
  return n;
}

TEST(DriverE2E, StartThatHangsIsGivenUpAndMadeAgain) {
  // The first try is held past the start limit, as a CreateProcessW that
  // never returns would be: the second try makes the run, and the first
  // one's process, made late, is ended without having run.
  auto tries = std::make_shared<std::atomic<int>>(0);
  // The counter covers the whole test process, so only its increase is checked.
  const int endedBefore = lateStartsEndedSoFar();
  DirectRun r = runChild("start hangs", L"child.exe", {"STANDIN_EXIT=5"}, false, 60000,
                         [&](RunRequest& request) {
                           request.startLimitMs = 1000;
                           // `tries` is captured by value: the held first try may still be running
                           // after runChild has returned, and the shared pointer keeps the count
                           // alive for it.
                           request.beforeCreate = [tries](int attempt) {
                             ++*tries;
                             // The first try sleeps 3 s against a limit of 1 s, so it is given up
                             // well before it goes on.
                             if (attempt == 1) Sleep(3000);
                           };
                         });
  ASSERT_TRUE(r.run.started) << r.run.startError;
  EXPECT_EQ(r.run.exitCode, 5u);
  EXPECT_TRUE(r.child.has_value());
  EXPECT_EQ(tries->load(), 2);
  // The late process: made once the held try goes on, then ended at once.
  for (int i = 0; i < 600 && lateStartsEndedSoFar() == endedBefore; ++i) Sleep(50);
  // The loop above polls for up to 30 s (600 times 50 ms), since the late process may be ended
  // after the successful run is over.
  EXPECT_EQ(lateStartsEndedSoFar(), endedBefore + 1);
  EXPECT_EQ(processesOfOurs(), 0);
}

TEST(HarnessE2E, MessagePattern) {
  struct Row {
    const char* pattern;
    const char* text;
    bool matches;
  };
  // A message is at least one character and never crosses a line feed. In "a1b2b3\n" the first
  // {MSG} takes "1" and the second "2b3", found by trying longer ends until the rest matches.
  const Row rows[] = {
      {"open x: {MSG}\n", "open x: File not found.\n", true},
      {"open x: {MSG}\n", "open x: \n", false},
      {"open x: {MSG}\n", "open x: two\nlines\n", false},
      {"open x: {MSG}\n", "open x: no line end", false},
      {"a{MSG}b{MSG}\n", "a1b2b3\n", true},
      {"{MSG}tail\n", "message tail\n", true},
      {"exact\n", "exact\n", true},
      {"exact\n", "exact", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(matchesWithMessages(row.pattern, row.text), row.matches)
        << row.pattern << " / " << row.text;
  }
}

TEST(HarnessE2E, EnvironmentModel) {
  // The last entry of a name wins and keeps its own place, so A=1 yields to a=3. The search for
  // "=" skips the first character, which makes "=C:" a name; NOEQ is a name as a whole.
  EXPECT_EQ(collapseEnvironment({"A=1", "B=2", "a=3", "=C:=x", "=c:=y", "NOEQ", "b=4"}),
            (std::vector<std::string>{"a=3", "=c:=y", "NOEQ", "b=4"}));
  EXPECT_EQ(withoutWineEntries(
                {"WINEPREFIX=/p", "SystemRoot=C:\\windows", "SYSTEMDRIVE=C:", "Path=x", "WINE=1"}),
            (std::vector<std::string>{"Path=x"}));
}

TEST(HarnessE2E, RecordParsing) {
  // Lengths count bytes, so a value may hold a line feed: "env 4" covers `X=`, the line feed and
  // `1`. "arg 0" still yields an empty argument.
  auto rec =
      parseRecord("cmdline 3\na b\narg 1\na\narg 0\n\nenv 4\nX=\n1\ncwd 2\nC:\nstdin 5\nempty\n");
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->commandLine, "a b");
  EXPECT_EQ(rec->argv, (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(rec->environment, (std::vector<std::string>{"X=\n1"}));
  EXPECT_EQ(rec->cwd, "C:");
  EXPECT_EQ(rec->stdinState, "empty");
  // Nine bytes are announced but fewer follow, and a record cut short is rejected whole. The next
  // two fail on a length that is not a number and on an unknown key.
  EXPECT_FALSE(parseRecord("cmdline 9\nshort\n"));
  EXPECT_FALSE(parseRecord("cmdline x\n\n"));
  EXPECT_FALSE(parseRecord("what 0\n\n"));
}

}  // namespace
}  // namespace launcher::e2e
