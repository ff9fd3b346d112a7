// Text from outside (a script's bytes, a file name, a command-line argument)
// made safe to show on a terminal: every byte that is not printable ASCII or
// part of a printable UTF-8 character is written as \xNN.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

inline std::string printable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  auto escape = [&out](unsigned char c) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out += hex;
  };
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // A well-formed UTF-8 sequence of two to four bytes stays, but for the
    // C1 control characters (U+0080 to U+009F).
    const size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    bool whole = length != 0 && i + length <= text.size();
    uint32_t code = whole ? (c & (0xFF >> (length + 1))) : 0;
    for (size_t k = 1; whole && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      whole = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (whole && code >= least[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) &&
        !(code >= 0x80 && code <= 0x9F)) {
      out.append(text, i, length);
      i += length;
      continue;
    }
    escape(c);
    ++i;
  }
  return out;
}

}  // namespace host
