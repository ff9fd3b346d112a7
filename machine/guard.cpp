#include "machine/guard.hpp"

#include <algorithm>
#include <utility>

namespace machine {

void Guard::own(uint32_t begin, uint32_t end, std::string label) {
  if (end < begin) return;  // an empty range is kept: a block resized to 0 keeps its label
  owned_.push_back(Range{begin, end, std::move(label)});
}

void Guard::disown(const std::string& label) {
  std::erase_if(owned_, [&](const Range& r) { return r.label == label; });
}

bool Guard::owns(uint32_t address, uint32_t size) const {
  // Walk from the first byte through ranges that overlap or abut one another
  // until the last byte is covered.
  uint64_t cursor = address;
  const uint64_t end = static_cast<uint64_t>(address) + size;
  while (cursor < end) {
    uint64_t reach = cursor;
    for (const Range& r : owned_) {
      if (r.begin <= cursor && cursor < r.end) reach = std::max<uint64_t>(reach, r.end);
    }
    if (reach == cursor) return false;
    cursor = reach;
  }
  return true;
}

void Guard::check_write(uint32_t address, uint32_t size) {
  if (armed_ && !owns(address, size)) record(address, size, "write outside owned memory");
}

void Guard::check_read(uint32_t address, uint32_t size) {
  if (armed_ && !owns(address, size)) record(address, size, "read outside owned memory");
}

void Guard::record(uint32_t address, uint32_t size, std::string what) {
  records_.push_back(GuardRecord{address, size, std::move(what)});
}

}  // namespace machine
