/*
 * Checks memory and video accesses against lists of ranges and keeps a record of each violation;
 * it never stops the access itself. A write must first lie in owned ranges that grant writing, and
 * only then is it compared with the denied ones. Video accesses are judged by separate read and
 * write fences with one opening between them. The checks do nothing unless the guard is armed.
 */
#include "machine/guard.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace machine {

namespace {

bool grants(Access have, Access want) {
  // All the wanted bits must be present: a range granting read (1) fails a request for read_write
  // (3).
  return (static_cast<uint8_t>(have) & static_cast<uint8_t>(want)) == static_cast<uint8_t>(want);
}

}  // namespace

void Guard::own(uint32_t begin, uint32_t end, std::string label, Access access) {
  if (end < begin) return;  // an empty range is kept: a block resized to 0 keeps its label
  owned_.push_back(Range{begin, end, std::move(label), access});
}

void Guard::disown(const std::string& label) {
  std::erase_if(owned_, [&](const Range& r) { return r.label == label; });
}

bool Guard::owns(uint32_t address, uint32_t size, Access access) const {
  // Most accesses lie wholly in one range: the one of the access before, first.
  const uint64_t end = static_cast<uint64_t>(address) + size;
  // The index is only a hint. Removing ranges can leave it past the end or on another range, so
  // bounds, access and extent are tested afresh.
  if (last_owner_ < owned_.size()) {
    const Range& r = owned_[last_owner_];
    if (grants(r.access, access) && r.begin <= address && end <= r.end) return true;
  }
  for (size_t i = 0; i < owned_.size(); ++i) {
    const Range& r = owned_[i];
    if (grants(r.access, access) && r.begin <= address && end <= r.end) {
      last_owner_ = i;
      return true;
    }
  }
  // Otherwise walk from the first byte through ranges that overlap or abut
  // one another until the last byte is covered.
  uint64_t cursor = address;
  // With ranges 0x100-0x200 and 0x200-0x300, 4 bytes at 0x1FE move the cursor to 0x200, then to
  // 0x300, past the end at 0x202. A pass that gains nothing has met a gap. A size of 0 counts as
  // owned.
  while (cursor < end) {
    uint64_t reach = cursor;
    for (const Range& r : owned_) {
      if (grants(r.access, access) && r.begin <= cursor && cursor < r.end)
        reach = std::max<uint64_t>(reach, r.end);
    }
    if (reach == cursor) return false;
    cursor = reach;
  }
  return true;
}

void Guard::deny_writes(uint32_t begin, uint32_t end, std::string label) {
  denied_.push_back(Range{begin, end, std::move(label), Access::write});
}

void Guard::allow_writes(const std::string& label) {
  std::erase_if(denied_, [&](const Range& r) { return r.label == label; });
}

void Guard::check_write(uint32_t address, uint32_t size) {
  if (!armed_) return;
  if (!owns(address, size, Access::write)) {
    record(address, size, "write outside owned memory");
    return;
  }
  for (const Range& r : denied_) {
    if (address < r.end && r.begin < address + size) {
      record(address, size, "write to " + r.label);
      return;
    }
  }
}

void Guard::check_read(uint32_t address, uint32_t size) {
  if (armed_ && !owns(address, size, Access::read)) record(address, size, "read outside owned memory");
}

// Does not look at the armed flag, so a caller that comes here directly is recorded at any time.
void Guard::record(uint32_t address, uint32_t size, std::string what) {
  records_.push_back(GuardRecord{address, size, std::move(what)});
}

void Guard::protect_video(uint32_t read_from, uint32_t write_from, uint32_t allow_begin, uint32_t allow_end) {
  video_read_from_ = read_from;
  video_write_from_ = write_from;
  // The lower fence lets video_protected dismiss most addresses with one comparison; check_video
  // then applies the fence for the direction.
  video_from_ = std::min(read_from, write_from);
  video_allow_begin_ = allow_begin;
  video_allow_end_ = allow_end;
}

void Guard::check_video(uint32_t plane_address, bool write) {
  if (!armed_ || plane_address < (write ? video_write_from_ : video_read_from_)) return;
  if (plane_address >= video_allow_begin_ && plane_address < video_allow_end_) return;
  char what[64];
  std::snprintf(what, sizeof what, "video %s at bank %u offset 0x%04X", write ? "write" : "read",
                static_cast<unsigned>(plane_address >> 16), static_cast<unsigned>(plane_address & 0xFFFF));
  record(plane_address, 1, what);
}

}  // namespace machine
