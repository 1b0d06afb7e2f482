#include "net/handshake_jobs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace hostwick {
namespace {

// The order the jobs come out in, for jobs given as (name, steps before) in that order.
std::vector<std::string> Order(const std::vector<std::pair<std::string, int>>& given) {
  HandshakeJobs<std::string> jobs;
  for (const auto& [name, steps] : given) jobs.Add(name, steps);
  std::vector<std::string> taken;
  while (!jobs.empty()) taken.push_back(jobs.Take());
  return taken;
}

TEST(HandshakeJobsTest, TheHandshakeFurthestAlongGoesFirstAndEqualOnesInTheOrderGiven) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, int>> given;
    std::vector<std::string> taken;
  } cases[] = {
      {"all beginning", {{"a", 0}, {"b", 0}, {"c", 0}}, {"a", "b", "c"}},
      // A batch's first jobs begin every handshake; a server's answer to one comes meanwhile.
      {"an answer behind new handshakes", {{"a", 0}, {"b", 0}, {"c", 1}, {"d", 0}},
       {"c", "a", "b", "d"}},
      {"a finish before an answer", {{"a", 1}, {"b", 2}, {"c", 1}, {"d", 2}},
       {"b", "d", "a", "c"}},
      {"one", {{"a", 3}}, {"a"}},
  };
  for (const auto& one : cases) EXPECT_EQ(Order(one.given), one.taken) << one.what;
}

TEST(HandshakeJobsTest, JobsAddedBetweenTakesJoinInTheirPlace) {
  HandshakeJobs<std::unique_ptr<int>> jobs;  // moved, never copied, as a handshake's state is
  jobs.Add(std::make_unique<int>(1), 0);
  jobs.Add(std::make_unique<int>(2), 0);
  EXPECT_EQ(*jobs.Take(), 1);
  jobs.Add(std::make_unique<int>(3), 1);
  jobs.Add(std::make_unique<int>(4), 0);
  EXPECT_EQ(*jobs.Take(), 3);
  EXPECT_EQ(*jobs.Take(), 2);
  jobs.Clear();
  EXPECT_TRUE(jobs.empty());
}

}  // namespace
}  // namespace hostwick
