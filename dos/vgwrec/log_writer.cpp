#include "dos/vgwrec/log_writer.hpp"

#include "dos/dos_api.hpp"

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

void LogWriter::put8(uint8_t v) {
  if (!open_) return;
  if (used_ == kBufferBytes) flush();
  buffer_[used_++] = v;
}

void LogWriter::put16(uint16_t v) {
  put8(static_cast<uint8_t>(v));
  put8(static_cast<uint8_t>(v >> 8));
}

void LogWriter::put32(uint32_t v) {
  put16(static_cast<uint16_t>(v));
  put16(static_cast<uint16_t>(v >> 16));
}

void LogWriter::put_far(uint16_t segment, uint16_t offset, uint16_t count) {
  for (uint16_t i = 0; i < count && open_; ++i)
    put8(dos::peek8(segment, static_cast<uint16_t>(offset + i)));
}

void LogWriter::flush() {
  if (!open_ || used_ == 0) return;
  const dos::Reply r = dos::write_file(handle_, buffer_, used_);
  if (r.failed || r.ax != used_) {
    dos::close_file(handle_);
    open_ = false;
  }
  used_ = 0;
}

void LogWriter::commit() {
  flush();
  if (open_) dos::int21(0x6800, handle_, 0, 0);
}

}  // namespace vgwrec
