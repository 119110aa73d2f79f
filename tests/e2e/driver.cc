// Process driver for end-to-end runs. Output is read through two
// overlapped named pipes from one loop, so neither pipe can fill up and
// block the program while the driver waits on the other, and every wait is
// bounded by the run's time limit.
#include "e2e/driver.h"

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cwchar>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/handle_win.h"
#include "platform/inherit_list_win.h"
#include "platform/winerror_win.h"
#include "start/quote_command_line.h"
#include "support/create_process_win.h"

namespace launcher::e2e {
namespace {

// Output that a program's leftovers still hold open is read for this long
// after the program itself ended.
constexpr DWORD kDrainMs = 5000;

using Handle = launcher::OwnedHandle;

std::string lastErrorText(const char* what) {
  return std::string(what) + " failed with error " + std::to_string(GetLastError());
}

double nowMs() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

// One capture pipe: the driver's overlapped read end and the program's
// inheritable write end.
struct Capture {
  Handle readEnd;
  Handle writeEnd;
  Handle event;
  OVERLAPPED ov{};
  bool open = false;
  bool pending = false;
  std::string* sink = nullptr;
  char buf[65536];

  bool create(std::string& err) {
    static std::atomic<unsigned> counter{0};
    std::wstring name = L"\\\\.\\pipe\\launcher-e2e-" + std::to_wstring(GetCurrentProcessId()) +
                        L"-" + std::to_wstring(counter++);
    readEnd = Handle(CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr));
    if (!readEnd) return err = lastErrorText("CreateNamedPipeW"), false;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    writeEnd = Handle(CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, &sa,
                                  OPEN_EXISTING, 0, nullptr));
    if (!writeEnd) return err = lastErrorText("CreateFileW on the pipe"), false;
    event = Handle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) return err = lastErrorText("CreateEventW"), false;
    open = true;
    return true;
  }

  // Issues the next read unless one is pending or the pipe has ended.
  void arm() {
    if (!open || pending) return;
    ResetEvent(event.get());
    ov = OVERLAPPED{};
    ov.hEvent = event.get();
    if (ReadFile(readEnd.get(), buf, sizeof buf, nullptr, &ov) ||
        GetLastError() == ERROR_IO_PENDING) {
      pending = true;
    } else {
      open = false;
    }
  }

  // Collects a completed read.
  void collect() {
    DWORD n = 0;
    pending = false;
    if (GetOverlappedResult(readEnd.get(), &ov, &n, FALSE)) {
      sink->append(buf, n);
    } else {
      open = false;  // broken pipe: every writer has closed its end
    }
  }

  void abandon() {
    if (pending) {
      CancelIo(readEnd.get());
      DWORD n = 0;
      GetOverlappedResult(readEnd.get(), &ov, &n, TRUE);
      pending = false;
    }
    open = false;
  }
};

std::wstring environmentBlock(const std::vector<std::wstring>& entries) {
  std::wstring block;
  for (const std::wstring& e : entries) {
    block += e;
    block.push_back(L'\0');
  }
  if (entries.empty()) block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

// Raises `peak` to the process's peak working set, where it can be read.
void readPeakWorkingSet(HANDLE process, std::size_t& peak) {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  if (GetProcessMemoryInfo(process, &pmc, sizeof pmc))
    peak = std::max(peak, pmc.PeakWorkingSetSize);
}

}  // namespace

std::vector<std::wstring> currentEnvironment() {
  std::vector<std::wstring> out;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return out;
  for (const wchar_t* p = block; *p != L'\0'; p += wcslen(p) + 1) out.emplace_back(p);
  FreeEnvironmentStringsW(block);
  return out;
}

std::wstring quoteArgument(const std::wstring& arg) {
  return widen(launcher::quoteArgument(narrow(arg)));
}

namespace {

// How often a start is tried. On a busy machine Wine's CreateProcessW now
// and then never returns: the new process hangs while Wine brings it up.
// The program is asked for suspended, so none of its code has run by then;
// the start is given up and made again, with pipes of its own. Should the
// call given up on return after all, its process is ended unresumed.
constexpr int kStartTries = 3;
// The exit status of a process that the driver ends: over its time limit, or
// made after its start was given up.
constexpr UINT kEndedByDriver = 0xDEADu;
std::atomic<int> lateStartsEnded{0};

// One try at starting the program: its capture pipes and inherited
// handles, and everything CreateProcessW is handed. It is shared with the
// thread that makes the call, so that a call given up on still finds all
// of it in place.
struct StartAttempt {
  RunRequest request;
  Capture out, err;
  // The program's ends of the pipes and its standard input, the only
  // handles it inherits.
  InheritList inherited;
  STARTUPINFOEXW si{};
  BOOL inherit = FALSE;
  DWORD flags = CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED;
  std::wstring block, line;
  PROCESS_INFORMATION pi{};  // set once the program is made for this try
  DWORD error = 0;
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  bool givenUp = false;

  bool prepare(std::string& why) {
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    if (!request.nullStdHandles) {
      if (!out.create(why) || !err.create(why)) return false;
      Result<HANDLE> nul = inherited.addNullInput();
      if (!nul) return why = nul.error().text, false;
      si.StartupInfo.hStdInput = *nul;
      si.StartupInfo.hStdOutput = inherited.add(std::move(out.writeEnd));
      si.StartupInfo.hStdError = inherited.add(std::move(err.writeEnd));
      Result<LPPROC_THREAD_ATTRIBUTE_LIST> attributes = inherited.attributes();
      if (!attributes) return why = attributes.error().text, false;
      si.lpAttributeList = *attributes;
      inherit = TRUE;
      flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    if (request.environment) block = environmentBlock(*request.environment);
    line = request.commandLine;
    line.push_back(L'\0');
    return true;
  }

  // Runs on the starting thread.
  void create(int attempt) {
    if (request.beforeCreate) request.beforeCreate(attempt);
    PROCESS_INFORMATION made{};
    const BOOL ok = testing::createProcessRetryingWineStart(
        request.program.c_str(), line.data(), inherit, flags,
        request.environment ? block.data() : nullptr,
        request.currentDirectory.empty() ? nullptr : request.currentDirectory.c_str(),
        &si.StartupInfo, &made);
    const DWORD why = GetLastError();
    std::lock_guard<std::mutex> held(lock);
    finished = true;
    error = why;
    if (ok && givenUp) {
      TerminateProcess(made.hProcess, kEndedByDriver);
      CloseHandle(made.hThread);
      CloseHandle(made.hProcess);
      ++lateStartsEnded;
    } else if (ok) {
      pi = made;
    }
    done.notify_all();
  }
};

// Creates the program suspended, each try bounded by the request's start
// limit; null when it could not be created, with `why`.
std::shared_ptr<StartAttempt> startSuspended(const RunRequest& request, std::string& why) {
  for (int attempt = 1; attempt <= kStartTries; ++attempt) {
    auto a = std::make_shared<StartAttempt>();
    a->request = request;
    if (!a->prepare(why)) return nullptr;
    std::thread([a, attempt] { a->create(attempt); }).detach();
    std::unique_lock<std::mutex> held(a->lock);
    if (a->done.wait_for(held, std::chrono::milliseconds(request.startLimitMs),
                         [&] { return a->finished; })) {
      if (a->pi.hProcess != nullptr) return a;
      SetLastError(a->error);
      why = lastErrorText("CreateProcessW");
      return nullptr;
    }
    a->givenUp = true;
  }
  why = "CreateProcessW did not return within " + std::to_string(request.startLimitMs) + " ms, " +
        std::to_string(kStartTries) + " times";
  return nullptr;
}

// runProgram; a non-empty `beforeResume` is called once the program has been
// created suspended (not when it could not be created), and the time limit
// and elapsed time count from its return.
RunResult runSuspendedUntil(const RunRequest& request, const std::function<void()>& beforeResume) {
  RunResult result;
  // The program runs in a job, so that ending a run over its time limit
  // also ends whatever the program started, and nothing outlives the run.
  Handle job(CreateJobObjectW(nullptr, nullptr));
  if (job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  double t0 = nowMs();
  const std::shared_ptr<StartAttempt> start = startSuspended(request, result.startError);
  if (!start) return result;
  Capture& out = start->out;
  Capture& err = start->err;
  out.sink = &result.stdoutBytes;
  err.sink = &result.stderrBytes;
  const PROCESS_INFORMATION pi = start->pi;
  result.started = true;
  if (job && !AssignProcessToJobObject(job.get(), pi.hProcess)) job.reset();
  if (beforeResume) {
    beforeResume();
    t0 = nowMs();  // the common start of the programs run together
  }
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);
  Handle process(pi.hProcess);
  // Only the program holds the write ends now, so the pipes end with it.
  start->inherited.close();

  const double deadline = t0 + request.timeoutMs;
  double drainUntil = 0;
  bool exited = false;
  for (;;) {
    out.arm();
    err.arm();
    if (exited && !out.open && !err.open) break;
    HANDLE waits[3];
    Capture* owners[3];
    DWORD n = 0;
    for (Capture* c : {&out, &err}) {
      if (c->pending) owners[n] = c, waits[n++] = c->event.get();
    }
    if (!exited) owners[n] = nullptr, waits[n++] = process.get();
    double now = nowMs();
    double until = exited ? drainUntil : deadline;
    DWORD wait = now >= until ? 0 : static_cast<DWORD>(until - now) + 1;
    bool sampling = !exited && request.sampleMemoryMs != 0 && request.sampleMemoryMs < wait;
    if (sampling) wait = request.sampleMemoryMs;
    DWORD r = WaitForMultipleObjects(n, waits, FALSE, wait);
    if (sampling && r == WAIT_TIMEOUT) {
      readPeakWorkingSet(process.get(), result.peakWorkingSet);
      continue;
    }
    if (r >= WAIT_OBJECT_0 && r < WAIT_OBJECT_0 + n) {
      Capture* owner = owners[r - WAIT_OBJECT_0];
      if (owner != nullptr) {
        owner->collect();
      } else {
        exited = true;
        result.elapsedMs = nowMs() - t0;
        drainUntil = nowMs() + kDrainMs;
      }
      continue;
    }
    if (r != WAIT_TIMEOUT) {
      result.startError = lastErrorText("WaitForMultipleObjects");
    }
    if (!exited) {
      // Over the time limit (or the wait broke): kill it, then drain briefly.
      result.timedOut = r == WAIT_TIMEOUT;
      if (!job || !TerminateJobObject(job.get(), kEndedByDriver)) {
        TerminateProcess(process.get(), kEndedByDriver);
      }
      WaitForSingleObject(process.get(), 5000);
      exited = true;
      result.elapsedMs = nowMs() - t0;
      drainUntil = nowMs() + 1000;
      continue;
    }
    result.pipesLeftOpen = out.open || err.open;
    break;
  }
  out.abandon();
  err.abandon();

  DWORD code = 0;
  if (GetExitCodeProcess(process.get(), &code)) result.exitCode = code;
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  if (job && QueryInformationJobObject(job.get(), JobObjectBasicAccountingInformation, &accounting,
                                       sizeof accounting, nullptr)) {
    result.processesInJob = accounting.TotalProcesses;
    result.processesRunningAtEnd = accounting.ActiveProcesses;
  }
  readPeakWorkingSet(process.get(), result.peakWorkingSet);
  return result;
}

}  // namespace

RunResult runProgram(const RunRequest& request) { return runSuspendedUntil(request, nullptr); }

int lateStartsEndedSoFar() { return lateStartsEnded.load(); }

std::vector<RunResult> runProgramsTogether(const std::vector<RunRequest>& requests) {
  std::vector<RunResult> results(requests.size());
  // Each run counts itself off once its program exists (or could not be
  // made), so no run waits for one that will never come.
  std::latch created(static_cast<std::ptrdiff_t>(requests.size()));
  std::vector<std::thread> runs;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    runs.emplace_back([&, i] {
      bool arrived = false;
      results[i] = runSuspendedUntil(requests[i], [&] {
        arrived = true;
        created.arrive_and_wait();
      });
      if (!arrived) created.count_down();
    });
  }
  for (std::thread& run : runs) run.join();
  return results;
}

}  // namespace launcher::e2e
