#include "host/recording/recording_script.hpp"

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "host/backends/operations.hpp"

namespace host {

namespace {

// How a slot's far pointers sit among its words: the index of the segment
// word (the offset word follows it) and the kind of data behind it.
enum class Data { counted, cstr, points, bitmap, output };

struct PointerArg {
  uint8_t word;
  Data data;
};

std::vector<PointerArg> pointer_args(uint8_t slot) {
  switch (slot) {
    case 0:
    case 2:
      return {{0, Data::output}, {3, Data::output}};
    case 6:
      return {{0, Data::output}, {2, Data::output}};
    case 27:
      return {{1, Data::points}};
    case 32:
      return {{0, Data::bitmap}};
    case 33:
    case 34:
    case 35:
    case 36:
      return {{1, Data::cstr}};
    case 37:
    case 38:
    case 39:
    case 40:
      return {{0, Data::counted}};
    case 51:
      return {{2, Data::output}};
    default:
      return {};
  }
}

std::string hex4(uint16_t v) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", v);
  return b;
}

std::string quoted(const uint8_t* p, size_t n) {
  std::string s = "\"";
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = p[i];
    if (c == '\\')
      s += "\\\\";
    else if (c == '"')
      s += "\\\"";
    else if (c >= 0x20 && c < 0x7F)
      s += static_cast<char>(c);
    else {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      s += b;
    }
  }
  return s + "\"";
}

std::string byte_list(const std::vector<uint8_t>& bytes) {
  std::string s = "bytes";
  char b[8];
  for (uint8_t v : bytes) {
    std::snprintf(b, sizeof b, " 0x%02X", v);
    s += b;
  }
  return s;
}

// The data statement's kind and values for what the call read.
std::string data_text(Data kind, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return "bytes 0x00";  // the operation read nothing: any byte will do
  if (kind == Data::counted && bytes.size() == size_t{bytes[0]} + 1)
    return "counted " + quoted(bytes.data() + 1, bytes.size() - 1);
  if (kind == Data::cstr && bytes.back() == 0) {
    bool plain = true;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) plain = plain && bytes[i] != 0;
    if (plain) return "cstr " + quoted(bytes.data(), bytes.size() - 1);
  }
  if (kind == Data::points && bytes.size() % 2 == 0) {
    std::string s = "words";
    for (size_t i = 0; i < bytes.size(); i += 2)
      s.append(1, ' ').append(std::to_string(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8))));
    return s;
  }
  return byte_list(bytes);
}

const RecordedRegion* region_at(const std::vector<RecordedRegion>& regions, uint16_t segment,
                                uint16_t offset) {
  for (const RecordedRegion& r : regions)
    if (r.segment == segment && r.offset == offset) return &r;
  return nullptr;
}

// What the host got back, for the comment after the call.
std::string returned_text(const RecordedCall& c) {
  const Operation& op = operation_at(c.slot);
  std::ostringstream s;
  if (!c.returned) return "the recording ends before this call returned";
  if (op.result == ResultKind::far_pointer)
    s << "-> " << hex4(c.dx) << ":" << hex4(c.ax);
  else if (op.result != ResultKind::none)
    s << "-> " << result_value(op, c.ax, c.dx);
  auto word_of = [](const RecordedRegion& r, size_t i) {
    return r.bytes.size() >= i + 2 ? static_cast<uint16_t>(r.bytes[i] | (r.bytes[i + 1] << 8))
                                   : uint16_t{0};
  };
  const std::vector<RecordedRegion>& b = c.returned_regions;
  auto sep = [&] { return s.tellp() > 0 ? "; " : ""; };
  if ((c.slot == 0 || c.slot == 2) && b.size() == 2) {
    s << sep() << "scratch_seg " << word_of(b[0], 0) << ", status "
      << (b[1].bytes.empty() ? 0 : b[1].bytes[0]);
  } else if (c.slot == 6 && b.size() == 2) {
    s << sep() << "max_x " << word_of(b[0], 0) << ", max_y " << word_of(b[1], 0);
  } else if (c.slot == 51 && !b.empty()) {
    s << sep() << "descriptor " << hex4(word_of(b[0], 2)) << ":" << hex4(word_of(b[0], 0))
      << " rows of " << word_of(b[0], 4) << " bytes";
    if (b.size() > 1) {
      unsigned set = 0;
      for (uint8_t v : b[1].bytes)
        for (int k = 0; k < 8; ++k) set += (v >> k) & 1;
      s << ", bitmap of " << b[1].bytes.size() << " bytes with " << set << " pixels set";
    }
  }
  return s.str();
}

// Orders the blocks' contents by length, then byte by byte: only lookups use
// the order. (std::less on vectors trips a false -Wstringop-overread in GCC 12
// at -O3.)
struct ByLengthThenBytes {
  bool operator()(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) const {
    if (a.size() != b.size()) return a.size() < b.size();
    return a.size() != 0 && std::memcmp(a.data(), b.data(), a.size()) < 0;
  }
};

}  // namespace

std::string recording_to_script(const Recording& rec, const std::string& source) {
  std::ostringstream out;
  out << "# The session recorded in " << source << " by VGWREC (format version " << rec.version
      << "), decoded by vgw1024 decode:\n# " << rec.calls.size()
      << " calls, the recorder at segment " << hex4(rec.recorder_segment) << ", the driver at "
      << hex4(rec.driver_segment) << ".\n";
  for (const RecordedEntry& e : rec.entries) {
    out << "# driver_entry with host_magic 0x" << hex4(e.host_magic) << " -> " << e.result
        << ", colour_count " << e.colour_count << "\n";
  }
  if (!rec.entries.empty() && rec.entries.front().host_magic != 0xA55A)
    out << "# play it with --magic 0x" << hex4(rec.entries.front().host_magic) << "\n";

  // Blocks already placed: what a call read, by its bytes (the driver reads
  // them through the pointer alone, so any copy of them will do, and a host
  // that rewrites one buffer for every string gets a block for each string it
  // put there, once); output blocks by the host's address.
  std::map<std::vector<uint8_t>, std::string, ByLengthThenBytes> inputs;
  std::map<std::pair<uint16_t, uint16_t>, std::string> outputs;
  for (size_t i = 0; i < rec.calls.size(); ++i) {
    const RecordedCall& c = rec.calls[i];
    const Operation& op = operation_at(c.slot);
    const std::string stem = std::string(op.name) + "_" + std::to_string(i + 1);
    std::map<uint8_t, std::string> pointer_names;
    unsigned part = 0;
    for (const PointerArg& p : pointer_args(c.slot)) {
      const uint16_t segment = c.words[p.word], offset = c.words[p.word + 1];
      const std::string name =
          pointer_args(c.slot).size() > 1 ? stem + '_' + std::to_string(++part) : stem;
      if (p.data == Data::output) {
        auto [it, added] = outputs.try_emplace({segment, offset}, name);
        if (added) {
          const unsigned size = c.slot == 51                                  ? 6
                                : (c.slot == 0 || c.slot == 2) && p.word == 3 ? 1
                                                                              : 2;
          out << "data " << name << " zero " << size << "\n";
        }
        pointer_names[p.word] = it->second;
        continue;
      }
      const RecordedRegion* r = region_at(c.read, segment, offset);
      const std::vector<uint8_t> bytes = r ? r->bytes : std::vector<uint8_t>{};
      auto [it, added] = inputs.try_emplace(bytes, name);
      if (added) out << "data " << name << " " << data_text(p.data, bytes) << "\n";
      pointer_names[p.word] = it->second;
    }
    out << op.name;
    for (size_t w = 0; w < c.words.size(); ++w) {
      if (const auto named = pointer_names.find(static_cast<uint8_t>(w));
          named != pointer_names.end()) {
        out << " @" << named->second;
        ++w;  // the offset word is part of the pointer
      } else {
        out << " " << static_cast<int16_t>(c.words[w]);
      }
    }
    out << "\n";
    const std::string got = returned_text(c);
    if (!got.empty()) out << "# " << got << "\n";
  }
  return out.str();
}

}  // namespace host
