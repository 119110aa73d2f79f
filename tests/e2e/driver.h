// Starts a program (or several at once) with an exact raw command line, a
// chosen environment block and current directory, captures its standard
// output and error byte for byte, and reports its full 32-bit exit code.
// Used by the end-to-end tests, the e2e_driver tool and the launch
// benchmark.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace launcher::e2e {

struct RunRequest {
  std::wstring program;      // lpApplicationName
  std::wstring commandLine;  // lpCommandLine, handed over verbatim
  // Entries "NAME=value" in block order; nullopt passes the driver's own
  // environment on.
  std::optional<std::vector<std::wstring>> environment;
  std::wstring currentDirectory;  // empty: the driver's own
  // Start with NULL standard input, output and error instead of NUL and
  // the two capture pipes.
  bool nullStdHandles = false;
  DWORD timeoutMs = 60000;  // the program is killed when it runs longer
  // When non-zero, the memory counters are also read every this many
  // milliseconds while the program runs (some systems, Wine among them,
  // report nothing for a process that has ended).
  DWORD sampleMemoryMs = 0;
  // How long one start may take before it is given up and made again.
  DWORD startLimitMs = 30000;
  // Called on the starting thread before each try at creating the
  // program, with the try's number from 1; for the driver's own tests.
  std::function<void(int)> beforeCreate;
};

struct RunResult {
  bool started = false;
  std::string startError;  // why CreateProcessW (or its preparation) failed
  bool timedOut = false;   // killed after timeoutMs
  // The output pipes were still held open (by a process the program left
  // behind) when the drain time ran out.
  bool pipesLeftOpen = false;
  std::uint32_t exitCode = 0;
  // How many processes ran in the program's job: the program and every
  // process it started (0 when the job could not be made or read).
  std::uint32_t processesInJob = 0;
  // How many of them were still running when the run was over.
  std::uint32_t processesRunningAtEnd = 0;
  std::string stdoutBytes;
  std::string stderrBytes;
  std::size_t peakWorkingSet = 0;  // bytes, the highest value read
  double elapsedMs = 0;            // the first CreateProcessW until the process ended
};

RunResult runProgram(const RunRequest& request);

// How many programs whose start had been given up were made late and ended
// unresumed, so far.
int lateStartsEndedSoFar();

// Runs every request at the same moment: each program is created suspended,
// and all of them are resumed once the last one has been created; then each
// is waited for and read as runProgram does, its time limit and elapsed
// time counted from that common start. Results in the order of `requests`;
// a program that could not be created is not waited for.
std::vector<RunResult> runProgramsTogether(const std::vector<RunRequest>& requests);

// The driver's own environment block, entry by entry.
std::vector<std::wstring> currentEnvironment();

// A text written so that CommandLineToArgvW and the C run time split it back
// into exactly that one argument: the launcher's own quoting of a child's
// argument, in UTF-16.
std::wstring quoteArgument(const std::wstring& arg);

}  // namespace launcher::e2e
