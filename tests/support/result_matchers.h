// gMock matchers for Result<T> and Status, shared by all tests:
//   EXPECT_THAT(readConf(path), IsOk());
//   EXPECT_THAT(copyTree(src, dst, fs), ErrorIs("open C:\\x: denied"));
//   EXPECT_THAT(status, ErrorIs(HasSubstr("Access"), 5));
// A failure prints the error's text and code, or the success.
#pragma once

#include <gmock/gmock.h>

#include <cstdint>
#include <string>

#include "platform/error.h"

namespace launcher::testing {

// The error's text, or "<success>" when there is none; handy in table tests.
template <class R>
std::string errorText(const R& r) {
  return r.ok() ? std::string("<success>") : r.error().text;
}

MATCHER(IsOk, negation ? "is an error" : "is a success") {
  if (!arg.ok())
    *result_listener << "error \"" << arg.error().text << "\" code " << arg.error().code;
  return arg.ok();
}

// An error whose text matches text_matcher (a string or any string matcher).
MATCHER_P(ErrorIs, text_matcher,
          "is an error whose text " +
              ::testing::DescribeMatcher<std::string>(text_matcher, negation)) {
  if (arg.ok()) {
    *result_listener << "is a success";
    return false;
  }
  *result_listener << "error \"" << arg.error().text << "\"";
  return ::testing::Matches(text_matcher)(arg.error().text);
}

// An error whose text matches text_matcher and whose Windows error code is code.
MATCHER_P2(ErrorIs, text_matcher, code,
           "is an error with code " + std::to_string(code) + " whose text " +
               ::testing::DescribeMatcher<std::string>(text_matcher, negation)) {
  if (arg.ok()) {
    *result_listener << "is a success";
    return false;
  }
  *result_listener << "error \"" << arg.error().text << "\" code " << arg.error().code;
  return arg.error().code == static_cast<std::uint32_t>(code) &&
         ::testing::Matches(text_matcher)(arg.error().text);
}

}  // namespace launcher::testing
