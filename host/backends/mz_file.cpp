/*
 * Turns a DOS executable on disk into a relocated image in the modelled PC's memory. Reading pulls
 * in the whole file, has the parser check the header and copy out the load image and relocation
 * items, then adds names from a symbol file if one can be opened beside it. Placing comes last and
 * relies on the parser's checks: it writes the image at a chosen segment and adjusts each
 * relocated word there, leaving the parsed copy unrelocated so that it can be placed again
 * elsewhere.
 */
#include "host/backends/mz_file.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace host {
namespace {

constexpr uint32_t kPageBytes = 512;
constexpr uint32_t kFixedHeaderBytes = 0x1C;
// Conventional memory: no load image can be larger.
constexpr uint32_t kMaxLoadBytes = 0xA0000;

// Little-endian, low byte first. There is no bounds check: the caller must know that offset + 1
// lies inside `bytes`.
uint16_t word_at(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::string hex4(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
  return text;
}

// Sixteen digits fill the 64-bit accumulator exactly, so longer tokens are refused before they
// could overflow it. The result keeps the low 32 bits, and `value` is untouched on failure.
bool parse_hex(const std::string& token, uint32_t& value) {
  if (token.empty() || token.size() > 16) return false;
  uint64_t v = 0;
  for (char c : token) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    v = v * 16 +
        static_cast<uint64_t>(std::isdigit(static_cast<unsigned char>(c))
                                  ? c - '0'
                                  : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
  }
  value = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

// Rounds up: 17 bytes take 2 paragraphs, 16 take 1 and an empty image 0. The parser's limit of
// 0xA0000 bytes keeps the result within 16 bits.
uint16_t MzFile::load_paragraphs() const {
  return static_cast<uint16_t>((load_image.size() + 15) / 16);
}

MzFile MzFile::parse(std::span<const uint8_t> file) {
  // The last fixed field read below ends at 0x1A, so this one check covers all the header reads.
  if (file.size() < kFixedHeaderBytes) {
    throw std::runtime_error("too short for an MZ header (" + std::to_string(file.size()) +
                             " bytes)");
  }
  MzFile mz;
  mz.signature = word_at(file, 0x00);
  if (mz.signature != 0x5A4D && mz.signature != 0x4D5A) {
    throw std::runtime_error("not an MZ executable (signature 0x" + hex4(mz.signature) + ")");
  }
  mz.bytes_in_last_page = word_at(file, 0x02);
  mz.pages = word_at(file, 0x04);
  mz.relocation_count = word_at(file, 0x06);
  mz.header_paragraphs = word_at(file, 0x08);
  mz.min_extra_paragraphs = word_at(file, 0x0A);
  mz.max_extra_paragraphs = word_at(file, 0x0C);
  mz.ss = word_at(file, 0x0E);
  mz.sp = word_at(file, 0x10);
  mz.checksum = word_at(file, 0x12);
  mz.ip = word_at(file, 0x14);
  mz.cs = word_at(file, 0x16);
  mz.relocation_table_offset = word_at(file, 0x18);

  if (mz.bytes_in_last_page >= kPageBytes) {
    throw std::runtime_error("bytes in last page is " + std::to_string(mz.bytes_in_last_page) +
                             ", more than a page");
  }
  if (mz.pages == 0) throw std::runtime_error("page count is 0");
  // The last page counts only for its used bytes: 3 pages with 100 in the last give 1536 - 412 =
  // 1124. With at least one page and fewer than 512 bytes in the last, the subtraction cannot go
  // below zero.
  uint32_t file_bytes = uint32_t{mz.pages} * kPageBytes;
  if (mz.bytes_in_last_page != 0) file_bytes -= kPageBytes - mz.bytes_in_last_page;
  const uint32_t header_bytes = uint32_t{mz.header_paragraphs} * 16;
  if (header_bytes < kFixedHeaderBytes) {
    throw std::runtime_error("header of " + std::to_string(header_bytes) +
                             " bytes is shorter than the fixed fields");
  }
  if (header_bytes > file_bytes) {
    throw std::runtime_error("header of " + std::to_string(header_bytes) +
                             " bytes is longer than the " + std::to_string(file_bytes) +
                             "-byte file the size fields give");
  }
  if (file.size() < file_bytes) {
    throw std::runtime_error("truncated: the size fields give " + std::to_string(file_bytes) +
                             " bytes, the file has " + std::to_string(file.size()));
  }
  // Cannot wrap, since a header longer than the file was refused above. Equal sizes pass and give
  // an empty image.
  const uint32_t load_bytes = file_bytes - header_bytes;
  if (load_bytes > kMaxLoadBytes) {
    throw std::runtime_error("load image of " + std::to_string(load_bytes) +
                             " bytes does not fit in conventional memory");
  }
  // Measured against the real file length, not the size the header gives, because the items are
  // read from the file itself. The sum fits easily in 32 bits even with both fields at 0xFFFF.
  const uint32_t table_end =
      uint32_t{mz.relocation_table_offset} + 4 * uint32_t{mz.relocation_count};
  if (mz.relocation_count != 0 && table_end > file.size()) {
    throw std::runtime_error("relocation table of " + std::to_string(mz.relocation_count) +
                             " items at 0x" + hex4(mz.relocation_table_offset) +
                             " runs past the end of the file");
  }

  mz.load_image.assign(file.begin() + header_bytes, file.begin() + file_bytes);
  mz.relocations.reserve(mz.relocation_count);
  for (uint32_t i = 0; i < mz.relocation_count; ++i) {
    const size_t at = mz.relocation_table_offset + 4 * i;
    const uint16_t offset = word_at(file, at);
    const uint16_t segment = word_at(file, at + 2);
    // The 2 makes room for the whole word: in a 0x20-byte image, 0001:000E ends exactly at 0x20
    // and passes, while 0001:000F is refused. `place` depends on this, as it does not check the
    // items again.
    if (uint32_t{segment} * 16 + offset + 2 > load_bytes) {
      throw std::runtime_error("relocation item " + std::to_string(i) + " at " + hex4(segment) +
                               ":" + hex4(offset) + " lies outside the " +
                               std::to_string(load_bytes) + "-byte load image");
    }
    mz.relocations.emplace_back(offset, segment);
  }
  return mz;
}

MzFile MzFile::read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot open");
  // One read of the whole file: byte by byte, this was a tenth of a short
  // session's set-up under the sanitizers.
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  in.seekg(0, std::ios::beg);
  // tellg gives -1 on failure, which must be caught before the length becomes a vector size.
  if (!in || length < 0) throw std::runtime_error(path + ": read error");
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  in.read(reinterpret_cast<char*>(bytes.data()), length);
  if (in.gcount() != length) throw std::runtime_error(path + ": read error");
  MzFile mz;
  try {
    // Replaces the whole object, so the symbols have to be added after it.
    mz = parse(bytes);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
  std::filesystem::path sym_path(path);
  sym_path.replace_extension(".sym");
  std::ifstream sym(sym_path);
  if (sym) {
    std::ostringstream text;
    text << sym.rdbuf();
    mz.parse_symbols(text.str());
  }
  return mz;
}

void MzFile::parse_symbols(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // "address type name" or "address size type name"; the name (demangled)
    // may contain spaces. Undefined symbols have no address and are skipped.
    std::istringstream fields(line);
    std::string first, second, third;
    uint32_t address = 0, size = 0;
    if (!(fields >> first >> second) || !parse_hex(first, address)) continue;
    bool sized = false;
    // The token's length decides, not its characters, since type letters such as b and d are also
    // hex digits. A single character is the type; anything longer must be a size, with the type
    // after it.
    if (second.size() != 1) {
      if (!parse_hex(second, size) || !(fields >> third) || third.size() != 1) continue;
      sized = true;
    }
    std::string name;
    std::getline(fields >> std::ws, name);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
    if (name.empty()) continue;
    // A name that occurs again takes the later address.
    symbols[name] = address;
    if (sized) symbol_sizes[name] = size;
  }
}

uint32_t MzFile::symbol(const std::string& name) const {
  const auto it = symbols.find(name);
  if (it == symbols.end()) throw std::out_of_range("no symbol " + name + " in the image's table");
  return it->second;
}

uint32_t MzFile::symbol_size(const std::string& name) const {
  if (const auto it = symbol_sizes.find(name); it != symbol_sizes.end()) return it->second;
  const uint32_t address = symbol(name);
  uint32_t next = 0;
  for (const auto& [other, at] : symbols) {
    // Strictly greater, so other names for the same address don't give a size of 0: with symbols
    // at 0x100, 0x100 and 0x140, the first two measure 0x40. Zero can mark "none found" because no
    // address above another is 0.
    if (at > address && (next == 0 || at < next)) next = at;
  }
  return next == 0 ? 0 : next - address;
}

void MzFile::place(machine::Memory& memory, uint16_t load_segment) const {
  const uint32_t base = uint32_t{load_segment} << 4;
  if (base + load_image.size() > machine::kMemorySize) {
    throw std::runtime_error("load image of " + std::to_string(load_image.size()) +
                             " bytes does not fit at segment " + hex4(load_segment));
  }
  std::copy(load_image.begin(), load_image.end(), memory.data() + base);
  for (const auto& [offset, segment] : relocations) {
    const uint32_t at = base + uint32_t{segment} * 16 + offset;
    // The sum wraps at 16 bits, as segment arithmetic does. Loaded at 0x1102, a stored segment of
    // 0x0010 becomes 0x1112. The fresh copy above matters: adjusting words already in memory would
    // add the segment twice.
    memory.write16(at, static_cast<uint16_t>(memory.read16(at) + load_segment));
  }
}

}  // namespace host
