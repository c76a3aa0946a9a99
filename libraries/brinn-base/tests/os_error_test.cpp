/*
 * Checks os_error_text against fixed texts, including an error number with no description.
 */
#include <brinn/os_error.h>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(OsErrorText, TheSystemDescriptionThenTheNumber) {
  struct Case {
    int error;
    const char* text;
  };
  for (const Case& c : {
           // The texts and numbers are those of the Linux C library; 9999 has no description.
           Case{EPIPE, "Broken pipe (os error 32)"},
           Case{ENOENT, "No such file or directory (os error 2)"},
           Case{EEXIST, "File exists (os error 17)"},
           Case{ENOSPC, "No space left on device (os error 28)"},
           Case{9999, "Unknown error 9999 (os error 9999)"},
       }) {
    EXPECT_EQ(brinn::os_error_text(c.error), c.text);
  }
}

}  // namespace
