#include "platform/handle_win.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace launcher {
namespace {

// Handles that are plain numbers; 0 and -1 stand for none, as null and
// INVALID_HANDLE_VALUE do for kernel handles. Every close is recorded.
struct CountingTraits {
  using Handle = int;
  static inline std::vector<int> closed;
  static Handle none() { return 0; }
  static bool isNone(Handle h) { return h == 0 || h == -1; }
  static void close(Handle h) { closed.push_back(h); }
};
using Counted = ScopedHandle<CountingTraits>;

class ScopedHandleTest : public ::testing::Test {
 protected:
  void SetUp() override { CountingTraits::closed.clear(); }
  static const std::vector<int>& closed() { return CountingTraits::closed; }
};

TEST_F(ScopedHandleTest, ClosesWhatItOwnsOnceWhenItGoesAway) {
  {
    Counted h(7);
    EXPECT_TRUE(h);
    EXPECT_EQ(h.get(), 7);
    EXPECT_TRUE(closed().empty());
  }
  EXPECT_EQ(closed(), std::vector<int>{7});
}

TEST_F(ScopedHandleTest, ValuesThatMeanNoHandleOwnNothing) {
  for (int none : {0, -1}) {
    Counted h(none);
    EXPECT_FALSE(h) << none;
    EXPECT_EQ(h.get(), 0) << none;
  }
  { Counted empty; }
  EXPECT_TRUE(closed().empty());
}

TEST_F(ScopedHandleTest, MovesHandOwnershipOver) {
  {
    Counted a(1);
    Counted b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), 1);
    Counted c(2);
    c = std::move(b);  // closes 2, takes 1
    EXPECT_EQ(closed(), std::vector<int>{2});
    EXPECT_FALSE(b);
    EXPECT_EQ(c.get(), 1);
    Counted& self = c;
    c = std::move(self);
    EXPECT_EQ(c.get(), 1);
    EXPECT_EQ(closed(), std::vector<int>{2});
  }
  EXPECT_EQ(closed(), (std::vector<int>{2, 1}));
}

TEST_F(ScopedHandleTest, ResetClosesAndReleaseGivesUp) {
  Counted a(3);
  a.reset();
  EXPECT_FALSE(a);
  a.reset();
  EXPECT_EQ(closed(), std::vector<int>{3});
  Counted b(4);
  EXPECT_EQ(b.release(), 4);
  EXPECT_FALSE(b);
  { Counted gone(std::move(b)); }
  EXPECT_EQ(closed(), std::vector<int>{3});
}

TEST(OwnedHandle, ClosesAKernelHandle) {
  HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(raw, nullptr);
  DWORD flags = 0;
  {
    const OwnedHandle h(raw);
    EXPECT_EQ(h.get(), raw);
    EXPECT_TRUE(GetHandleInformation(raw, &flags));
  }
  EXPECT_FALSE(GetHandleInformation(raw, &flags));
}

TEST(OwnedHandle, InvalidHandleValueMeansNone) {
  const OwnedHandle h(INVALID_HANDLE_VALUE);
  EXPECT_FALSE(h);
  EXPECT_EQ(h.get(), nullptr);
  const FindHandle f(INVALID_HANDLE_VALUE);
  EXPECT_FALSE(f);
}

}  // namespace
}  // namespace launcher
