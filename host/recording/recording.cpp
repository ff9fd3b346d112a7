/*
 * Parses the bytes of a recording into entries and calls, checking each length before it is used.
 * After the header comes a run of records, each a tag, a 32-bit body length and a body, and a
 * Reader confined to that body takes out its fields. A call record opens a call and the next
 * return record completes it, so only the last call in the list can be unreturned. At the first
 * damage parsing ends, and what was read before it is returned with the offset and the reason.
 */
#include "host/recording/recording.hpp"

#include <cstring>

#include "dos/vgwrec/recording_format.h"
#include "host/backends/operations.hpp"

namespace host {

namespace {

// Reads little-endian fields inside [at, end); every read checks the room.
class Reader {
 public:
  // Needs at <= end <= bytes.size(): the room is computed as end_ - at_, which is unsigned and
  // would wrap otherwise.
  Reader(std::span<const uint8_t> bytes, size_t at, size_t end) : b_(bytes), at_(at), end_(end) {}
  bool u8(uint8_t& v) {
    if (end_ - at_ < 1) return false;
    v = b_[at_++];
    return true;
  }
  bool u16(uint16_t& v) {
    if (end_ - at_ < 2) return false;
    // Low byte first: 0x34 0x12 gives 0x1234.
    v = static_cast<uint16_t>(b_[at_] | (b_[at_ + 1] << 8));
    at_ += 2;
    return true;
  }
  bool u32(uint32_t& v) {
    uint16_t lo, hi;
    // Asks for all four bytes at once, so a field cut short does not use up its first half.
    if (end_ - at_ < 4 || !u16(lo) || !u16(hi)) return false;
    v = lo | (uint32_t{hi} << 16);
    return true;
  }
  bool bytes(size_t n, std::vector<uint8_t>& out) {
    // The length comes from the recording, so it is held against the room left before anything is
    // copied.
    if (end_ - at_ < n) return false;
    out.assign(b_.begin() + static_cast<std::ptrdiff_t>(at_),
               b_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
    at_ += n;
    return true;
  }
  bool done() const { return at_ == end_; }

 private:
  std::span<const uint8_t> b_;
  size_t at_, end_;
};

// Reads a count byte, then for each region its offset, segment, length and bytes. On failure out
// keeps the regions already read, and the caller ends the parse.
bool regions(Reader& r, std::vector<RecordedRegion>& out) {
  uint8_t n;
  if (!r.u8(n) || n > VGW_REC_MAX_REGIONS) return false;
  for (uint8_t i = 0; i < n; ++i) {
    RecordedRegion region;
    uint16_t length;
    if (!r.u16(region.offset) || !r.u16(region.segment) || !r.u16(length) ||
        !r.bytes(length, region.bytes))
      return false;
    out.push_back(std::move(region));
  }
  return true;
}

}  // namespace

Recording parse_recording(std::span<const uint8_t> bytes) {
  Recording rec;
  // Gives back rec as it stands, with the entries and calls gathered so far.
  auto stop = [&](size_t at, const std::string& why) {
    rec.damage_offset = at;
    rec.damage = why;
    return rec;
  };
  if (bytes.size() < VGW_REC_HEADER_BYTES ||
      std::memcmp(bytes.data(), VGW_REC_MAGIC, VGW_REC_MAGIC_BYTES) != 0)
    return stop(0, "not a VGWREC recording (no VGWREC header)");
  Reader head(bytes, VGW_REC_MAGIC_BYTES, VGW_REC_HEADER_BYTES);
  uint16_t header_bytes = 0;
  head.u16(rec.version);
  head.u16(header_bytes);
  head.u16(rec.recorder_segment);
  head.u16(rec.driver_segment);
  if (rec.version != VGW_REC_VERSION)
    return stop(8, "a recording of format version " + std::to_string(rec.version) +
                       "; this vgw1024 reads version " + std::to_string(VGW_REC_VERSION));
  // A header longer than the known fields is accepted and its rest skipped. The upper bound keeps
  // at within the data, so the subtractions in the loop cannot wrap.
  if (header_bytes < VGW_REC_HEADER_BYTES || header_bytes > bytes.size())
    return stop(10, "the header's length " + std::to_string(header_bytes) + " is impossible");

  size_t at = header_bytes;
  while (at < bytes.size()) {
    const size_t record = at;
    if (bytes.size() - at < VGW_REC_RECORD_HEAD_BYTES)
      return stop(record, "the recording ends inside a record's head");
    const uint8_t tag = bytes[at];
    Reader len(bytes, at + 1, at + VGW_REC_RECORD_HEAD_BYTES);
    uint32_t body = 0;
    len.u32(body);
    at += VGW_REC_RECORD_HEAD_BYTES;
    // Compared with the bytes left, not as at + body, so a huge length cannot overflow the sum.
    if (body > bytes.size() - at) return stop(record, "the recording ends inside a record");
    Reader r(bytes, at, at + body);
    // at now points to the next record, which is why the messages below use record.
    at += body;
    if (tag == VGW_REC_TAG_ENTRY) {
      RecordedEntry e;
      if (body != VGW_REC_ENTRY_BODY_BYTES || !r.u16(e.info_segment) || !r.u16(e.info_offset) ||
          !r.u16(e.host_magic) || !r.u16(e.result) || !r.u16(e.driver_code) ||
          !r.u16(e.table_offset) || !r.u16(e.table_segment) || !r.u16(e.colour_count))
        return stop(record, "a damaged driver_entry record");
      if (!rec.calls.empty() && !rec.calls.back().returned)
        return stop(record, "a driver_entry record inside a call");
      rec.entries.push_back(e);
    } else if (tag == VGW_REC_TAG_CALL) {
      if (rec.entries.empty()) return stop(record, "a call before driver_entry");
      if (!rec.calls.empty() && !rec.calls.back().returned)
        return stop(record, "a call inside a call");
      RecordedCall c;
      c.offset = record;
      uint8_t n;
      // The slot's range is tested before operation_at() is asked for its word count.
      if (!r.u8(c.slot) || !r.u8(n) || c.slot >= VGW_REC_SLOT_COUNT ||
          n != operation_at(c.slot).words)
        return stop(record, "a damaged call record (no such slot, or the wrong number of words)");
      c.words.resize(n);
      for (uint16_t& w : c.words)
        if (!r.u16(w)) return stop(record, "a damaged call record");
      // done() demands that the fields fill the body exactly; bytes left over count as damage.
      if (!regions(r, c.read) || !r.done()) return stop(record, "a damaged call record (its data)");
      rec.calls.push_back(std::move(c));
    } else if (tag == VGW_REC_TAG_RETURN) {
      if (rec.calls.empty() || rec.calls.back().returned)
        return stop(record, "a return without its call");
      RecordedCall& c = rec.calls.back();
      uint8_t slot;
      // Fields are stored straight into the open call, so a damaged return may leave some of them
      // set. returned stays false then, and is what tells whether they count.
      if (!r.u8(slot) || slot != c.slot || !r.u16(c.ax) || !r.u16(c.dx) ||
          !regions(r, c.returned_regions) || !r.done())
        return stop(record, "a damaged return record");
      c.returned = true;
    } else {
      return stop(record, "an unknown record");
    }
  }
  if (rec.entries.empty()) return stop(at, "the recording holds no driver_entry");
  // The unfinished call stays in rec.calls with returned false.
  if (!rec.calls.empty() && !rec.calls.back().returned)
    return stop(at, "the recording ends before the call recorded at byte offset " +
                        std::to_string(rec.calls.back().offset) + " returned");
  return rec;
}

}  // namespace host
