// A host program's side of the driver: builds the machine and its memory map,
// loads the image into a DOS block, calls driver_entry, and then makes table
// calls the way the host does, with data it places in its own memory.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/backends/backend.hpp"
#include "host/backends/interrupt_injector.hpp"
#include "host/backends/memory_map.hpp"
#include "host/backends/mz_file.hpp"
#include "host/backends/operations.hpp"
#include "machine/machine.hpp"
#include "platform/hw.hpp"

namespace host {

struct SessionOptions {
  BackendKind backend = BackendKind::emulated;
  std::string image_path = VGW_IMAGE_PATH;
  // The image already read (sessions made by the thousand share one); when
  // unset the session reads image_path.
  std::shared_ptr<const MzFile> image;
  uint16_t load_paragraph = kDefaultLoadParagraph;
  uint16_t host_magic = 0xA55A;
  bool call_entry = true;  // call driver_entry before returning from the constructor
  // After driver_entry: leave exactly this many paragraphs free, in one area.
  std::optional<uint16_t> free_paragraphs;
  // The DOS block the host loads the image into, in paragraphs (at least the
  // image's size); by default the image's size and a little slack. A fixed
  // block keeps the rest of the arena where it is for images of any size.
  std::optional<uint16_t> image_block_paragraphs;
  // Host files that DOS's file services and overlay loader reach under a DOS
  // name (the recorder's driver and its log): (DOS name, host path).
  std::vector<std::pair<std::string, std::string>> dos_files;
  // The host's environment, NAME=value strings, found through its PSP.
  std::vector<std::string> environment;
  // Hardware interrupts during the calls. Every session with them on gets the
  // handler and its vector in low memory; the emulated backend takes them.
  InterruptSettings interrupts;
  // The display adapter: the ATI VGA Wonder, or a card with a VESA BIOS.
  machine::AdapterConfig adapter;
};

// Makes the host load VGWREC.EXE in the driver's place: the recorder finds
// the driver options.image_path names and writes its log to `recording`,
// both through DOS and the host's environment. With flush_every_call the
// recorder hands each call to DOS as it returns (VGWREC_FLUSH=CALL), so that
// the recording holds the whole session however the script ends.
void stand_in_recorder(SessionOptions& options, const std::string& recording,
                       bool flush_every_call = true,
                       const std::string& recorder_path = VGW_RECORDER_PATH);

class Session {
 public:
  explicit Session(const SessionOptions& options);

  machine::Machine& machine() { return *machine_; }
  const machine::Machine& machine() const { return *machine_; }
  Backend& backend() { return *backend_; }
  BackendKind kind() const { return backend_->kind(); }
  uint16_t load_segment() const { return options_.load_paragraph; }
  uint16_t host_segment() const { return host_segment_; }
  uint16_t image_block_paragraphs() const { return image_block_; }  // the DOS block the image was loaded into
  const MzFile& image() const { return *image_; }

  // Places bytes in the host's data area and hands them to the driver: the
  // guard lets the driver write there. Returns the block's far address.
  hw::FarPtr place(std::span<const uint8_t> bytes, const std::string& label);
  hw::FarPtr place_zero(size_t count, const std::string& label);
  // Places bytes at a far address of the host's choosing (the offset wraps
  // within the segment, as the driver's reads do), anywhere in conventional
  // memory that is neither the image's block, a memory-control block nor the
  // host's stack; throws std::invalid_argument otherwise.
  hw::FarPtr place_at(hw::FarPtr at, std::span<const uint8_t> bytes, const std::string& label);
  std::vector<uint8_t> read(hw::FarPtr at, size_t count) const;
  uint16_t read_word(hw::FarPtr at) const;

  // driver_entry with a HostInfoBlock of host_magic (the constructor makes this call).
  CallResult entry(uint16_t host_magic);
  hw::FarPtr info_block() const { return info_block_; }
  uint16_t entry_result() const { return entry_result_; }

  // A table call, argument words in push order; a far pointer is two words,
  // segment first. Throws std::invalid_argument on a wrong word count.
  CallResult call(unsigned slot, std::span<const uint16_t> words);
  CallResult call(unsigned slot, std::initializer_list<uint16_t> words) {
    return call(slot, std::span<const uint16_t>(words.begin(), words.size()));
  }
  CallResult call(std::string_view operation, std::initializer_list<uint16_t> words);

  // Leaves exactly `paragraphs` free in one area of the arena.
  void limit_free_memory(uint16_t paragraphs);

 private:
  SessionOptions options_;
  std::unique_ptr<machine::Machine> machine_;
  std::shared_ptr<const MzFile> image_;
  std::unique_ptr<Backend> backend_;
  uint16_t host_segment_ = 0;
  uint16_t image_block_ = 0;
  uint16_t data_next_ = 0;  // next free offset of the host's data area
  hw::FarPtr info_block_{0, 0};
  uint16_t entry_result_ = 0;
};

}  // namespace host
