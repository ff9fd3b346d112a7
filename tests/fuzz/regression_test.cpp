// The call scripts of the fuzzer's findings (tests/fuzz/*.calls) and its seed
// scripts (fuzz/seeds/*.calls), each played as a host session on the native
// build and the real image in lockstep, under the fuzzer's oracle: every call
// within what it may touch, and both backends alike after every call.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/lockstep.hpp"
#include "fuzz/script_convert.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> scripts() {
  std::vector<std::string> out;
  for (const char* dir : {VGW_FUZZ_REGRESSION_DIR, VGW_FUZZ_SEEDS_DIR}) {
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".calls") out.push_back(e.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

class FuzzScriptTest : public ::testing::TestWithParam<std::string> {};

TEST_P(FuzzScriptTest, HoldsOnBothBackends) {
  const fuzz::SessionOutcome outcome = fuzz::play_both(fuzz::plan_from_script_file(GetParam()));
  EXPECT_TRUE(outcome.findings.empty()) << fuzz::format_outcome(outcome);
  EXPECT_GT(outcome.calls_made, 0u);
}

INSTANTIATE_TEST_SUITE_P(Scripts, FuzzScriptTest, ::testing::ValuesIn(scripts()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = fs::path(info.param).parent_path().filename().string() + "_" +
                                              fs::path(info.param).stem().string();
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
