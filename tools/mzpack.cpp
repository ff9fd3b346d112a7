// Packs the flat real image and its list of relocated segment words into the
// MZ file the host loads:
//
//   mzpack IMAGE RELOCS OUTPUT
//
// IMAGE is the load image as it lies in memory at offset 0 of its segment,
// ending with the top of the private stack. RELOCS holds one little-endian
// word per segment word of the image: its offset. The MZ file gets a
// 32-paragraph header with the relocation table at 0x1E (each item the offset
// word and segment word 0), minimum 0 and maximum 0xFFFF extra paragraphs,
// SS:SP at the top of the private stack, CS:IP 0000:0000, and the load image
// at 0x200.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kHeaderBytes = 0x200;  // 32 paragraphs
constexpr uint32_t kRelocTableOffset = 0x1E;
constexpr uint32_t kMaxRelocs = (kHeaderBytes - kRelocTableOffset) / 4;
constexpr uint32_t kPageBytes = 512;
constexpr uint32_t kSegmentBytes = 0x10000;

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot open");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error(path + ": read error");
  return bytes;
}

void put16(std::vector<uint8_t>& out, uint32_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

std::vector<uint16_t> parse_relocs(const std::vector<uint8_t>& bytes, const std::string& path,
                                   size_t image_size) {
  if (bytes.size() % 2 != 0) {
    throw std::runtime_error(path + ": odd length " + std::to_string(bytes.size()) +
                             ", expected whole 16-bit offsets");
  }
  std::vector<uint16_t> relocs;
  std::set<uint16_t> seen;
  for (size_t i = 0; i < bytes.size(); i += 2) {
    const uint16_t offset = static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (static_cast<size_t>(offset) + 2 > image_size) {
      throw std::runtime_error(path + ": relocation at offset " + std::to_string(offset) +
                               " lies outside the " + std::to_string(image_size) + "-byte image");
    }
    if (!seen.insert(offset).second) {
      throw std::runtime_error(path + ": relocation at offset " + std::to_string(offset) +
                               " listed twice");
    }
    relocs.push_back(offset);
  }
  if (relocs.size() > kMaxRelocs) {
    throw std::runtime_error(path + ": " + std::to_string(relocs.size()) +
                             " relocations, the header holds at most " +
                             std::to_string(kMaxRelocs));
  }
  return relocs;
}

std::vector<uint8_t> pack(const std::vector<uint8_t>& image, const std::vector<uint16_t>& relocs) {
  const uint32_t file_size = kHeaderBytes + static_cast<uint32_t>(image.size());
  std::vector<uint8_t> out(kHeaderBytes, 0);
  out[0] = 'M';
  out[1] = 'Z';
  put16(out, 0x02, file_size % kPageBytes);                     // bytes in the last page
  put16(out, 0x04, (file_size + kPageBytes - 1) / kPageBytes);  // pages
  put16(out, 0x06, static_cast<uint32_t>(relocs.size()));
  put16(out, 0x08, kHeaderBytes / 16);  // header paragraphs
  put16(out, 0x0A, 0);                  // minimum extra paragraphs
  put16(out, 0x0C, 0xFFFF);             // maximum extra paragraphs
  put16(out, 0x0E, 0);                  // SS
  put16(out, 0x10, static_cast<uint32_t>(image.size()) % kSegmentBytes);  // SP: stack top
  put16(out, 0x12, 0);                                                    // checksum
  put16(out, 0x14, 0);                                                    // IP
  put16(out, 0x16, 0);                                                    // CS
  put16(out, 0x18, kRelocTableOffset);
  put16(out, 0x1A, 0);  // overlay number
  uint32_t at = kRelocTableOffset;
  for (const uint16_t offset : relocs) {
    put16(out, at, offset);
    put16(out, at + 2, 0);
    at += 4;
  }
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s IMAGE RELOCS OUTPUT\n", argc > 0 ? argv[0] : "mzpack");
    return 2;
  }
  const std::string image_path = argv[1], relocs_path = argv[2], out_path = argv[3];
  try {
    const std::vector<uint8_t> image = read_file(image_path);
    if (image.empty()) throw std::runtime_error(image_path + ": empty image");
    if (image.size() > kSegmentBytes) {
      throw std::runtime_error(image_path + ": " + std::to_string(image.size()) +
                               " bytes do not fit in one 64 KB segment");
    }
    if (image.size() % 16 != 0) {
      throw std::runtime_error(image_path + ": " + std::to_string(image.size()) +
                               " bytes is not a whole number of paragraphs");
    }
    const std::vector<uint16_t> relocs =
        parse_relocs(read_file(relocs_path), relocs_path, image.size());
    const std::vector<uint8_t> file = pack(image, relocs);

    std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error(out_path + ": cannot create");
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    out.close();
    if (!out) {
      std::remove(out_path.c_str());
      throw std::runtime_error(out_path + ": write error");
    }
    std::printf("%s: load image %zu bytes, %zu paragraphs, %zu relocation(s)\n", out_path.c_str(),
                image.size(), image.size() / 16, relocs.size());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mzpack: %s\n", e.what());
    return 1;
  }
  return 0;
}
