#include "launcher/failure_text.h"

#include <gtest/gtest.h>

namespace launcher {
namespace {

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

LaunchFailure readWith(std::string message, std::string url, std::string detail) {
  LauncherSection settings;
  settings.FailureMessage = std::move(message);
  settings.SupportUrl = std::move(url);
  return LaunchFailure{settings, std::move(detail)};
}

TEST(FailureDialogText, SentenceDetailAndSupportAddress) {
  const std::string ellipsis = "\xE2\x80\xA6";
  struct Case {
    const char* name;
    LaunchFailure failure;
    std::string text;
  } cases[] = {
      {"configuration not read: the default names the product",
       LaunchFailure{std::nullopt, "in file \"C:\\\\App\\\\a.yaml\": yaml: line 3: bad"},
       "Acme Draw could not be started.\n\nin file \"C:\\\\App\\\\a.yaml\": yaml: line 3: bad"},
      {"read, without vendor texts", readWith("", "", "program javaw not found"),
       "Acme Draw could not be started.\n\nprogram javaw not found"},
      {"vendor message", readWith("Please call the help desk.", "", "update roll error x"),
       "Please call the help desk.\n\nupdate roll error x"},
      {"vendor message and support address",
       readWith("Bitte melden Sie sich \xC3\xBC"
                "ber:",
                "https://help.example.com/acme", "program javaw not found"),
       "Bitte melden Sie sich \xC3\xBC"
       "ber:\n\nprogram javaw not found\n\n"
       "https://help.example.com/acme"},
      {"support address alone", readWith("", "mailto:help@example.com", "d"),
       "Acme Draw could not be started.\n\nd\n\nmailto:help@example.com"},
      {"20 lines stay whole", LaunchFailure{std::nullopt, repeated("line\n", 19) + "last"},
       "Acme Draw could not be started.\n\n" + repeated("line\n", 19) + "last"},
      {"21 lines: the 20th ends in an ellipsis",
       LaunchFailure{std::nullopt, repeated("line\n", 20) + "last"},
       "Acme Draw could not be started.\n\n" + repeated("line\n", 19) + "line" + ellipsis},
      {"closing line breaks are dropped and make no line",
       LaunchFailure{std::nullopt, repeated("line\n", 20) + "\r\n"},
       "Acme Draw could not be started.\n\n" + repeated("line\n", 19) + "line"},
      {"2000 characters stay whole", LaunchFailure{std::nullopt, repeated("\xC3\xA9", 2000)},
       "Acme Draw could not be started.\n\n" + repeated("\xC3\xA9", 2000)},
      {"2001 characters: 1999 and an ellipsis, no character cut",
       LaunchFailure{std::nullopt, repeated("\xC3\xA9", 2001)},
       "Acme Draw could not be started.\n\n" + repeated("\xC3\xA9", 1999) + ellipsis},
      {"characters beyond U+FFFF count once",
       LaunchFailure{std::nullopt, repeated("\xF0\x9F\x98\x80", 2001)},
       "Acme Draw could not be started.\n\n" + repeated("\xF0\x9F\x98\x80", 1999) + ellipsis},
      {"the character limit within the first lines",
       LaunchFailure{std::nullopt, repeated("x", 1500) + "\n" + repeated("y", 1000)},
       "Acme Draw could not be started.\n\n" + repeated("x", 1500) + "\n" + repeated("y", 498) +
           ellipsis},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureDialogText(c.failure, "Acme Draw"), c.text) << c.name;
  }
}

}  // namespace
}  // namespace launcher
