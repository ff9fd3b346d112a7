/*
 * Gathers bytes in a fixed buffer and writes them to one DOS file in blocks. Nothing reaches a
 * file until create succeeds. A failed write closes the file, after which puts are still accepted
 * but their bytes are dropped.
 */
#include "dos/vgwrec/log_writer.hpp"

#include "dos/dos_api.hpp"
#include "dos/vgwrec/far_copy.hpp"

namespace vgwrec {

bool LogWriter::create(const char* path, uint16_t& dos_error) {
  const dos::Reply r = dos::create_file(path);
  if (r.failed) {
    dos_error = r.ax;
    return false;
  }
  handle_ = r.ax;
  open_ = true;
  used_ = 0;
  return true;
}

void LogWriter::put_slow(const void* bytes, uint16_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(bytes);
  for (uint16_t i = 0; i < n; ++i) {
    // On a closed file flush returns without touching used_; the reset below then keeps the index
    // within the buffer.
    if (used_ == kBufferBytes) flush();
    // A recording that has ended keeps nothing.
    if (!open_) used_ = 0;
    buffer_[used_++] = b[i];
  }
}

void LogWriter::put_far(uint16_t segment, uint16_t offset, uint16_t count) {
  // In pieces that fit the buffer and end at the segment's end, where the
  // offset wraps.
  while (count > 0 && open_) {
    if (used_ == kBufferBytes) flush();
    if (!open_) return;
    uint32_t n = count;
    const uint32_t room = static_cast<uint32_t>(kBufferBytes - used_);
    if (n > room) n = room;
    // Offset 0xFFF0 with count 0x30 gives 0x10 bytes, then 0x20 from offset 0.
    if (n > 0x10000u - offset) n = 0x10000u - offset;
    copy_far(buffer_ + used_, segment, offset, static_cast<uint16_t>(n));
    used_ = static_cast<uint16_t>(used_ + n);
    offset = static_cast<uint16_t>(offset + n);
    count = static_cast<uint16_t>(count - n);
  }
}

void LogWriter::flush() {
  if (!open_ || used_ == 0) return;
  const dos::Reply r = dos::write_file(handle_, buffer_, used_);
  // DOS reports a full disk as success with a short count.
  if (r.failed || r.ax != used_) {
    dos::close_file(handle_);
    open_ = false;
  }
  used_ = 0;
}

void LogWriter::commit() {
  flush();
  // The flush may just have closed the handle.
  if (open_) dos::int21(0x6800, handle_, 0, 0);
}

}  // namespace vgwrec
