// Where the standard library would throw or terminate, the launcher's own
// definitions end the process with status 3 and write nothing. Each case
// runs in a child process (a death test), which must end that way.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace launcher {
namespace {

// A size that no allocation can have, hidden from the optimiser.
std::size_t impossibleSize() {
  volatile std::size_t size = SIZE_MAX / 2;
  return size;
}

TEST(CxxRuntimeDeathTest, FailuresEndTheProcessWithStatus3AndNoOutput) {
  struct Case {
    const char* what;
    std::function<void()> fail;
  };
  const Case cases[] = {
      {"a string beyond max_size()",
       [] {
         std::string s;
         s.reserve(s.max_size() + impossibleSize());
       }},
      {"an index out of range",
       [] {
         std::vector<int> v(impossibleSize() % 3);
         (void)v.at(v.size());
       }},
      {"an empty function called", [] { std::function<void()>()(); }},
      {"an allocation that fails", [] { ::operator delete(::operator new(impossibleSize())); }},
      {"an array allocation that fails",
       [] { ::operator delete[](::operator new[](impossibleSize())); }},
      {"terminate", [] { std::terminate(); }},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(c.fail(), ::testing::ExitedWithCode(3), "^$") << c.what;
  }
}

TEST(CxxRuntime, NothrowAllocationThatFailsGivesNull) {
  EXPECT_EQ(::operator new(impossibleSize(), std::nothrow), nullptr);
  EXPECT_EQ(::operator new[](impossibleSize(), std::nothrow), nullptr);
}

TEST(CxxRuntime, AllocationsOfAnySizeAreDistinctAndUsable) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4096}}) {
    char* a = static_cast<char*>(::operator new(size));
    char* b = static_cast<char*>(::operator new[](size, std::nothrow));
    ASSERT_NE(a, nullptr) << size;
    ASSERT_NE(b, nullptr) << size;
    EXPECT_NE(a, b) << size;
    if (size > 0) {
      a[size - 1] = 'a';
      b[size - 1] = 'b';
      EXPECT_EQ(a[size - 1], 'a');
    }
    ::operator delete(a, size);
    ::operator delete[](b);
  }
}

}  // namespace
}  // namespace launcher
