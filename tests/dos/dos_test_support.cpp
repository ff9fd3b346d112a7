/*
 * Produces the inputs of the DOS tests and runs the command they examine. A seed is turned into
 * the text of a call script: data blocks come first, then the display is opened, then 250 random
 * steps refer to those blocks by name and draw around a view that the generator tracks as it goes.
 * Separately, the driver image is read afresh from disk and can be patched so that one table slot
 * leads to planted code. The last function runs a shell command and collects its output and exit
 * status.
 */
#include "tests/dos/dos_test_support.hpp"

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

#include "host/backends/mz_file.hpp"

namespace dostest {

namespace {

constexpr uint16_t kStubOffset = 0x57;
// The stubs end where the table begins: 0x57 + 28 = 0x73. Planted code any longer would overwrite
// the first slots.
constexpr uint16_t kStubBytes = 28;
constexpr uint16_t kTableOffset = 0x73;

std::string quoted_bytes(const std::vector<uint8_t>& bytes) {
  std::string s = "\"";
  char buf[8];
  for (uint8_t b : bytes) {
    // The quote and the backslash would end or alter the quoted string, so they are escaped like
    // unprintable bytes, always with two digits: byte 5 becomes \x05.
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
      s.push_back(static_cast<char>(b));
    } else {
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      s += buf;
    }
  }
  return s + "\"";
}

// A view: scale, window and origin such that the whole window maps inside
// columns 0 to 1023 and rows 0 to the last row of the script.
struct View {
  int scale, xmin, ymin, xmax, ymax, ox, oy;
};

}  // namespace

std::string generated_script(uint32_t seed, bool close, bool whole_screen) {
  const int kLastRow = whole_screen ? 767 : 505;
  std::mt19937 rng(seed);
  // Gives 0 to n - 1, and n must not be 0. Plain remainders of mt19937 give the same script for a
  // seed with every standard library; adding, removing or moving a draw changes all that follows
  // it.
  auto pick = [&](uint32_t n) { return static_cast<int>(rng() % n); };
  std::ostringstream s;
  s << "# generated, seed " << seed << "\n"
    << "data seg zero 2\ndata status zero 1\ndata ext zero 4\n";
  // Strings: printable text, overbars, control codes, the escape string.
  std::vector<std::string> counted, cstr;
  for (int i = 0; i < 6; ++i) {
    std::vector<uint8_t> text(static_cast<size_t>(1 + pick(24)));
    for (uint8_t& b : text) {
      const int k = pick(10);
      // Six in ten bytes are 0x20 to 0x7E, two in ten 0xA0 to 0xFE, and two in ten control codes,
      // zero among them.
      b = static_cast<uint8_t>(k < 6 ? 0x20 + pick(0x5F) : k < 8 ? 0xA0 + pick(0x5F) : pick(0x20));
    }
    s << "data t" << i << " counted " << quoted_bytes(text) << "\n";
    counted.push_back("@t" + std::to_string(i));
    // A zero would end a C string early. The counted form is already written, so it keeps its
    // zeros.
    for (uint8_t& b : text)
      if (b == 0) b = 'z';
    s << "data c" << i << " cstr " << quoted_bytes(text) << "\n";
    cstr.push_back("@c" + std::to_string(i));
  }
  s << "data escape bytes 0 0xFF\n";
  // This is entry 6. The stroke_text statements draw from seven entries and can reach it; the text
  // statements draw from six and cannot.
  counted.push_back("@escape");
  // A bitmap of up to 16 x 16 pixels, a point list, a read-back descriptor.
  {
    std::vector<uint8_t> bits(32);
    for (uint8_t& b : bits) b = static_cast<uint8_t>(rng());
    s << "data bitmap bytes";
    for (uint8_t b : bits) s << " " << int(b);
    s << "\ndata points words";
    // The 24 words are 12 points, the largest count plot_points is given below.
    for (int i = 0; i < 24; ++i) s << " " << (pick(8) == 0 ? pick(65536) - 32768 : pick(201) - 100);
    s << "\ndata band zero 6\n";
  }

  // Later views use scales 1 to max_scale, so none exceeds the value the display was opened with.
  const int max_scale = 4 + pick(3);
  s << "open_display @seg " << max_scale << " @status\npeek status 1\nget_scratch_buffer\n";

  View v{1, 0, 0, 1023, kLastRow, 0, 0};
  auto new_view = [&](int scale) {
    v.scale = scale;
    v.ox = pick(4) == 0 ? pick(300) : 0;
    v.oy = pick(4) == 0 ? pick(200) : 0;
    // The largest window that still ends at the last column and row. With scale 3 and ox 100, w is
    // 923 * 3 = 2769, and 2769 / 3 + 100 = 1023.
    const int w = (1023 - v.ox) * scale, h = (kLastRow - v.oy) * scale;
    v.xmin = pick(2000) - 1000;
    v.ymin = pick(2000) - 1000;
    v.xmax = v.xmin + (pick(3) == 0 ? pick(w + 1) : w);
    v.ymax = v.ymin + (pick(3) == 0 ? pick(h + 1) : h);
    s << "set_scale " << scale << "\nset_window " << v.xmin << " " << v.ymin << " " << v.xmax << " "
      << v.ymax << "\nset_origin " << v.ox << " " << v.oy << "\n";
  };
  new_view(1);
  // Mostly points in and around the window, now and then any 16-bit value.
  auto x = [&]() -> int {
    // Reads v at the time of the call, so points follow the latest view. A window from 0 to 1023
    // gives -50 to 1073.
    return pick(10) == 0 ? pick(65536) - 32768 : v.xmin - 50 + pick(v.xmax - v.xmin + 101);
  };
  auto y = [&]() -> int {
    return pick(10) == 0 ? pick(65536) - 32768 : v.ymin - 50 + pick(v.ymax - v.ymin + 101);
  };
  auto d = [&]() -> int { return pick(10) == 0 ? pick(65536) - 32768 : pick(401) - 200; };
  // One in eight sizes is -10 to 10, zero included; the others are 1 to 4.
  auto size = [&]() -> int { return pick(8) == 0 ? pick(21) - 10 : 1 + pick(4); };
  const char* rects[] = {"clear_rect", "fill_rect", "invert_rect"};
  const char* plain[] = {"xor_mode",      "normal_mode", "highlight_mode", "save_state",
                         "restore_state", "get_colour",  "get_scale",      "show_banner"};

  for (int step = 0; step < 250; ++step) {
    // Each value is equally likely. Lines have two cases and so come up twice as often, and only
    // 15 reaches the default.
    switch (pick(18)) {
      case 16: {
        // The bitmap as the host describes it, now and then inconsistently.
        const int w = 1 + pick(16), h = 1 + pick(16), code = pick(8);
        // An odd code swaps the sides. For w = 9 and h = 5, an even code gives 5 rows of 2 bytes,
        // an odd one 9 rows of 1 byte. At most 16 rows of 2 bytes are needed, the 32 bytes of the
        // bitmap.
        int rows = code % 2 ? w : h, bytes = ((code % 2 ? h : w) + 7) / 8;
        if (pick(10) == 0) rows = pick(40), bytes = pick(5);
        s << "blit_bitmap @bitmap " << rows << " " << bytes << " " << d() << " " << d() << " "
          << w - 1 << " " << h - 1 << " " << code << "\n";
        break;
      }
      case 17:
        switch (pick(4)) {
          case 0:
            s << "grid_dots " << 4 + pick(60) << "\n";
            break;
          case 1:
            s << "grid_dots_offset " << 4 + pick(60) << " " << d() << " " << d() << "\n";
            break;
          case 2:
            s << "plot_points " << pick(13) << " @points\n";
            break;
          default: {
            // Rows of bank 0 only, or any rows, some below the screen.
            const int start = whole_screen ? pick(800) : pick(480);
            // Without the whole screen the last row read is at most 511: start 479 allows 33 rows.
            const int count = 1 + pick(whole_screen ? 128 : std::min(128, 512 - start));
            s << "read_rows " << start << " " << count << " @band\npeek band 6\npeekptr band "
              << 1 + pick(64) << "\n";
            break;
          }
        }
        break;
      case 0:
        s << "set_colour " << pick(20) << "\n";
        break;
      case 1:
        new_view(1 + pick(max_scale));
        break;
      case 2:
        s << plain[pick(std::size(plain))] << "\n";
        break;
      case 3:
        s << "move_to " << x() << " " << y() << "\n";
        break;
      case 4:
        s << (pick(2) ? "move_rel " : "line_rel ") << d() << " " << d() << "\n";
        break;
      case 5:
        s << "dashed_line_rel " << d() << " " << d() << "\n";
        break;
      case 6:
        s << "dashed_line " << x() << " " << y() << " " << x() << " " << y() << "\n";
        break;
      case 7:
      case 8:
        s << "line " << x() << " " << y() << " " << x() << " " << y() << "\n";
        break;
      case 9:
        s << rects[pick(3)] << " " << x() << " " << y() << " " << x() << " " << y() << "\n";
        break;
      case 10:
        if (pick(2))
          s << "text " << counted[pick(6)] << " " << x() << " " << y() << "\n";
        else
          s << "text_rel " << counted[pick(6)] << " " << d() << " " << d() << "\n";
        break;
      case 11:
        // The number runs from 0 to 29 and the strings from 1 to 24 characters, so it can fall
        // short of the string or go past its end.
        s << (pick(2) ? "text_cstr " : "text_cstr_rel ") << pick(30) << " " << cstr[pick(6)] << " "
          << d() << " " << d() << "\n";
        break;
      case 12:
        if (pick(2))
          s << "stroke_text " << counted[pick(7)] << " " << x() << " " << y() << " " << size()
            << "\n";
        else
          s << "stroke_text_rel " << counted[pick(7)] << " " << d() << " " << d() << " " << size()
            << "\n";
        break;
      case 13:
        s << (pick(2) ? "stroke_text_cstr " : "stroke_text_cstr_rel ") << pick(30) << " "
          << cstr[pick(6)] << " " << d() << " " << d() << " " << size() << "\n";
        break;
      case 14:
        // The blocks given back and taken again: the table comes back as the
        // identity, so the scale is set again before anything draws.
        if (pick(4) == 0) {
          s << "free_buffers\nalloc_buffers @seg " << max_scale << " @status\npeek status 1\n"
            << "set_scale " << v.scale << "\n";
        } else {
          s << "get_extents @ext @ext+2\npeek ext 4\nno_operation " << pick(9) << " 0 0\n";
        }
        break;
      default:
        if (whole_screen && pick(2)) {
          // The cursor (either style) and the saved region, anywhere.
          if (pick(3) == 0) {
            s << "set_cursor_style " << pick(2) << " " << pick(40) << "\n";
          } else if (pick(2)) {
            s << "place_cursor " << (pick(8) != 0) << " " << x() << " " << y() << "\n";
          } else if (pick(2)) {
            const int x1 = pick(1024), y1 = pick(768);
            // The second corner is never left of or above the first, but may lie off the screen,
            // as far as column 1422.
            s << "save_region " << x1 << " " << y1 << " " << x1 + pick(400) << " " << y1 + pick(200) << "\n";
          } else {
            // Nothing records whether a region was saved, so this may also come before any
            // save_region.
            s << "restore_region\n";
          }
          break;
        }
        s << "open_display @seg " << max_scale << " @status\npeek seg 2\n";
        // Sends scale, window and origin again after the reopening, so that v and the driver agree
        // before the next point is drawn.
        new_view(v.scale);
        break;
    }
  }
  if (close) s << "close_display\n";
  return s.str();
}

std::vector<uint8_t> image_file() {
  std::ifstream in(VGW_IMAGE_PATH, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot open ") + VGW_IMAGE_PATH);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

std::vector<uint8_t> image_with_planted_slot(unsigned slot, const std::vector<uint8_t>& code,
                                             bool then_enter) {
  std::vector<uint8_t> file = image_file();
  const host::MzFile mz = host::MzFile::parse(file);
  // Image offsets count from the end of the MZ header, whose size is given in paragraphs of 16
  // bytes.
  const size_t base = size_t{mz.header_paragraphs} * 16;
  auto word = [&](size_t at) {
    return static_cast<uint16_t>(file[base + at] | (file[base + at + 1] << 8));
  };
  auto set_word = [&](size_t at, uint16_t v) {
    file[base + at] = static_cast<uint8_t>(v);
    file[base + at + 1] = static_cast<uint8_t>(v >> 8);
  };
  const size_t entry_at = kTableOffset + 2 * slot;
  // Read before the slot is redirected below; afterwards the driver's own entry would be lost.
  const uint16_t entry = word(entry_at);
  std::vector<uint8_t> planted = code;
  if (then_enter) {
    // The near jump E9 takes 3 bytes and counts from the instruction after it. With 3 bytes of
    // code, after is 0x5D, and an entry at 0x300 gives rel 0x2A3. An entry further down wraps
    // around in 16 bits.
    const uint16_t after = static_cast<uint16_t>(kStubOffset + planted.size() + 3);
    const uint16_t rel = static_cast<uint16_t>(entry - after);
    planted.insert(planted.end(),
                   {0xE9, static_cast<uint8_t>(rel), static_cast<uint8_t>(rel >> 8)});
  }
  if (planted.size() > kStubBytes)
    throw std::invalid_argument("planted code longer than the stubs");
  for (size_t i = 0; i < planted.size(); ++i) file[base + kStubOffset + i] = planted[i];
  set_word(entry_at, kStubOffset);
  return file;
}

CommandRun run_command(const std::string& arguments, const std::string& environment,
                       bool with_errors) {
  // The shell splits this line, so arguments with spaces or special characters must come already
  // quoted.
  const std::string command = (environment.empty() ? "" : "env " + environment + " ") +
                              VGW1024_COMMAND + " " + arguments +
                              (with_errors ? " 2>&1" : " 2>/dev/null");
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, "popen failed"};
  std::string out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  // The output has been read to its end by now, so the command cannot be stuck on a full pipe
  // while pclose waits for it.
  const int status = pclose(pipe);
  // The exit status means something only after a normal exit; otherwise the status is -1, as when
  // popen fails.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace dostest
