// The real image runs on an 80386: its code may hold no instruction a 386 does
// not have. Unicorn executes later instructions (CMOV, BSWAP, ...) on every
// CPU model, so the emulated tests would not notice them; this test
// disassembles the image's code instead.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/backends/mz_file.hpp"

namespace {

// Mnemonics of the 80386 as objdump prints them (AT&T syntax), without the
// operand-size suffix b, w or l that objdump may add.
const std::set<std::string>& i386_mnemonics() {
  static const std::set<std::string> names = {
      "aaa",  "aad",   "aam",   "aas",    "adc",    "add",    "and",    "arpl",   "bound",
      "bsf",  "bsr",   "bt",    "btc",    "btr",    "bts",    "call",   "lcall",  "cbtw",
      "cwtl", "cwtd",  "cltd",  "clc",    "cld",    "cli",    "clts",   "cmc",    "cmp",
      "cmps", "daa",   "das",   "dec",    "div",    "enter",  "hlt",    "idiv",   "imul",
      "in",   "inc",   "ins",   "int",    "int3",   "into",   "iret",   "ja",     "jae",
      "jb",   "jbe",   "je",    "jne",    "jg",     "jge",    "jl",     "jle",    "jo",
      "jno",  "jp",    "jnp",   "js",     "jns",    "jcxz",   "jecxz",  "jmp",    "ljmp",
      "lahf", "lar",   "lds",   "les",    "lfs",    "lgs",    "lss",    "lea",    "leave",
      "lgdt", "lidt",  "lldt",  "lmsw",   "lods",   "loop",   "loope",  "loopne", "lsl",
      "ltr",  "mov",   "movs",  "movsbw", "movsbl", "movswl", "movzbw", "movzbl", "movzwl",
      "mul",  "neg",   "nop",   "not",    "or",     "out",    "outs",   "pop",    "popa",
      "popf", "push",  "pusha", "pushf",  "rcl",    "rcr",    "rol",    "ror",    "ret",
      "lret", "sahf",  "sal",   "sar",    "shl",    "shr",    "shld",   "shrd",   "sbb",
      "scas", "seta",  "setae", "setb",   "setbe",  "sete",   "setne",  "setg",   "setge",
      "setl", "setle", "seto",  "setno",  "setp",   "setnp",  "sets",   "setns",  "sgdt",
      "sidt", "sldt",  "smsw",  "stc",    "std",    "sti",    "stos",   "str",    "sub",
      "test", "verr",  "verw",  "xchg",   "xlat",   "xor",
  };
  return names;
}

// Prefixes objdump prints before a mnemonic, or alone when nothing uses them.
const std::set<std::string>& i386_prefixes() {
  static const std::set<std::string> names = {
      "rep", "repz", "repe", "repnz", "repne",  "lock",   "cs",     "ds",
      "es",  "ss",   "fs",   "gs",    "data16", "data32", "addr16", "addr32",
  };
  return names;
}

// Empty if the instruction text (mnemonic and operands, as objdump prints
// them) is an 80386 instruction, otherwise why it is not.
std::string not_on_a_386(const std::string& text) {
  std::istringstream in(text);
  std::string token;
  std::string mnemonic;
  while (in >> token) {
    if (i386_prefixes().count(token) == 0) {
      mnemonic = token;
      break;
    }
  }
  if (mnemonic.empty()) return "";  // a prefix on its own
  std::string operands;
  std::getline(in >> std::ws, operands);
  if (mnemonic == "(bad)") return "undecodable bytes";
  for (const char* reg : {"%xmm", "%ymm", "%zmm", "%mm", "%st", "%k", "%cr4", "%r"}) {
    if (operands.find(reg) != std::string::npos) return "register " + std::string(reg) + " operand";
  }
  std::string base = mnemonic;
  if (i386_mnemonics().count(base) == 0 && base.size() > 1) {
    const char suffix = base.back();
    if (suffix == 'b' || suffix == 'w' || suffix == 'l') base.pop_back();
  }
  if (i386_mnemonics().count(base) == 0) return "mnemonic " + mnemonic;
  // NOP with an operand is the multi-byte NOP (0F 1F) of later processors.
  if (base == "nop" && !operands.empty()) return "multi-byte nop";
  return "";
}

struct Case {
  const char* text;
  bool allowed;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

// "cmovne %eax,%edx" as case 24 is named "24_cmovne".
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char* c = info.param.text; *c != '\0' && *c != ' '; ++c) {
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  }
  return name;
}

class ClassifierTest : public ::testing::TestWithParam<Case> {};

TEST_P(ClassifierTest, Classifies) {
  const Case c = GetParam();
  EXPECT_EQ(not_on_a_386(c.text).empty(), c.allowed) << c.text << ": " << not_on_a_386(c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Instructions, ClassifierTest,
    ::testing::Values(
        // 386 code as the compiler and the far entries produce it
        Case{"mov    %al,%cs:0x1e", true}, Case{"movzbl 0x1e,%ebx", true},
        Case{"lea    0x24d(%ecx,%ecx,2),%si", true}, Case{"rep movsw %ds:(%si),%es:(%di)", true},
        Case{"calll  0x2cf", true}, Case{"retl", true}, Case{"lret   $0x12", true},
        Case{"lss    %cs:0x0,%esp", true}, Case{"jmp    *%cs:0x6", true}, Case{"pushal", true},
        Case{"popfl", true}, Case{"setb   %al", true}, Case{"shld   $0x4,%eax,%edx", true},
        Case{"imul   $0x3,%eax,%eax", true}, Case{"out    %ax,(%dx)", true},
        Case{"int    $0x21", true}, Case{"nop", true}, Case{"xchg   %ax,%ax", true},
        Case{"addr32 call 0x10", true}, Case{"cltd", true}, Case{"cwtl", true},
        Case{"mov    %fs:0x1(%bx),%ah", true}, Case{"data16", true},
        // later processors
        Case{"cmovne %eax,%edx", false}, Case{"cmovl  %ecx,%eax", false},
        Case{"bswap  %eax", false}, Case{"cmpxchg %ecx,(%ebx)", false},
        Case{"xadd   %eax,(%edx)", false}, Case{"invd", false}, Case{"wbinvd", false},
        Case{"invlpg (%eax)", false}, Case{"cpuid", false}, Case{"rdtsc", false},
        Case{"rdmsr", false}, Case{"cmpxchg8b (%esi)", false}, Case{"ud2", false},
        Case{"sysenter", false}, Case{"nopw   0x0(%eax,%eax,1)", false},
        Case{"nopl   0x0(%eax)", false}, Case{"popcnt %eax,%edx", false},
        Case{"movbe  (%eax),%edx", false}, Case{"mov    %cr4,%eax", false},
        // floating point, MMX, SSE
        Case{"fldl   (%eax)", false}, Case{"fistp  (%esp)", false}, Case{"fwait", false},
        Case{"movd   %eax,%mm0", false}, Case{"movq   %mm0,%mm1", false}, Case{"emms", false},
        Case{"pxor   %xmm0,%xmm0", false}, Case{"movaps %xmm1,(%eax)", false},
        Case{"(bad)", false}),
    case_name);

// The image's code ranges: the header's jump and return stubs, then from
// driver_entry to the end of the code. The rest of the header and everything
// after the code are data.
struct Range {
  uint32_t begin, end;
};

std::string disassemble(const std::string& path, Range range) {
  const std::string command = "objdump -D -b binary -m i386 -M addr16,data16 --start-address=" +
                              std::to_string(range.begin) +
                              " --stop-address=" + std::to_string(range.end) + " '" + path +
                              "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return "";
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  return out;
}

void expect_only_80386_instructions(const std::string& image_path) {
  SCOPED_TRACE(image_path);
  const host::MzFile mz = host::MzFile::read(image_path);
  const std::filesystem::path flat =
      std::filesystem::path(::testing::TempDir()) /
      // One file per image: CTest runs the images' tests side by side.
      (std::filesystem::path(image_path).stem().string() + "_load_image.bin");
  {
    std::ofstream out(flat, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(mz.load_image.data()),
              static_cast<std::streamsize>(mz.load_image.size()));
    ASSERT_TRUE(out.good()) << flat;
  }
  const uint32_t code_end = mz.symbol("vgw_code_end");
  ASSERT_GT(code_end, 0xDBu);
  ASSERT_LE(code_end, mz.load_size());

  uint32_t instructions = 0;
  for (const Range range : {Range{0x00, 0x03}, Range{0x57, 0x73}, Range{0xDB, code_end}}) {
    std::istringstream lines(disassemble(flat.string(), range));
    std::string line;
    while (std::getline(lines, line)) {
      // "  addr:\tbytes\tinstruction"; continuation lines carry bytes only.
      const size_t first_tab = line.find('\t');
      if (first_tab == std::string::npos || line.find(':') > first_tab) continue;
      const size_t second_tab = line.find('\t', first_tab + 1);
      if (second_tab == std::string::npos) continue;
      const std::string text = line.substr(second_tab + 1);
      ++instructions;
      const std::string reason = not_on_a_386(text);
      EXPECT_TRUE(reason.empty()) << reason << ": " << line;
    }
  }
  // The far entries alone are more than a hundred instructions: objdump ran.
  EXPECT_GT(instructions, 100u);
  std::filesystem::remove(flat);
}

TEST(InstructionSetTest, ImageCodeUsesOnly80386Instructions) {
  expect_only_80386_instructions(VGW_IMAGE_PATH);
}

// The recorder stands in the driver's place on the same PCs.
TEST(InstructionSetTest, RecorderCodeUsesOnly80386Instructions) {
  expect_only_80386_instructions(VGW_RECORDER_PATH);
}

}  // namespace
