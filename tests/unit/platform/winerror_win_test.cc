#include "platform/winerror_win.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/error_codes.h"

namespace launcher {
namespace {

TEST(SystemMessage, TextsOfTheCodesTheLauncherMeetsEndWithoutALineBreak) {
  for (std::uint32_t code : {kErrorFileNotFound, kErrorPathNotFound, kErrorAccessDenied,
                             kErrorSharingViolation, kErrorBadNetPath, kErrorInvalidName,
                             kErrorDirNotEmpty, kErrorAlreadyExists, kErrorDirectory}) {
    const std::string text = systemMessage(code);
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << code << ": " << text;
    EXPECT_NE(text.rfind("winapi error #", 0), 0u) << code << ": " << text;
  }
}

TEST(SystemMessage, CodeWithoutASystemText) {
  // Codes with the customer bit set are never the system's own.
  EXPECT_EQ(systemMessage(0x20001234u), "winapi error #536875572");
}

TEST(FsError, OperationPathAndMessageCarryingTheCode) {
  const Error e = fsError("open", "C:\\App/update\\x", kErrorSharingViolation);
  EXPECT_EQ(e.text, "open C:\\App/update\\x: " + systemMessage(kErrorSharingViolation));
  EXPECT_EQ(e.code, kErrorSharingViolation);
  ASSERT_NE(e.wrapped, nullptr);
  EXPECT_EQ(e.wrapped->text, systemMessage(kErrorSharingViolation));
  EXPECT_EQ(e.wrapped->code, kErrorSharingViolation);
  const Error plain = winError(kErrorAccessDenied);
  EXPECT_EQ(plain.text, systemMessage(kErrorAccessDenied));
  EXPECT_EQ(plain.code, kErrorAccessDenied);
}

}  // namespace
}  // namespace launcher
