// The handles a child inherits and the attribute list that names them.
#include "platform/inherit_list_win.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/result_matchers.h"

namespace launcher {
namespace {

using ::testing::ElementsAre;
using testing::ErrorIs;
using testing::IsOk;
using ::testing::StartsWith;

bool inheritable(HANDLE h) {
  DWORD flags = 0;
  return GetHandleInformation(h, &flags) && (flags & HANDLE_FLAG_INHERIT) != 0;
}

TEST(InheritList, CopiesAreInheritableAndOwnedByTheList) {
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  ASSERT_FALSE(inheritable(writeEnd));
  InheritList list;
  const Result<HANDLE> copy = list.addCopy(writeEnd, "pipe");
  ASSERT_THAT(copy, IsOk());
  EXPECT_NE(*copy, writeEnd);
  EXPECT_TRUE(inheritable(*copy));
  // The copy has the source's access: it writes into the same pipe.
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(*copy, "x", 1, &n, nullptr));
  char c = 0;
  EXPECT_TRUE(ReadFile(readEnd, &c, 1, &n, nullptr));
  EXPECT_EQ(c, 'x');
  EXPECT_THAT(list.handles(), ElementsAre(*copy));
  CloseHandle(writeEnd);

  // Once the list is closed, no writer is left and the pipe is broken.
  list.close();
  EXPECT_TRUE(list.handles().empty());
  EXPECT_FALSE(ReadFile(readEnd, &c, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
  CloseHandle(readEnd);
}

TEST(InheritList, NoStreamIsNotCopied) {
  InheritList list;
  for (HANDLE none : {HANDLE{nullptr}, INVALID_HANDLE_VALUE}) {
    const Result<HANDLE> copy = list.addCopy(none, "nothing");
    ASSERT_THAT(copy, IsOk());
    EXPECT_EQ(*copy, nullptr);
  }
  EXPECT_EQ(list.add(OwnedHandle()), nullptr);
  EXPECT_TRUE(list.handles().empty());
}

TEST(InheritList, NullInputReadsAsEmpty) {
  InheritList list;
  const Result<HANDLE> input = list.addNullInput();
  ASSERT_THAT(input, IsOk());
  EXPECT_TRUE(inheritable(*input));
  char c = 0;
  DWORD n = 1;
  EXPECT_TRUE(ReadFile(*input, &c, 1, &n, nullptr));
  EXPECT_EQ(n, 0u);
}

TEST(InheritList, AttributesNameEveryHandleAddedSoFar) {
  InheritList list;
  ASSERT_THAT(list.addNullInput(), IsOk());
  const Result<LPPROC_THREAD_ATTRIBUTE_LIST> first = list.attributes();
  ASSERT_THAT(first, IsOk());
  EXPECT_NE(*first, nullptr);
  // Asked again without a change, the same list; after an addition, one
  // made afresh for both handles.
  EXPECT_EQ(*list.attributes(), *first);
  ASSERT_THAT(list.addNullInput(), IsOk());
  EXPECT_EQ(list.handles().size(), 2u);
  EXPECT_THAT(list.attributes(), IsOk());
}

TEST(InheritList, AValueThatIsNoHandleIsNoStream) {
  InheritList list;
  const HANDLE bogus = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x7ff0));
  const Result<HANDLE> copy = list.addCopy(bogus, "standard output");
  ASSERT_THAT(copy, IsOk());
  EXPECT_EQ(*copy, nullptr);
  EXPECT_TRUE(list.handles().empty());
}

TEST(InheritList, OtherFailedCopiesNameTheSource) {
  static constexpr StdHandleCalls denied{[](DWORD which) { return GetStdHandle(which); },
                                         [](HANDLE, HANDLE*) {
                                           SetLastError(ERROR_ACCESS_DENIED);
                                           return false;
                                         }};
  InheritList list;
  EXPECT_THAT(list.addCopy(GetCurrentThread(), "standard error", denied),
              ErrorIs(StartsWith("DuplicateHandle standard error: "), kErrorAccessDenied));
  EXPECT_TRUE(list.handles().empty());
}

}  // namespace
}  // namespace launcher
