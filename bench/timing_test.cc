#include "timing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// n copies of seconds.
std::vector<double> runs_of(int n, double seconds) {
  return std::vector<double>(static_cast<std::size_t>(n), seconds);
}

std::vector<double> joined(std::vector<double> a,
                           const std::vector<double>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Times, TwoValuedWhenTwoClustersOfTwoOrMoreRunsLieFarApart) {
  struct Case {
    const char* what;
    std::vector<double> seconds;
    int slow_runs;
  };
  const Case cases[] = {
      {"a file written fast in 7 runs and throttled in 9",
       joined(runs_of(7, 0.23), runs_of(9, 0.55)), 9},
      {"two slow runs are a cluster", joined(runs_of(5, 0.2), runs_of(2, 0.4)),
       2},
      {"two fast runs are a cluster", joined(runs_of(2, 0.2), runs_of(5, 0.4)),
       5},
      {"the runs of a shared machine, spread by a tenth",
       {0.200, 0.205, 0.210, 0.212, 0.215, 0.218, 0.220},
       0},
      {"one slow run is an outlier", joined(runs_of(6, 0.2), {0.6}), 0},
      {"one fast run is an outlier", joined({0.1}, runs_of(6, 0.2)), 0},
      {"a gap of a fifth of the fastest is noise",
       joined(runs_of(4, 0.2), runs_of(4, 0.24)), 0},
      {"a gap of three tenths of the fastest is not",
       joined(runs_of(2, 0.3), runs_of(4, 0.39)), 4},
      {"order does not matter", {0.55, 0.23, 0.55, 0.23, 0.24, 0.56}, 3},
      {"too few runs to split", {0.2, 0.4, 0.4}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(summarize(c.seconds).slow_runs, c.slow_runs) << c.what;
}

TEST(Times, GivesTheMedianTheMeanAndTheSlowest) {
  const Times t = summarize({0.3, 0.1, 0.5, 0.2, 0.4});
  EXPECT_DOUBLE_EQ(t.median, 0.3);
  EXPECT_DOUBLE_EQ(t.mean, 0.3);
  EXPECT_DOUBLE_EQ(t.slowest, 0.5);
  EXPECT_EQ(t.runs, 5);
}

}  // namespace
