// The recording on its way to the log file: bytes gather in a buffer of the
// recorder's own and go to DOS (function 40h) when it is full and whenever
// the recorder asks, so that a host that crashes loses at most one buffer.
#pragma once

#include <stdint.h>

namespace vgwrec {

class LogWriter {
 public:
  static constexpr uint16_t kBufferBytes = 4096;

  // Creates (or empties) the file; false when DOS refuses, with its error code.
  bool create(const char* path, uint16_t& dos_error);
  bool open() const { return open_; }

  // Little-endian numbers; the common case, room in the buffer, inline.
  void put8(uint8_t v) {
    if (used_ < kBufferBytes)
      buffer_[used_++] = v;
    else
      put_slow(&v, 1);
  }
  void put16(uint16_t v) {
    if (used_ <= kBufferBytes - 2) {
      __builtin_memcpy(buffer_ + used_, &v, 2);
      used_ = static_cast<uint16_t>(used_ + 2);
    } else {
      put_slow(&v, 2);
    }
  }
  void put32(uint32_t v) {
    if (used_ <= kBufferBytes - 4) {
      __builtin_memcpy(buffer_ + used_, &v, 4);
      used_ = static_cast<uint16_t>(used_ + 4);
    } else {
      put_slow(&v, 4);
    }
  }
  // `count` bytes of far memory, the offset wrapping within the segment.
  void put_far(uint16_t segment, uint16_t offset, uint16_t count);
  // Hands what the buffer holds to DOS. A write DOS refuses or cuts short
  // ends the recording: the file keeps what it has, the host goes on.
  void flush();
  // flush, then asks DOS to commit the file (68h), so that what it holds
  // survives a PC that has to be restarted.
  void commit();

 private:
  // Bytes that do not fit: the buffer goes to DOS first.
  void put_slow(const void* bytes, uint16_t n);

  uint8_t buffer_[kBufferBytes] = {};
  uint16_t used_ = 0;
  uint16_t handle_ = 0;
  bool open_ = false;
};

}  // namespace vgwrec
