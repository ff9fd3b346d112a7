// A DOS MZ executable as the host loads it: the header fields, the load image
// and the relocation table, plus the symbol table the image build writes next
// to it (the output of `nm -C -S`).
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "machine/memory.hpp"

namespace host {

struct MzFile {
  // Header fields, in file order.
  uint16_t signature = 0;           // 0x5A4D ("MZ"), or 0x4D5A ("ZM"), which DOS also accepts
  uint16_t bytes_in_last_page = 0;  // 0: the last 512-byte page is full
  uint16_t pages = 0;               // file size in 512-byte pages, the last one partial
  uint16_t relocation_count = 0;
  uint16_t header_paragraphs = 0;
  uint16_t min_extra_paragraphs = 0;
  uint16_t max_extra_paragraphs = 0;
  uint16_t ss = 0;  // relative to the load segment
  uint16_t sp = 0;
  uint16_t checksum = 0;
  uint16_t ip = 0;
  uint16_t cs = 0;  // relative to the load segment
  uint16_t relocation_table_offset = 0;

  std::vector<uint8_t> load_image;  // the bytes after the header, as the size fields say
  std::vector<std::pair<uint16_t, uint16_t>> relocations;  // (offset, segment) of each item

  // Image offset of each symbol of the sidecar .sym file, and its size where
  // the file gives one.
  std::map<std::string, uint32_t> symbols;
  std::map<std::string, uint32_t> symbol_sizes;

  uint32_t load_size() const { return static_cast<uint32_t>(load_image.size()); }
  uint16_t load_paragraphs() const;  // ceil(load size / 16)

  // Reads and checks the file, then the symbols of `stem.sym` beside it if
  // that exists. Throws std::runtime_error naming the path and the problem.
  static MzFile read(const std::string& path);
  // Checks and takes apart the bytes of a whole file; throws std::runtime_error.
  static MzFile parse(std::span<const uint8_t> file);
  // Adds the symbols of `nm -C` or `nm -C -S` output; other lines are skipped.
  void parse_symbols(const std::string& text);

  // Image offset of a symbol; throws std::out_of_range if absent.
  uint32_t symbol(const std::string& name) const;
  // Size of a symbol: from the table, else up to the next symbol's address; 0 if unknown.
  uint32_t symbol_size(const std::string& name) const;

  // As DOS's loader does: copies the load image to load_segment:0 and adds
  // load_segment to every relocated word.
  void place(machine::Memory& memory, uint16_t load_segment) const;
};

}  // namespace host
