/*
 * Answers DOS file calls from host files, with a carry flag and an AX value. A call that takes a
 * path reads it from emulated memory and looks it up among the attached names; creating or opening
 * a file then puts an entry in the handle table, which the handle calls search by number. Reads
 * are served from a copy of the file made at open, while writes go to the host file itself.
 * Replies pass through one logging helper, failures included.
 */
#include "machine/dos_files.hpp"

#include <cctype>
#include <fstream>
#include <iterator>

#include "machine/memory.hpp"

namespace machine {

namespace {

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool read_host_file(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Joins two bytes low first, so 0x34 then 0x12 gives 0x1234. The index is not checked: the caller
// must know that i + 1 lies within the vector.
uint16_t word_at(const std::vector<uint8_t>& b, size_t i) {
  return static_cast<uint16_t>(b[i] | (b[i + 1] << 8));
}

}  // namespace

void DosFiles::attach(const std::string& dos_name, const std::string& host_path) {
  names_[upper(dos_name)] = host_path;
}

std::string DosFiles::name_at(uint16_t ds, uint16_t dx) const {
  std::string name;
  // Without a zero byte the name ends after 128 characters. The offset is cut to 16 bits, so it
  // wraps within the segment: 0xFFFF is followed by 0.
  for (uint16_t i = 0; i < 128; ++i) {
    const uint8_t c = memory_.read8(linear(ds, static_cast<uint16_t>(dx + i)));
    if (c == 0) break;
    name.push_back(static_cast<char>(c));
  }
  return name;
}

const std::string* DosFiles::host_path(const std::string& dos_name) const {
  const auto it = names_.find(upper(dos_name));
  return it == names_.end() ? nullptr : &it->second;
}

DosFiles::Reply DosFiles::logged(uint16_t ax, const std::string& name, Reply r) {
  log_.push_back(DosFileCall{ax, name, r.carry, r.ax});
  return r;
}

DosFiles::Reply DosFiles::new_handle(OpenFile file, const std::string& name, uint16_t ax) {
  // Takes the lowest free number from 5 to 19, so a closed handle's number can be given out again
  // and at most 15 files are open at once.
  for (uint16_t h = kFirstHandle; h < kMaxHandles; ++h) {
    if (open_.count(h) == 0) {
      open_.emplace(h, std::move(file));
      return logged(ax, name, Reply{false, h});
    }
  }
  return logged(ax, name, Reply{true, kErrorTooManyOpenFiles});
}

DosFiles::Reply DosFiles::create(uint16_t ds, uint16_t dx) {
  const std::string name = name_at(ds, dx);
  const std::string* path = host_path(name);
  // A name with no host file behind it lies on a drive nobody can write.
  if (!path) return logged(0x3C00, name, Reply{true, kErrorAccessDenied});
  std::ofstream out(*path, std::ios::binary | std::ios::trunc);
  if (!out) return logged(0x3C00, name, Reply{true, kErrorAccessDenied});
  return new_handle(OpenFile{*path, {}, 0, true}, name, 0x3C00);
}

DosFiles::Reply DosFiles::open(uint16_t ds, uint16_t dx, uint8_t mode) {
  const std::string name = name_at(ds, dx);
  const uint16_t ax = static_cast<uint16_t>(0x3D00 | mode);
  // The low three bits choose read (0), write (1) or both (2). Mode 0x42 gives 2 and passes; 0x43
  // gives 3 and is refused before the host file is touched.
  if ((mode & 7) > 2) return logged(ax, name, Reply{true, kErrorBadAccessCode});
  const std::string* path = host_path(name);
  OpenFile file;
  if (!path || !read_host_file(*path, file.bytes))
    return logged(ax, name, Reply{true, kErrorFileNotFound});
  file.host_path = *path;
  file.writes = (mode & 7) != 0;
  return new_handle(std::move(file), name, ax);
}

DosFiles::Reply DosFiles::close(uint16_t handle) {
  const auto it = open_.find(handle);
  if (it == open_.end()) return logged(0x3E00, "", Reply{true, kErrorBadHandle});
  // Copied first, since erasing the entry destroys the string the log still needs.
  const std::string path = it->second.host_path;
  open_.erase(it);
  return logged(0x3E00, path, Reply{false, 0x3E00});
}

DosFiles::Reply DosFiles::read(uint16_t handle, uint16_t ds, uint16_t dx, uint16_t count) {
  const auto it = open_.find(handle);
  if (it == open_.end()) return logged(0x3F00, "", Reply{true, kErrorBadHandle});
  OpenFile& f = it->second;
  uint16_t n = 0;
  // With 10 bytes left, a count of 16 returns 10 and the next read returns 0, both with carry
  // clear.
  while (n < count && f.position < f.bytes.size()) {
    memory_.write8(linear(ds, static_cast<uint16_t>(dx + n)), f.bytes[f.position++]);
    ++n;
  }
  return logged(0x3F00, f.host_path, Reply{false, n});
}

DosFiles::Reply DosFiles::write(uint16_t handle, uint16_t ds, uint16_t dx, uint16_t count) {
  const auto it = open_.find(handle);
  if (it == open_.end()) return logged(0x4000, "", Reply{true, kErrorBadHandle});
  OpenFile& f = it->second;
  if (!f.writes) return logged(0x4000, f.host_path, Reply{true, kErrorAccessDenied});
  std::string bytes(count, '\0');
  for (uint16_t i = 0; i < count; ++i)
    bytes[i] = static_cast<char>(memory_.read8(linear(ds, static_cast<uint16_t>(dx + i))));
  // Each write goes straight to the host file, as if DOS wrote through.
  std::ofstream out(f.host_path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the test below also sees errors that appear only when the bytes
  // reach the host.
  out.close();
  if (!out)
    return logged(0x4000, f.host_path, Reply{false, 0});  // the disk is full: nothing written
  f.position += count;
  return logged(0x4000, f.host_path, Reply{false, count});
}

DosFiles::Reply DosFiles::commit(uint16_t handle) {
  const auto it = open_.find(handle);
  if (it == open_.end()) return logged(0x6800, "", Reply{true, kErrorBadHandle});
  return logged(0x6800, it->second.host_path, Reply{false, 0x6800});
}

DosFiles::Reply DosFiles::load_overlay(uint16_t ds, uint16_t dx, uint16_t es, uint16_t bx) {
  const std::string name = name_at(ds, dx);
  const uint16_t load_segment = memory_.read16(linear(es, bx));
  const uint16_t factor = memory_.read16(linear(es, static_cast<uint16_t>(bx + 2)));
  const std::string* path = host_path(name);
  std::vector<uint8_t> file;
  if (!path || !read_host_file(*path, file))
    return logged(0x4B03, name, Reply{true, kErrorFileNotFound});
  if (file.size() < 28 ||
      !((file[0] == 'M' && file[1] == 'Z') || (file[0] == 'Z' && file[1] == 'M')))
    return logged(0x4B03, name, Reply{true, kErrorBadFormat});
  const uint16_t last = word_at(file, 2), pages = word_at(file, 4), relocations = word_at(file, 6);
  const uint32_t header = uint32_t{word_at(file, 8)} * 16;
  const uint16_t table = word_at(file, 0x18);
  uint32_t size = uint32_t{pages} * 512;
  // The last page counts only its used bytes: 3 pages with 80 in the last give 1536 - 432 = 1104.
  // With no pages this would wrap below zero, so the next test refuses pages == 0.
  if (last != 0) size -= 512 - (last & 511u);
  if (pages == 0 || size > file.size() || size < header ||
      uint32_t{table} + 4u * relocations > file.size())
    return logged(0x4B03, name, Reply{true, kErrorBadFormat});
  const uint32_t base = linear(load_segment, 0);
  for (uint32_t i = header; i < size; ++i) memory_.write8((base + i - header) & 0xFFFFF, file[i]);
  // Runs after the copy because it patches words already in memory. An entry is an offset, then a
  // segment relative to the load segment: 0x0010:0x0004 loaded at 0x2000 patches linear 0x20104.
  for (uint16_t r = 0; r < relocations; ++r) {
    const uint16_t offset = word_at(file, table + 4u * r),
                   segment = word_at(file, table + 4u * r + 2);
    const uint32_t at = linear(static_cast<uint16_t>(load_segment + segment), offset);
    memory_.write16(at, static_cast<uint16_t>(memory_.read16(at) + factor));
  }
  return logged(0x4B03, name, Reply{false, 0});
}

}  // namespace machine
