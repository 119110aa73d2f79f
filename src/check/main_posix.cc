// Entry point of the native configuration check, for build pipelines off
// Windows: it reads the configuration as the launcher does; the update
// folder and the program file lie on the Windows system and are not looked
// at.
#include <unistd.h>

#include <cstdlib>

#include <string>
#include <string_view>
#include <vector>

#include "check/check_run.h"
#include "config/readconf.h"
#include "platform/file_read.h"

namespace {

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  launcher::CheckSystem system;
  system.readConf = [](const std::string& confPath) { return launcher::readConf(confPath); };
  system.probes.program = launcher::programWithoutFiles;
  system.notes.readBytes = [](const std::string& path) { return launcher::readWholeFile(path); };
  system.notes.environment = [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  return launcher::runCheck(
      args, system, [](std::string_view line) { writeAll(STDOUT_FILENO, line); },
      [](std::string_view line) { writeAll(STDERR_FILENO, line); });
}
