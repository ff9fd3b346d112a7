// Buffered reading and writing of DOS files, with the number formats the
// output of a call script uses.
#pragma once

#include <stdint.h>

namespace dos {

// Somewhere to write text, with the number formats of the output.
class TextSink {
 public:
  virtual void put(char c) = 0;
  void put(const char* text);
  void put_decimal(uint32_t value);
  void put_hex2(uint8_t value);                     // two lowercase digits
  void put_hex4(uint16_t value);                    // four uppercase digits
  void put_far(uint16_t segment, uint16_t offset);  // SSSS:OOOO
  void put_name(const char* name, uint8_t length);

 protected:
  ~TextSink() = default;
};

// One line of text in memory; what does not fit is dropped.
class LineBuf final : public TextSink {
 public:
  using TextSink::put;
  void put(char c) override;
  const char* text() const { return buf_; }

 private:
  uint16_t used_ = 0;
  char buf_[200] = {};
};

// Writes through a buffer to a DOS handle; remembers the first failure.
class OutFile final : public TextSink {
 public:
  using TextSink::put;
  bool create(const char* path);
  bool is_open() const { return open_; }
  void put(char c) override;
  void flush();
  // Flushes, closes and reopens the file at its end, so that what was written
  // is on disk should the machine hang (a DOS that buffers writes keeps them
  // until the file is closed; DOSBox does so even through function 68h).
  void commit();
  bool close();  // flushes; false if any write failed
  bool failed() const { return failed_; }

 private:
  uint16_t handle_ = 0;
  bool open_ = false;
  bool failed_ = false;
  uint16_t used_ = 0;
  char buf_[1024] = {};
  const char* path_ = nullptr;
};

// Reads a DOS file through a buffer.
class InFile {
 public:
  bool open(const char* path);
  void close();
  // Reads n bytes; false at the end of the file or on an error.
  bool read(void* out, uint16_t n);
  bool u8(uint8_t& v) { return read(&v, 1); }
  bool u16(uint16_t& v);
  uint16_t handle() const { return handle_; }

 private:
  bool fill();
  uint16_t handle_ = 0;
  bool open_ = false;
  uint16_t pos_ = 0;
  uint16_t len_ = 0;
  char buf_[1024] = {};
};

// The console: DOS standard output.
void say(const char* text);
void say_line(const char* text);

}  // namespace dos
