/*
 * Tests UniqueFd: closing on destruction and on reset, one owner after a move, and self-move
 * assignment keeping the descriptor open.
 */
#include <brinn/fd.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

// F_GETFD fails with EBADF only on a descriptor that is not open; any other outcome counts as
// open.
bool is_open(int fd) {
  return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

int open_null() {
  return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

TEST(UniqueFd, ClosesWhenItGoesAndWhenReset) {
  int fd = open_null();
  ASSERT_GE(fd, 0);
  { brinn::UniqueFd owner(fd); }
  EXPECT_FALSE(is_open(fd));

  int first = open_null();
  int second = open_null();
  brinn::UniqueFd owner(first);
  // reset closes first and takes second, and the argument-less reset then leaves -1 and a false
  // owner.
  owner.reset(second);
  EXPECT_FALSE(is_open(first));
  EXPECT_TRUE(is_open(second));
  EXPECT_EQ(owner.get(), second);
  owner.reset();
  EXPECT_FALSE(is_open(second));
  EXPECT_FALSE(owner);
  EXPECT_EQ(owner.get(), -1);
}

TEST(UniqueFd, MovesHandOverOneOwnership) {
  int fd = open_null();
  brinn::UniqueFd a(fd);
  brinn::UniqueFd b(std::move(a));
  // A moved-from owner holds -1, so its destructor closes nothing.
  EXPECT_FALSE(a);
  EXPECT_EQ(b.get(), fd);

  // Moving onto an owner closes what it held; moving onto itself keeps the descriptor.
  int other = open_null();
  brinn::UniqueFd c(other);
  c = std::move(b);
  EXPECT_FALSE(is_open(other));
  EXPECT_FALSE(b);
  EXPECT_EQ(c.get(), fd);
  // Self-move goes through a reference; the this != &other check keeps reset from closing the
  // descriptor it would take back.
  brinn::UniqueFd& same = c;
  c = std::move(same);
  EXPECT_EQ(c.get(), fd);
  EXPECT_TRUE(is_open(fd));
  { brinn::UniqueFd last(std::move(c)); }
  EXPECT_FALSE(is_open(fd));
}

}  // namespace
