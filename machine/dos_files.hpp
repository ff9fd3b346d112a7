// DOS's file services and its overlay loader, over files of the host machine
// that are given DOS names, and the current program's PSP (62h). A program
// that runs in DOS's place (VGWREC loading the driver and writing its log)
// gets DOS's own results and error codes. Every call is logged.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace machine {

class Memory;

struct DosFileCall {
  uint16_t ax;       // the function in AH (and AL where it takes one)
  std::string name;  // the path passed, or the handle's file
  bool carry = false;
  uint16_t result = 0;  // AX after the call: a handle, a count, or the error code
};

class DosFiles {
 public:
  static constexpr uint16_t kErrorFileNotFound = 2;
  static constexpr uint16_t kErrorTooManyOpenFiles = 4;
  static constexpr uint16_t kErrorAccessDenied = 5;
  static constexpr uint16_t kErrorBadHandle = 6;
  static constexpr uint16_t kErrorBadFormat = 0x0B;
  static constexpr uint16_t kErrorBadAccessCode = 0x0C;

  struct Reply {
    bool carry = false;
    uint16_t ax = 0;
  };

  explicit DosFiles(Memory& memory) : memory_(memory) {}

  // A host file that programs reach under `dos_name` (compared without
  // regard to case). A file created under the name goes to `host_path`.
  void attach(const std::string& dos_name, const std::string& host_path);
  void set_current_psp(uint16_t segment) { psp_ = segment; }
  uint16_t current_psp() const { return psp_; }  // 62h, BX out

  Reply create(uint16_t ds, uint16_t dx);              // 3Ch (attributes ignored)
  Reply open(uint16_t ds, uint16_t dx, uint8_t mode);  // 3Dh
  Reply close(uint16_t handle);                        // 3Eh
  Reply read(uint16_t handle, uint16_t ds, uint16_t dx, uint16_t count);   // 3Fh
  Reply write(uint16_t handle, uint16_t ds, uint16_t dx, uint16_t count);  // 40h
  Reply commit(uint16_t handle);                                           // 68h
  // 4B03h: loads the MZ file named at DS:DX as an overlay: its load image at
  // the segment of the parameter block's first word, every relocated word
  // increased by its second. DOS checks nothing of the memory it writes.
  Reply load_overlay(uint16_t ds, uint16_t dx, uint16_t es, uint16_t bx);

  const std::vector<DosFileCall>& log() const { return log_; }

 private:
  struct OpenFile {
    std::string host_path;
    std::vector<uint8_t> bytes;  // for reading: the file as opened
    uint32_t position = 0;
    bool writes = false;
  };
  static constexpr uint16_t kFirstHandle = 5;  // 0 to 4 are the standard devices
  static constexpr uint16_t kMaxHandles = 20;

  std::string name_at(uint16_t ds, uint16_t dx) const;
  const std::string* host_path(const std::string& dos_name) const;
  Reply logged(uint16_t ax, const std::string& name, Reply r);
  Reply new_handle(OpenFile file, const std::string& name, uint16_t ax);

  Memory& memory_;
  uint16_t psp_ = 0;
  std::map<std::string, std::string> names_;  // upper-case DOS name -> host path
  std::map<uint16_t, OpenFile> open_;
  std::vector<DosFileCall> log_;
};

}  // namespace machine
