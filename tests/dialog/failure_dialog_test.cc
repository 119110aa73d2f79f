// The failure box of a launcher built with the dialog, in a real window
// (under Wine on an X display): a watcher finds the launcher's box, reads
// its title and text and presses OK; the launcher must then end exactly as
// a build without the box does.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/harness.h"
#include "platform/winerror_win.h"
#include "support/create_process_win.h"

namespace launcher::e2e {
namespace {

// The branded product name of the build under test: the box's title.
constexpr const char* kProduct = FAILURE_DIALOG_PRODUCT;

struct SeenBox {
  std::string title;
  std::string text;
};

std::string windowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return narrow(text);
}

// The box's message: the static control the dialog keeps it in (0xFFFF),
// else the longest static text.
std::string boxMessage(HWND box) {
  if (HWND item = GetDlgItem(box, 0xFFFF)) return windowText(item);
  std::string longest;
  EnumChildWindows(
      box,
      [](HWND child, LPARAM found) -> BOOL {
        wchar_t cls[32] = {};
        GetClassNameW(child, cls, 32);
        std::string& best = *reinterpret_cast<std::string*>(found);
        if (std::wstring(cls) == L"Static") {
          std::string t = windowText(child);
          if (t.size() > best.size()) best = t;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&longest));
  return longest;
}

// Watches the desktop for dialog boxes titled kProduct while a case runs,
// notes each one and presses its OK button.
class BoxWatcher {
 public:
  BoxWatcher() : thread_([this] { watch(); }) {}
  ~BoxWatcher() { stop(); }

  std::vector<SeenBox> stop() {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
    }
    std::lock_guard<std::mutex> guard(mutex_);
    return seen_;
  }

 private:
  void watch() {
    while (!stop_) {
      EnumWindows(
          [](HWND window, LPARAM self) -> BOOL {
            reinterpret_cast<BoxWatcher*>(self)->look(window);
            return TRUE;
          },
          reinterpret_cast<LPARAM>(this));
      Sleep(50);
    }
  }

  void look(HWND window) {
    wchar_t cls[16] = {};
    GetClassNameW(window, cls, 16);
    if (std::wstring(cls) != L"#32770" || !IsWindowVisible(window)) return;
    if (windowText(window) != kProduct) return;
    if (std::find(pressed_.begin(), pressed_.end(), window) != pressed_.end()) return;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      seen_.push_back({windowText(window), boxMessage(window)});
    }
    pressed_.push_back(window);
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
  }

  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<SeenBox> seen_;
  std::vector<HWND> pressed_;
  std::thread thread_;
};

struct DialogCase {
  Case launch;
  // The box's text, placeholders expanded; nullopt: no box may appear.
  std::optional<std::string> boxText;
};

void runDialogCases(const std::vector<DialogCase>& cases) {
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.launch.name);
    BoxWatcher watcher;
    // A box nobody closes would keep the launcher waiting: the time limit
    // ends such a run, and the case fails.
    const Observed o = runCaseWithTimeLimit(c.launch, 30000);
    const std::vector<SeenBox> seen = watcher.stop();
    EXPECT_FALSE(o.run.timedOut);
    checkCase(c.launch, o);
    if (!c.boxText) {
      EXPECT_TRUE(seen.empty()) << (seen.empty() ? "" : seen.front().text);
      continue;
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front().title, kProduct);
    EXPECT_TRUE(matchesWithMessages(o.expand(*c.boxText), seen.front().text)) << seen.front().text;
  }
}

std::string childConfig(const std::string& extra = "") {
  return "baseDir: {APP}\ntavoApplication:\n  javaExecutable: {CHILD}\n" + extra;
}

const std::string kDefaultSentence = std::string(kProduct) + " could not be started.\n\n";

TEST(FailureDialog, ShowsWhyAndEndsAsWithoutTheBox) {
  // Launches that start no application: the lines and the status, as
  // without the box, and the text of the one box shown.
  struct Row {
    const char* name;
    std::optional<std::string> config;  // nullopt: no configuration file
    std::vector<std::pair<std::string, std::string>> files;
    const char* stdoutBytes;
    std::uint32_t exitCode;
    std::string boxText;
  };
  const Row rows[] = {
      {"rejected configuration",
       "baseDir: {APP}\ntavoApplication: [\n",
       {},
       "read conf {CONF}\nin file \"{CONF_Q}\": yaml: line 2: did not find expected node "
       "content\n",
       0xFFFFFFFFu,
       kDefaultSentence + "in file \"{CONF_Q}\": yaml: line 2: did not find expected node content"},
      {"missing configuration file, vendor text unread",
       std::nullopt,
       {},
       "read conf {CONF}\nopen {CONF}: {MSG}\n",
       0xFFFFFFFFu,
       kDefaultSentence + "open {CONF}: {MSG}"},
      {"failed roll, vendor text and support address",
       childConfig("update:\n  rollUpdate: true\nlauncher:\n"
                   "  failureMessage: Acme Draw could not start. Please call 555-0100.\n"
                   "  supportUrl: https://help.example.com/draw\n"),
       {{"update\\b.txt", "new b"}, {"b.txt\\inner", "i"}},
       "read conf {CONF}\nupdate dir at path {APP}/update\n"
       "update roll error open {APP}\\b.txt: is a directory\n",
       0xFFFFFFFFu,
       "Acme Draw could not start. Please call 555-0100.\n\n"
       "update roll error open {APP}\\b.txt: is a directory\n\nhttps://help.example.com/draw"},
      {"missing program",
       "baseDir: {APP}\ntavoApplication:\n  javaExecutable: {APP}\\runtime\\javaw.exe\n",
       {},
       "read conf {CONF}\nrun {APP}\\runtime\\javaw.exe [-jar  {APP}  ]",
       0,
       kDefaultSentence + "program {APP}\\runtime\\javaw.exe not found"},
      {"vendor text on a missing program",
       "tavoApplication:\n  javaExecutable: nosuchjava\n"
       "launcher:\n  failureMessage: \"Acme Draw kann nicht starten \\u2013 bitte melden.\"\n",
       {},
       "read conf {CONF}\nrun nosuchjava [-jar    ]",
       0,
       "Acme Draw kann nicht starten \xE2\x80\x93 bitte melden.\n\n"
       "program nosuchjava not found"},
  };
  std::vector<DialogCase> cases;
  for (const Row& row : rows) {
    DialogCase c;
    c.launch.name = row.name;
    c.launch.config = row.config;
    c.launch.files = row.files;
    c.launch.stdoutBytes = row.stdoutBytes;
    c.launch.exitCode = row.exitCode;
    c.launch.childRuns = false;
    c.boxText = row.boxText;
    cases.push_back(c);
  }
  {
    DialogCase c;
    c.launch.name = "the application ran and failed: no box";
    c.launch.config = childConfig("launcher:\n  failureMessage: never shown\n");
    c.launch.childExit = "3";
    c.launch.stdoutBytes = "read conf {CONF}\nrun {CHILD} [-jar  {APP}  ]";
    c.launch.exitCode = 3;
    c.launch.childRuns = true;
    cases.push_back(c);
  }
  runDialogCases(cases);
}

// Only the graphical program shows the box: the console variant fails the
// same way without one.
TEST(FailureDialog, ConsoleVariantShowsNone) {
  selectLauncher(launcherPrograms().back().path);
  DialogCase c;
  c.launch.name = "console variant, rejected configuration";
  c.launch.config = "tavoApplication: [\n";
  c.launch.exitCode = 0xFFFFFFFFu;
  c.launch.childRuns = false;
  runDialogCases({c});
  selectLauncher(launcherPrograms().front().path);
}

// Without an interactive desktop (a service, a task run without a signed-in
// user) the launcher runs in a window station that is not visible: it shows
// no box, which nobody could close, and ends at once with its status.
TEST(FailureDialog, NoBoxWithoutAnInteractiveDesktop) {
  const std::string app = freshFolder("invisible window station");
  const std::string conf = app + "\\launcher.yaml";
  writeFile(conf, "tavoApplication: [\n");

  const HWINSTA own = GetProcessWindowStation();
  const HWINSTA station =
      CreateWindowStationW(L"launcher-dialog-test", 0, WINSTA_ALL_ACCESS, nullptr);
  ASSERT_NE(station, nullptr);
  ASSERT_TRUE(SetProcessWindowStation(station));
  const HDESK desktop = CreateDesktopW(L"Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  ASSERT_TRUE(SetProcessWindowStation(own));
  ASSERT_NE(desktop, nullptr);
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  ASSERT_TRUE(GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof(flags), &needed));
  ASSERT_EQ(flags.dwFlags & WSF_VISIBLE, 0u);

  std::wstring desktopName = L"launcher-dialog-test\\Default";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.lpDesktop = desktopName.data();
  startup.dwFlags = STARTF_USESTDHANDLES;  // no standard handles: the lines go nowhere
  const std::wstring program = widen(launcherPrograms().front().path);
  std::wstring commandLine = quoteArgument(program) + L" " + quoteArgument(widen(conf));
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(launcher::testing::createProcessRetryingWineStart(
      program.c_str(), commandLine.data(), FALSE, 0, nullptr, widen(app).c_str(), &startup,
      &process));
  CloseHandle(process.hThread);
  const DWORD waited = WaitForSingleObject(process.hProcess, 20000);
  if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  EXPECT_EQ(waited, WAIT_OBJECT_0) << "the launcher waited, for a box nobody can see";
  DWORD status = 0;
  EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &status));
  EXPECT_EQ(status, 0xFFFFFFFFu);
  CloseHandle(process.hProcess);
  CloseDesktop(desktop);
  CloseWindowStation(station);
}

}  // namespace
}  // namespace launcher::e2e
