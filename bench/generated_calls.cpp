#include "bench/generated_calls.hpp"

#include <random>
#include <vector>

namespace bench {

namespace {

// How each slot's words are drawn, in push order: c a world coordinate, s a
// screen coordinate, n a small count or size, b a byte flag, w any word, and
// for far pointers (two words) P a small output block, T text or D data
// (random bytes), R the read-back descriptor.
constexpr const char* kSlotArgs[52] = {
    "PnP", "", "PnP", "", "", "", "PP", "", "b", "", "n", "cccc", "ss", "bss", "bn", "", "",
    "ccccccnn", "www", "cccc", "cc", "ccnnb", "ccnnb", "cccc", "cc", "n", "ncc", "nD", "cccc", "cc",
    "cc", "cc", "Dnnccnnb", "nTcc", "nTcc", "nTccn", "nTccn", "Tcc", "Tcc", "Tccn", "Tccn", "ccccnb",
    "ccnb", "cccc", "cccc", "cccc", "", "", "", "ssss", "", "snR",
};

// The drawing and attribute slots, drawn more often than the others.
constexpr unsigned kBusySlots[] = {8,  10, 11, 12, 13, 14, 17, 19, 21, 23, 25, 27, 28, 29,
                                   32, 33, 37, 39, 41, 43, 44, 45, 46, 48, 49, 50, 51};

}  // namespace

void play_generated(host::Session& s, uint32_t seed, int steps,
                    const std::function<void(unsigned slot, const host::CallResult&)>& each) {
  std::mt19937 rng(seed);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  auto word = [&]() { return static_cast<uint16_t>(rng()); };
  const hw::FarPtr out = s.place_zero(64, "out");
  std::vector<uint8_t> data(8192);
  for (uint8_t& b : data) b = pick(5) == 0 ? 0 : static_cast<uint8_t>(rng());
  const hw::FarPtr random = s.place(data, "data");
  each(0, s.call("open_display", {out.segment, out.offset, static_cast<uint16_t>(pick(5)),
                                  out.segment, static_cast<uint16_t>(out.offset + 2)}));
  for (int step = 0; step < steps; ++step) {
    const unsigned slot =
        pick(3) == 0 ? pick(52) : kBusySlots[pick(sizeof kBusySlots / sizeof kBusySlots[0])];
    std::vector<uint16_t> words;
    for (const char* k = kSlotArgs[slot]; *k; ++k) {
      switch (*k) {
        case 'c': words.push_back(pick(10) == 0 ? word() : static_cast<uint16_t>(pick(1400) - 200)); break;
        case 's': words.push_back(pick(10) == 0 ? word() : static_cast<uint16_t>(pick(1100))); break;
        case 'n': words.push_back(pick(10) == 0 ? word() : static_cast<uint16_t>(pick(40))); break;
        case 'b': words.push_back(pick(8) == 0 ? word() : static_cast<uint16_t>(pick(4))); break;
        case 'w': words.push_back(word()); break;
        case 'P':
          words.push_back(out.segment);
          words.push_back(static_cast<uint16_t>(out.offset + 2 * pick(8)));
          break;
        case 'R':
          words.push_back(out.segment);
          words.push_back(static_cast<uint16_t>(out.offset + 32));
          break;
        default:  // T, D
          words.push_back(random.segment);
          words.push_back(static_cast<uint16_t>(random.offset + pick(4096)));
          break;
      }
    }
    each(slot, s.call(slot, words));
  }
}

}  // namespace bench
