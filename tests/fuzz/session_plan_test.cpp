// The fuzzer's own machinery: any bytes decode to a session whose calls fit
// their slots, plans survive the round trips through bytes and call scripts,
// and a pointer the host aims where no host may point is refused on both
// backends alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "fuzz/lockstep.hpp"
#include "fuzz/script_convert.hpp"
#include "fuzz/session_plan.hpp"
#include "fuzz/session_player.hpp"
#include "host/backends/emulated_backend.hpp"
#include "host/backends/operations.hpp"

namespace {

std::vector<uint8_t> random_bytes(uint32_t seed, size_t n) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> b(n);
  for (uint8_t& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// The words each call of the plan pushes on the native build.
std::vector<std::vector<uint16_t>> played_words(const fuzz::SessionPlan& plan) {
  fuzz::SessionPlayer p(plan, host::BackendKind::native);
  std::vector<std::vector<uint16_t>> out;
  for (size_t i = 0; i < p.call_count(); ++i) {
    std::vector<std::string> findings;
    const fuzz::PlayedCall c = p.play(i, findings);
    if (!c.skipped) out.push_back(c.words);
  }
  return out;
}

TEST(SessionPlan, AnyBytesDecodeToCallsThatFitTheirSlots) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    const fuzz::SessionPlan plan = fuzz::decode_session(random_bytes(seed, seed * 7));
    EXPECT_LE(plan.calls.size(), fuzz::kMaxCalls + 3);
    for (const fuzz::PlannedCall& c : plan.calls) {
      ASSERT_LT(c.slot, 52u);
      EXPECT_EQ(fuzz::word_count(c), host::operation_at(c.slot).words) << host::operation_at(c.slot).name;
    }
  }
  EXPECT_EQ(fuzz::decode_session({}).calls.size(), 3u);  // nothing but the opening of the display
}

TEST(SessionPlan, ScriptsSurviveBytesAndBytesSurviveScripts) {
  // A script through bytes: the same plan.
  const fuzz::SessionPlan demo = fuzz::plan_from_script_file(VGW_EXAMPLES_DIR "/demo.calls");
  const fuzz::SessionPlan again = fuzz::decode_session(fuzz::encode_session(demo));
  EXPECT_EQ(played_words(again), played_words(demo));
  // Random sessions through scripts: the same calls with the same words.
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    const fuzz::SessionPlan plan = fuzz::decode_session(random_bytes(seed, 600));
    const std::string text = fuzz::script_from_plan(plan, "session");
    const fuzz::SessionPlan back = fuzz::plan_from_script(host::parse_call_script(text, "session.calls"), text);
    EXPECT_EQ(back.host_magic, plan.host_magic);
    EXPECT_EQ(back.free_paragraphs, plan.free_paragraphs);
    EXPECT_EQ(back.interrupt_every, plan.interrupt_every);
    EXPECT_EQ(played_words(back), played_words(plan)) << text;
  }
}

// A bit of the long header's block count plays the session with hardware
// interrupts on the real image; the calls stay what they were.
TEST(SessionPlan, AHeaderBitInjectsInterrupts) {
  fuzz::SessionPlan plan = fuzz::plan_from_script_file(VGW_FUZZ_SEEDS_DIR "/rect_window_inverted.calls");
  std::vector<uint8_t> bytes = fuzz::encode_session(plan);
  EXPECT_EQ(fuzz::decode_session(bytes).interrupt_every, 0u);
  plan.interrupt_every = fuzz::kInterruptEvery;
  const std::vector<uint8_t> with = fuzz::encode_session(plan);
  ASSERT_EQ(with.size(), bytes.size());
  size_t differ = 0;
  for (size_t i = 0; i < bytes.size(); ++i) differ += bytes[i] != with[i];
  EXPECT_EQ(differ, 1u);
  const fuzz::SessionPlan back = fuzz::decode_session(with);
  EXPECT_EQ(back.interrupt_every, fuzz::kInterruptEvery);
  EXPECT_EQ(played_words(back), played_words(plan));

  const fuzz::SessionOutcome outcome = fuzz::play_both(back);
  EXPECT_TRUE(outcome.findings.empty()) << fuzz::format_outcome(outcome);
  fuzz::SessionPlayer emulated(back, host::BackendKind::emulated);
  for (size_t i = 0; i < emulated.call_count(); ++i) {
    std::vector<std::string> findings;
    emulated.play(i, findings);
    EXPECT_TRUE(findings.empty());
  }
  const auto& backend = static_cast<const host::EmulatedBackend&>(emulated.session().backend());
  EXPECT_GT(backend.interrupts_seen(), 0u);
  EXPECT_EQ(backend.longest_if_clear_seen(), 0u);
}

TEST(SessionPlan, PointersWhereNoHostPointsAreRefusedOnBothBackends) {
  const std::string text =
      "data a zero 4\n"
      "get_extents 0x1102 0 @a\n"        // the image's block
      "get_extents 0x0100 0 @a\n"        // the first memory-control block
      "get_extents 0xA000 0 @a\n"        // the video window
      "get_extents 0x0101 0xFFE0 @a\n"   // the host's stack, where the call is pushed
      "text 0xFFFF 0x0010 0 0\n"         // past 1 MB
      "get_extents @a @a+2\n";
  const fuzz::SessionPlan plan = fuzz::plan_from_script(host::parse_call_script(text, "t.calls"), text);
  const fuzz::SessionOutcome outcome = fuzz::play_both(plan);
  EXPECT_TRUE(outcome.findings.empty()) << fuzz::format_outcome(outcome);
  EXPECT_EQ(outcome.calls_skipped, 5u);
  EXPECT_EQ(outcome.calls_made, 1u);
}

}  // namespace
