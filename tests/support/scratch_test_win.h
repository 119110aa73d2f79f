// A test fixture around a scratch folder and the real file system, for
// tests of the Windows file operations on real files.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/fs_win.h"
#include "support/scratch_dir_win.h"

namespace launcher::testing {

// `path` with every backslash turned into a forward slash.
inline std::string forwardSlashes(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

class ScratchTest : public ::testing::Test {
 protected:
  // Writes a file below the scratch folder, making its folders first, and
  // checks that it reads back.
  void put(const std::string& rel, const std::string& content) {
    dir_.put(rel, content);
    ASSERT_EQ(ScratchDir::read(dir_ / rel), content) << rel;
  }
  std::string read(const std::string& rel) const { return ScratchDir::read(dir_ / rel); }

  ScratchDir dir_;
  FileSystem& fs_ = windowsFileSystem();
};

}  // namespace launcher::testing
