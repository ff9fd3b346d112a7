/*
 * Builds a simulated host program around the driver and makes calls into it. The constructor lays
 * out DOS memory, loads the image through the chosen backend, places the info block and, if asked,
 * runs the driver's entry and then limits free memory; that order matters, since each step uses
 * segments fixed by the one before. Later calls are checked against the operation table and passed
 * to the backend. Data for the driver is copied into the machine's memory and its range registered
 * with the guard.
 */
#include "host/backends/session.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "host/backends/emulated_backend.hpp"

namespace host {

namespace {

// The first bytes of the host block hold the trap the driver returns to.
constexpr uint16_t kDataStart = 0x0010;
constexpr uint16_t kStackTop = 0xFFF0;
// The host segment holds the return trap at the bottom, then data growing upwards to here, then
// the stack growing down from kStackTop.
constexpr uint16_t kDataEnd = kStackTop - kHostStackBytes;

std::string hex4(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

// DOS reports failure by the carry flag, with the error code in AX; on success AX is the segment
// of the new block, past its control block.
uint16_t allocate_or_throw(machine::Dos& dos, uint16_t paragraphs, const char* what) {
  const machine::DosReply r = dos.allocate(paragraphs);
  if (r.carry) {
    throw std::runtime_error(std::string("host memory map: cannot allocate ") + what + " (" +
                             std::to_string(paragraphs) + " paragraphs, DOS error " +
                             std::to_string(r.ax) + ")");
  }
  return r.ax;
}

// A PSP with INT 20h at its start and the environment's segment at 2Ch,
// and the environment block it names.
void write_environment(machine::Memory& memory, const std::vector<std::string>& environment) {
  const uint32_t psp = machine::linear(kHostPspSegment, 0);
  for (uint32_t i = 0; i < 0x100; ++i) memory.write8(psp + i, 0);
  // Words are stored low byte first, so memory holds CD 20, the encoding of INT 20h.
  memory.write16(psp, 0x20CD);
  memory.write16(psp + 0x2C, kHostEnvironmentSegment);
  // Each string ends in a zero byte and one more zero closes the list: "A=1" and "B=2" make a
  // block of 9 bytes.
  std::string block;
  for (const std::string& e : environment) block += e + '\0';
  block += '\0';
  if (block.size() > kHostEnvironmentBytes)
    throw std::invalid_argument("the host's environment is longer than " +
                                std::to_string(kHostEnvironmentBytes) + " bytes");
  const uint32_t env = machine::linear(kHostEnvironmentSegment, 0);
  for (size_t i = 0; i < block.size(); ++i)
    memory.write8(env + static_cast<uint32_t>(i), static_cast<uint8_t>(block[i]));
}

}  // namespace

// The driver's own path must go into dos_files before image_path is overwritten with the
// recorder's. An image already read is dropped as well, because the Session constructor prefers it
// to the path and would otherwise load the driver directly. Files and variables already in the
// options are kept.
void stand_in_recorder(SessionOptions& options, const std::string& recording, bool flush_every_call,
                       const std::string& recorder_path) {
  options.dos_files.emplace_back("VGW1024.EXE", options.image_path);
  options.dos_files.emplace_back("SESSION.LOG", recording);
  options.environment.push_back("VGWREC_DRIVER=VGW1024.EXE");
  options.environment.push_back("VGWREC_LOG=SESSION.LOG");
  if (flush_every_call) options.environment.push_back("VGWREC_FLUSH=CALL");
  options.image_path = recorder_path;
  options.image.reset();
}

// The initialisers run in the order the members are declared. The options are copied, so the
// caller's may go away; an image given in them is shared, not read again.
Session::Session(const SessionOptions& options)
    : options_(options),
      machine_(std::make_unique<machine::Machine>()),
      image_(options.image ? options.image
                           : std::make_shared<const MzFile>(MzFile::read(options.image_path))) {
  machine::Machine& m = *machine_;
  m.bios.set_adapter(options_.adapter);
  m.bios.install();
  // The video ROM may be read (the VESA BIOS's mode list lies there), never written.
  m.guard.own(machine::linear(machine::kRomSegment, 0), machine::linear(machine::kRomSegment, 0) + 0x8000,
              "video ROM", machine::Access::read);
  // The arena and its owner must be set before the first allocation below.
  m.dos.init_arena(kArenaFirstMcb, kArenaEnd);
  m.dos.set_owner(kHostPsp);

  for (const auto& [dos_name, host_path] : options_.dos_files) m.files.attach(dos_name, host_path);
  // With no variables given, neither the PSP nor the environment block is written, though the PSP
  // segment is still made current.
  if (!options_.environment.empty()) write_environment(m.memory, options_.environment);
  m.files.set_current_psp(kHostPspSegment);

  host_segment_ = allocate_or_throw(m.dos, kHostBlockParagraphs, "the host block");
  // The extra paragraph is the memory-control block that DOS keeps in front of the next block.
  const uint16_t first_free = static_cast<uint16_t>(host_segment_ + kHostBlockParagraphs + 1);
  if (options_.load_paragraph < first_free) {
    throw std::invalid_argument("load paragraph " + hex4(options_.load_paragraph) +
                                " lies below the first free block at " + hex4(first_free));
  }
  // The spacer starts at first_free and must end one paragraph short of the image, leaving room
  // for the image's control block. With first_free 0x1100 and load paragraph 0x1200 it takes 0xFF
  // paragraphs, the control block lies at 0x11FF and the image starts at 0x1200. A gap of one
  // paragraph gives a spacer of size zero, which is a control block alone.
  if (options_.load_paragraph > first_free) {
    // A block of the host's own between its block and the image moves the image up.
    allocate_or_throw(m.dos, static_cast<uint16_t>(options_.load_paragraph - first_free - 1),
                      "the spacer below the image");
  }
  const uint16_t image_paragraphs = image_->load_paragraphs();
  image_block_ = options_.image_block_paragraphs.value_or(
      static_cast<uint16_t>(image_paragraphs + kImageBlockSlack));
  if (image_block_ < image_paragraphs) {
    throw std::invalid_argument("an image block of " + std::to_string(image_block_) +
                                " paragraphs cannot hold the image's " +
                                std::to_string(image_paragraphs));
  }
  const uint16_t image_segment = allocate_or_throw(m.dos, image_block_, "the image block");
  // The spacer arithmetic assumes that blocks follow each other upwards in the arena; this check
  // stops the session if the allocator placed the image elsewhere.
  if (image_segment != options_.load_paragraph) {
    throw std::runtime_error("host memory map: the image block landed at " + hex4(image_segment));
  }
  // Drops the set-up allocations, so that the log starts empty before the driver runs.
  m.dos.clear_log();

  m.memory.write8(machine::linear(host_segment_, 0), 0xF4);  // HLT: the return trap
  data_next_ = kDataStart;
  backend_ = make_backend(options_.backend, m, host_segment_, kStackTop);
  // The emulated backend is given the settings to raise interrupts during calls; for another
  // backend just the handler is put in memory. The cast relies on make_backend returning an
  // EmulatedBackend for that kind.
  if (options_.interrupts.every != 0) {
    if (options_.backend == BackendKind::emulated) {
      static_cast<EmulatedBackend&>(*backend_).set_interrupts(options_.interrupts);
    } else {
      install_interrupt_handler(m.memory, options_.interrupts.stack_bytes);
    }
  }
  backend_->load(*image_, image_segment);
  // The owned range ends with the image itself; the slack at the end of its DOS block is not part
  // of it.
  m.guard.own(machine::linear(image_segment, 0),
              machine::linear(image_segment, 0) + uint32_t{image_paragraphs} * 16, "image");

  // Placed first, so it lies at kDataStart. The call file compiler counts on this position when it
  // works out its own offsets.
  const uint8_t info[10] = {};
  info_block_ = place(info, "HostInfoBlock");
  if (options_.call_entry) entry(options_.host_magic);
  // This has to follow driver_entry, so that memory the driver takes there comes out of the full
  // arena and not out of the limited rest.
  if (options_.free_paragraphs) limit_free_memory(*options_.free_paragraphs);
}

// Blocks are handed out upwards and never given back, so a session can fill the area. Ten bytes at
// 0x10 move the next block to 0x1A; five bytes there end at 0x1F and the next starts at 0x20. An
// empty block doesn't move data_next_, so the block after it gets the same address.
hw::FarPtr Session::place(std::span<const uint8_t> bytes, const std::string& label) {
  const size_t size = bytes.size();
  if (size > static_cast<size_t>(kDataEnd - data_next_)) {
    throw std::runtime_error("host data area full: cannot place " + std::to_string(size) +
                             " bytes for " + label);
  }
  const hw::FarPtr at{data_next_, host_segment_};
  for (size_t i = 0; i < size; ++i) {
    machine_->memory.write8(machine::linear(host_segment_, static_cast<uint16_t>(data_next_ + i)),
                            bytes[i]);
  }
  const uint32_t begin = machine::linear(at.segment, at.offset);
  machine_->guard.own(begin, begin + static_cast<uint32_t>(size), "host buffer " + label);
  // Blocks start on word boundaries, as a host's data would.
  data_next_ = static_cast<uint16_t>((data_next_ + size + 1) & ~size_t{1});
  return at;
}

// Every byte is checked before the first is written, so a refused block leaves memory and the
// guard unchanged. The check goes byte by byte because the offset may wrap, which splits the block
// into two separate ranges. data_next_ isn't moved.
hw::FarPtr Session::place_at(hw::FarPtr at, std::span<const uint8_t> bytes, const std::string& label) {
  if (bytes.size() > 0x10000) throw std::invalid_argument(label + ": more than a segment");
  // One paragraph below the load address, to take in the image's memory-control block.
  const uint32_t image_begin = machine::linear(static_cast<uint16_t>(options_.load_paragraph - 1), 0);
  const uint32_t image_end = machine::linear(options_.load_paragraph, 0) + uint32_t{image_block_} * 16;
  const uint32_t host = machine::linear(host_segment_, 0);
  std::vector<machine::ArenaBlock> chain = machine_->dos.blocks();
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint16_t offset = static_cast<uint16_t>(at.offset + i);
    const uint32_t a = (uint32_t{at.segment} << 4) + offset;
    const char* clash = nullptr;
    if (a >= 0xA0000) clash = "lies beyond conventional memory";
    else if (a >= image_begin && a < image_end) clash = "overlaps the image's block";
    else if (a < host + kHostTrapBytes && a >= host) clash = "overlaps the host's return trap";
    else if (a >= host + kStackTop - kHostStackBytes && a < host + 0x10000) clash = "overlaps the host's stack";
    else if (options_.interrupts.every != 0 && interrupt_memory(a)) clash = "overlaps the interrupt handler or its vector";
    for (const machine::ArenaBlock& b : chain)
      if (a >> 4 == b.mcb) clash = "overlaps a DOS memory-control block";
    if (clash) {
      throw std::invalid_argument("data " + label + " at " + hex4(at.segment) + ":" + hex4(at.offset) + " " +
                                  clash);
    }
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    machine_->memory.write8(machine::linear(at.segment, static_cast<uint16_t>(at.offset + i)), bytes[i]);
  }
  // One range up to the end of the segment, and the part that wrapped to its start.
  const uint32_t begin = machine::linear(at.segment, at.offset);
  // Sixteen bytes at offset 0xFFF8 give 8 before the wrap and 8 from offset 0, each range owned
  // separately.
  const size_t before_wrap = std::min<size_t>(bytes.size(), 0x10000u - at.offset);
  machine_->guard.own(begin, begin + static_cast<uint32_t>(before_wrap), "host buffer " + label);
  if (before_wrap < bytes.size()) {
    const uint32_t start = machine::linear(at.segment, 0);
    machine_->guard.own(start, start + static_cast<uint32_t>(bytes.size() - before_wrap), "host buffer " + label);
  }
  return at;
}

hw::FarPtr Session::place_zero(size_t count, const std::string& label) {
  return place(std::vector<uint8_t>(count, 0), label);
}

// The offset wraps within the segment as in place_at, so a block that wrapped reads back whole.
std::vector<uint8_t> Session::read(hw::FarPtr at, size_t count) const {
  std::vector<uint8_t> out(count);
  for (size_t i = 0; i < count; ++i) {
    out[i] = machine_->memory.read8(machine::linear(at.segment, static_cast<uint16_t>(at.offset + i)));
  }
  return out;
}

uint16_t Session::read_word(hw::FarPtr at) const {
  const std::vector<uint8_t> b = read(at, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

// The magic word lies at offset 6 of the info block and must be written before the call. Calling
// again overwrites both it and the saved AX.
CallResult Session::entry(uint16_t host_magic) {
  machine_->memory.write16(machine::linear(info_block_.segment, info_block_.offset + 6), host_magic);
  const CallResult r = backend_->call_entry(info_block_.segment, info_block_.offset);
  entry_result_ = r.ax;
  return r;
}

// The count must match exactly, since the driver takes a fixed number of words for each slot. A
// slot outside the table throws std::out_of_range from operation_at before that.
CallResult Session::call(unsigned slot, std::span<const uint16_t> words) {
  const Operation& op = operation_at(slot);
  if (words.size() != op.words) {
    throw std::invalid_argument(std::string(op.name) + " takes " + std::to_string(op.words) +
                                " words, given " + std::to_string(words.size()));
  }
  return backend_->call_slot(slot, words);
}

CallResult Session::call(std::string_view operation, std::initializer_list<uint16_t> words) {
  const std::optional<Operation> op = find_operation(operation);
  if (!op) throw std::invalid_argument("unknown operation " + std::string(operation));
  return call(op->slot, words);
}

void Session::limit_free_memory(uint16_t paragraphs) {
  machine::Dos& dos = machine_->dos;
  // Take every free paragraph, then give back exactly `paragraphs` from the
  // largest piece taken, as one free block after it.
  uint16_t biggest_segment = 0, biggest_size = 0;
  // Each round takes the largest free area whole, so the loop ends when no area is left. Of equal
  // areas the first taken is kept as the biggest.
  for (;;) {
    const uint16_t largest = dos.largest_free();
    if (largest == 0) break;
    const uint16_t seg = allocate_or_throw(dos, largest, "the memory limit");
    if (largest > biggest_size) biggest_size = largest, biggest_segment = seg;
  }
  if (paragraphs > 0) {
    // The sum is unsigned int, so 0xFFFF paragraphs don't wrap to 0. One paragraph more than asked
    // is needed for the control block of the freed area.
    if (biggest_size < paragraphs + 1u) {
      throw std::invalid_argument("cannot leave " + std::to_string(paragraphs) +
                                  " paragraphs free: only " + std::to_string(biggest_size) +
                                  " in the largest area");
    }
    // Taking 1000 paragraphs and leaving 100 shrinks the block to 899: one paragraph goes to the
    // new control block and 100 are free. With 0 asked, this is skipped and everything stays
    // taken.
    dos.resize(biggest_segment, static_cast<uint16_t>(biggest_size - paragraphs - 1));
  }
  dos.clear_log();
}

}  // namespace host
