#include <gtest/gtest.h>

#include <set>

#include "platform/os/Random.h"

TEST(Random, SeededSequencesRepeatAndStayInRange) {
  os::RandSeed = 12345;
  std::vector<int> first;
  for (int i = 0; i < 200; ++i) first.push_back(os::Random(100));
  os::RandSeed = 12345;
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) {
    const int r = os::Random(100);
    EXPECT_EQ(r, first[static_cast<size_t>(i)]);
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 100);
    seen.insert(r);
  }
  EXPECT_GT(seen.size(), 50u);  // not stuck on a few values
  // The original's generator: seed * 134775813 + 1, the top of the product as the number.
  os::RandSeed = 0;
  EXPECT_EQ(os::Random(100), 0);
  EXPECT_EQ(os::RandSeed, 1);
  EXPECT_EQ(os::Random(100), 3);
  EXPECT_EQ(os::RandSeed, 134775814);
  EXPECT_EQ(os::Random(0), 0);
}

TEST(Random, RandomizeReseeds) {
  os::RandSeed = 0;
  os::Randomize();
  const int32_t a = os::RandSeed;
  os::Randomize();
  EXPECT_NE(a, 0);
  EXPECT_NE(os::RandSeed, a);
}
