/*
 * Formats text and moves bytes between small buffers and DOS handles. The number formats all end
 * in the virtual put(char), so a file and a line in memory share them. Output reaches DOS when the
 * buffer fills or on flush, commit or close; input is refilled when its buffer runs out.
 */
#include "dos/text_file.hpp"

#include "dos/dos_api.hpp"

namespace dos {

namespace {

uint16_t length_of(const char* s) {
  uint16_t n = 0;
  while (s[n]) ++n;
  return n;
}

constexpr char kUpperDigits[] = "0123456789ABCDEF";
constexpr char kLowerDigits[] = "0123456789abcdef";

}  // namespace

bool OutFile::create(const char* path) {
  const Reply r = create_file(path);
  if (r.failed) return false;
  handle_ = r.ax;
  open_ = true;
  failed_ = false;
  used_ = 0;
  // Keeps the pointer, not a copy: commit opens the path again, so the string must outlive the
  // open file.
  path_ = path;
  return true;
}

void OutFile::put(char c) {
  if (!open_) return;
  if (used_ == sizeof buf_) flush();
  buf_[used_++] = c;
}

void TextSink::put(const char* text) {
  while (*text) put(*text++);
}

void TextSink::put_decimal(uint32_t value) {
  // Ten digits hold the largest value, 4294967295. They are produced last digit first and written
  // in reverse; 0 still gives one digit.
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) put(digits[--n]);
}

void TextSink::put_hex2(uint8_t value) {
  put(kLowerDigits[value >> 4]);
  put(kLowerDigits[value & 15]);
}

void TextSink::put_hex4(uint16_t value) {
  for (int shift = 12; shift >= 0; shift -= 4) put(kUpperDigits[(value >> shift) & 15]);
}

void TextSink::put_far(uint16_t segment, uint16_t offset) {
  put_hex4(segment);
  put(':');
  put_hex4(offset);
}

void TextSink::put_name(const char* name, uint8_t length) {
  for (uint8_t i = 0; i < length; ++i) put(name[i]);
}

void LineBuf::put(char c) {
  // The last byte stays zero, so text() is terminated even after 199 characters.
  if (used_ + 1u < sizeof buf_) buf_[used_++] = c;
}

void OutFile::flush() {
  if (!open_ || used_ == 0) return;
  const Reply r = write_file(handle_, buf_, used_);
  // On a full disk DOS can report success with a smaller count.
  if (r.failed || r.ax != used_) failed_ = true;
  used_ = 0;
}

void OutFile::commit() {
  if (!open_) return;
  flush();
  close_file(handle_);
  const Reply r = open_file(path_, 2);  // read and write
  if (r.failed || seek(r.ax, 2, 0) < 0) {
    open_ = false;
    failed_ = true;
    return;
  }
  handle_ = r.ax;
}

bool OutFile::close() {
  if (!open_) return !failed_;
  flush();
  close_file(handle_);
  open_ = false;
  return !failed_;
}

bool InFile::open(const char* path) {
  const Reply r = open_file(path, 0);
  if (r.failed) return false;
  handle_ = r.ax;
  open_ = true;
  pos_ = len_ = 0;
  return true;
}

void InFile::close() {
  if (open_) close_file(handle_);
  open_ = false;
}

bool InFile::fill() {
  const Reply r = read_file(handle_, buf_, sizeof buf_);
  // A count of 0 without an error is the end of the file.
  if (r.failed || r.ax == 0) return false;
  pos_ = 0;
  len_ = r.ax;
  return true;
}

// On false, `out` may already hold part of the data.
bool InFile::read(void* out, uint16_t n) {
  char* o = static_cast<char*>(out);
  while (n > 0) {
    if (pos_ == len_ && !fill()) return false;
    *o++ = buf_[pos_++];
    --n;
  }
  return true;
}

bool InFile::u16(uint16_t& v) {
  uint8_t b[2];
  if (!read(b, 2)) return false;
  v = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return true;
}

void say(const char* text) {
  write_file(1, text, length_of(text));
}

void say_line(const char* text) {
  say(text);
  say("\r\n");
}

}  // namespace dos
