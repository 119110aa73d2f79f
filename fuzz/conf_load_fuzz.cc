// The configuration loader read two ways: from the bytes (parseConf) and
// from a file holding them (readConf, which reads through the file system).
// Both give the same record, or the same error text, which names the file
// as "in file %q: " before the reader's text. A report of value errors stays within
// the stated caps: at most kMaxValueErrorLines lines listed, then one line
// counting the rest; the listed lines but the last within
// kMaxValueErrorBytes, and no line longer than its node's text can make it.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/appconf.h"
#include "config/fill_record.h"
#include "config/quote.h"
#include "config/readconf.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/same_record.h"

namespace {

using launcher::fuzz::check;
using launcher::fuzz::endsWith;
using launcher::fuzz::sameRecord;
using launcher::fuzz::startsWith;

// Where the file for an input goes: $TMPDIR (else /tmp), a name of this
// process, and the input's first bytes ("/" and NUL replaced), so that names
// with quotes, backslashes, controls and invalid UTF-8 reach the quoting.
// Each file is removed once read.
std::string filePathFor(std::string_view bytes) {
  static const std::string prefix = [] {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/conf_load_fuzz." + std::to_string(getpid()) +
           ".";
  }();
  std::string path = prefix;
  for (const char c : bytes.substr(0, 24)) path += (c == '/' || c == '\0') ? '_' : c;
  return path + ".yaml";
}

bool writeFile(const std::string& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  return close(fd) == 0 && ok;
}

std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + what.size())) {
    ++n;
  }
  return n;
}

// A report of value errors: "yaml: unmarshal errors:" and the lines, each
// after "\n  ". The texts inside a line are bounded by the input: a scalar
// is cut to 10 bytes, a key is quoted (at most 4 bytes for each of its
// bytes), and a field name is a key's text.
void checkValueErrors(std::string_view text, std::size_t inputSize) {
  constexpr std::string_view kHead = "yaml: unmarshal errors:";
  if (!startsWith(text, kHead)) return;
  const std::size_t longestLine = 4 * inputSize + 200;
  const std::size_t bound = kHead.size() + launcher::kMaxValueErrorBytes + longestLine +
                            3 * (launcher::kMaxValueErrorLines + 1) + 64;
  check(text.size() <= bound, "value errors beyond their byte cap");
  // A line starts "line N: "; a text inside one holds no "\n  line " but
  // where a key's own text does, so this counts at least the lines.
  check(count(text, "\n  line ") <= launcher::kMaxValueErrorLines,
        "value errors beyond their line cap");
  if (endsWith(text, " more errors not listed)")) {
    check(text.find('\n', text.rfind("\n  (") + 1) == std::string_view::npos,
          "the count of unlisted errors is not the last line");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = filePathFor(bytes);
  check(writeFile(path, bytes), "cannot write the scratch file", path);
  auto fromFile = launcher::readConf(path);
  unlink(path.c_str());
  auto fromText = launcher::parseConf(path, bytes);

  check(fromFile.ok() == fromText.ok(), "file and text loads disagree on success");
  if (fromText.ok()) {
    check(sameRecord(*fromFile, *fromText), "file and text loads give other records");
    return 0;
  }
  const std::string& text = fromText.error().text;
  check(fromFile.error().text == text, "file and text loads give other errors", text);
  const std::string prefix = "in file " + launcher::quote(path) + ": ";
  check(startsWith(text, prefix), "the error does not name the file", text);
  const std::string_view reader = std::string_view(text).substr(prefix.size());
  check(startsWith(reader, "yaml: "), "the reader's error without \"yaml: \"", reader);
  checkValueErrors(reader, size);
  return 0;
}
