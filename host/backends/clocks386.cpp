/*
 * Decodes one 16-bit instruction with Capstone and turns it into an InstructionCost. classify
 * first records what the instruction may do to SS and the stack pointer, then takes base clocks
 * from the operand form, and last adds the extras for prefixes and addressing and counts the
 * components. The order matters: classify_stack_step reads moves_stack and charge reads repeated,
 * so each must be set before the call that uses it. Bytes that do not decode keep the struct's
 * cautious defaults, which say that SP may move and SS may be loaded.
 */
#include "host/backends/clocks386.hpp"

#include <capstone/capstone.h>

#include <cstring>
#include <stdexcept>

namespace host {

namespace {

// The class keeps the handle as a size_t, so Capstone's types stay out of the header; this turns
// it back into what the library takes.
csh engine(size_t handle) { return static_cast<csh>(handle); }

// Only these count as repeated when a REP prefix stands before them, so a REP byte on another
// instruction does not get it charged by the repetition.
bool is_string(unsigned id) {
  switch (id) {
    case X86_INS_MOVSB: case X86_INS_MOVSW: case X86_INS_MOVSD:
    case X86_INS_STOSB: case X86_INS_STOSW: case X86_INS_STOSD:
    case X86_INS_LODSB: case X86_INS_LODSW: case X86_INS_LODSD:
    case X86_INS_CMPSB: case X86_INS_CMPSW: case X86_INS_CMPSD:
    case X86_INS_SCASB: case X86_INS_SCASW: case X86_INS_SCASD:
    case X86_INS_INSB: case X86_INS_INSW: case X86_INS_INSD:
    case X86_INS_OUTSB: case X86_INS_OUTSW: case X86_INS_OUTSD:
      return true;
    default:
      return false;
  }
}

// The operands in Intel order: operand 0 is the destination.
struct Form {
  // Number of slots filled, at most 4. The predicates test it first, so asking about an operand
  // that the instruction does not have gives false.
  int count = 0;
  x86_op_type kind[4] = {};
  uint8_t size[4] = {};
  // Set when a memory operand has both a base and an index, as [BX+SI] does; classify charges one
  // more clock for it.
  bool two_register_address = false;

  bool mem(int i) const { return i < count && kind[i] == X86_OP_MEM; }
  bool imm(int i) const { return i < count && kind[i] == X86_OP_IMM; }
  bool sreg(int i) const { return i < count && kind[i] == X86_OP_REG && is_sreg[i]; }
  // MUL has its memory source at operand 0 but IMUL r,m,i has it at operand 1, so the
  // multiplications look through the operands instead of asking for one.
  bool any_mem() const { return mem(0) || mem(1) || mem(2); }
  bool is_sreg[4] = {};
};

bool segment_register(x86_reg r) {
  return r == X86_REG_CS || r == X86_REG_DS || r == X86_REG_ES || r == X86_REG_FS ||
         r == X86_REG_GS || r == X86_REG_SS;
}

// Copies out what the table needs and cuts the operand count to 4, the length of the arrays in
// Form.
Form form_of(const cs_x86& x) {
  Form f;
  f.count = x.op_count < 4 ? x.op_count : 4;
  for (int i = 0; i < f.count; ++i) {
    const cs_x86_op& op = x.operands[i];
    f.kind[i] = op.type;
    f.size[i] = op.size;
    if (op.type == X86_OP_REG) f.is_sreg[i] = segment_register(op.reg);
    if (op.type == X86_OP_MEM && op.mem.base != X86_REG_INVALID && op.mem.index != X86_REG_INVALID) {
      f.two_register_address = true;
    }
  }
  return f;
}

// The clocks of the 80386 in real mode, by instruction and operand form
// (r register, m memory, i immediate), from the processor's published
// instruction timings. Transfers list their clocks without m.
void charge(unsigned id, const Form& f, const cs_x86& x, InstructionCost& c) {
  const bool m0 = f.mem(0), m1 = f.mem(1);
  // The width is that of operand 0. An instruction without operands counts as 2 bytes wide, so
  // neither flag is set for it.
  const bool wide32 = (f.count > 0 ? f.size[0] : 2) == 4;
  const bool byte = (f.count > 0 ? f.size[0] : 2) == 1;
  // Both helpers leave m out: it depends on the instruction landed on, which is known only when
  // ClockCount steps to it.
  auto transfer = [&](uint16_t clocks) { c.clocks = clocks, c.transfer = true; };
  auto conditional = [&](uint16_t not_taken, uint16_t taken) {
    c.clocks = not_taken, c.taken = taken, c.transfer = true, c.conditional = true;
  };
  switch (id) {
    case X86_INS_MOV:
      // The segment register forms are tested first because they have costs of their own: loading
      // DS from memory is 5, loading AX from memory is 4.
      if (f.sreg(0)) c.clocks = m1 ? 5 : 2;       // MOV sreg, r/m
      else if (f.sreg(1)) c.clocks = 2;           // MOV r/m, sreg
      else c.clocks = m1 ? 4 : 2;                 // m,r 2; r,m 4; r,i 2; m,i 2
      return;
    case X86_INS_MOVZX: case X86_INS_MOVSX:
      c.clocks = m1 ? 6 : 3;
      return;
    case X86_INS_ADD: case X86_INS_ADC: case X86_INS_SUB: case X86_INS_SBB:
    case X86_INS_AND: case X86_INS_OR: case X86_INS_XOR:
      c.clocks = m0 ? 7 : m1 ? 6 : 2;
      return;
    case X86_INS_CMP:
      // CMP does not write its result back, so a memory operand 0 costs 5 here against 7 for ADD.
      c.clocks = m0 ? 5 : m1 ? 6 : 2;
      return;
    case X86_INS_TEST:
      c.clocks = (m0 || m1) ? 5 : 2;
      return;
    case X86_INS_INC: case X86_INS_DEC: case X86_INS_NEG: case X86_INS_NOT:
      c.clocks = m0 ? 6 : 2;
      return;
    case X86_INS_SHL: case X86_INS_SAL: case X86_INS_SHR: case X86_INS_SAR:
    case X86_INS_ROL: case X86_INS_ROR: case X86_INS_SHLD: case X86_INS_SHRD:
      c.clocks = m0 ? 7 : 3;
      return;
    case X86_INS_RCL: case X86_INS_RCR:
      c.clocks = m0 ? 10 : 9;
      return;
    case X86_INS_LEA:
      c.clocks = 2;
      return;
    case X86_INS_XCHG:
      c.clocks = (m0 || m1) ? 5 : 3;
      return;
    case X86_INS_PUSH:
      c.clocks = m0 ? 5 : 2;
      return;
    case X86_INS_POP:
      c.clocks = f.sreg(0) ? 7 : m0 ? 5 : 4;
      return;
    case X86_INS_PUSHAW: case X86_INS_PUSHAL:
      c.clocks = 18;
      return;
    case X86_INS_POPAW: case X86_INS_POPAL:
      c.clocks = 24;
      return;
    case X86_INS_PUSHF: case X86_INS_PUSHFD:
      c.clocks = 4;
      return;
    case X86_INS_POPF: case X86_INS_POPFD:
      c.clocks = 5;
      return;
    case X86_INS_CBW: case X86_INS_CWDE:
      c.clocks = 3;
      return;
    case X86_INS_CWD: case X86_INS_CDQ:
      c.clocks = 2;
      return;
    // Early-out multiplication: the timings give a range; the worst case is
    // charged. Division takes a fixed time.
    case X86_INS_MUL: case X86_INS_IMUL:
      // A 16-bit IMUL with a memory source is charged 22 + 3 = 25, a byte MUL of a register 14.
      c.clocks = static_cast<uint16_t>((byte ? 14 : wide32 ? 38 : 22) + (f.any_mem() ? 3 : 0));
      return;
    case X86_INS_DIV:
      c.clocks = static_cast<uint16_t>((byte ? 14 : wide32 ? 38 : 22) + (m0 ? 3 : 0));
      return;
    case X86_INS_IDIV:
      c.clocks = static_cast<uint16_t>((byte ? 19 : wide32 ? 43 : 27) + (m0 ? 3 : 0));
      return;
    case X86_INS_JMP:
      transfer(m0 ? 10 : 7);
      return;
    case X86_INS_LJMP:
      transfer(m0 ? 17 : 12);
      return;
    case X86_INS_CALL:
      transfer(m0 ? 10 : 7);
      return;
    case X86_INS_LCALL:
      transfer(m0 ? 22 : 17);
      return;
    case X86_INS_RET:
      transfer(10);
      return;
    case X86_INS_RETF:
      transfer(18);
      return;
    case X86_INS_IRET: case X86_INS_IRETD:
      // IRET, INT and INT3 are charged flat: they are not marked as transfers, so the instruction
      // that follows them in the trace adds no m.
      c.clocks = 22;
      return;
    case X86_INS_INT:
      c.clocks = 37;
      return;
    case X86_INS_INT3:
      c.clocks = 33;
      return;
    case X86_INS_JCXZ: case X86_INS_JECXZ:
      // Falling through costs 5, jumping 9 + m; ClockCount adds the difference of 4 and the m when
      // the next address shows that the jump was taken.
      conditional(5, 9);
      return;
    case X86_INS_LOOP: case X86_INS_LOOPE: case X86_INS_LOOPNE:
      // The cost is the same both ways, so a taken LOOP adds only its m.
      conditional(11, 11);
      return;
    case X86_INS_IN:
      // Operand 1 is the port: an immediate port costs 12, one in DX 13. For OUT the port is
      // operand 0.
      c.clocks = f.imm(1) ? 12 : 13, c.io = true;
      return;
    case X86_INS_OUT:
      c.clocks = f.imm(0) ? 10 : 11, c.io = true;
      return;
    case X86_INS_CLD: case X86_INS_STD: case X86_INS_CLC: case X86_INS_STC: case X86_INS_CMC:
    case X86_INS_LAHF:
      c.clocks = 2;
      return;
    case X86_INS_CLI: case X86_INS_STI: case X86_INS_SAHF: case X86_INS_NOP:
      c.clocks = 3;
      return;
    case X86_INS_HLT:
      c.clocks = 5;
      return;
    case X86_INS_LDS: case X86_INS_LES: case X86_INS_LFS: case X86_INS_LGS: case X86_INS_LSS:
      c.clocks = 7;
      return;
    case X86_INS_ENTER:
      c.clocks = 10;
      return;
    case X86_INS_LEAVE:
      c.clocks = 4;
      return;
    case X86_INS_BT:
      c.clocks = m0 ? (f.imm(1) ? 6 : 12) : 3;
      return;
    case X86_INS_BTS: case X86_INS_BTR: case X86_INS_BTC:
      c.clocks = m0 ? (f.imm(1) ? 8 : 13) : 6;
      return;
    case X86_INS_BSF: case X86_INS_BSR:
      c.clocks = static_cast<uint16_t>((m1 ? 13 : 10) + 3 * 8);  // 10 + 3n, n a typical 8
      return;
    case X86_INS_XLATB:
      c.clocks = 5;
      return;
    case X86_INS_BOUND:
      c.clocks = 10;
      return;
    case X86_INS_MOVSB: case X86_INS_MOVSW: case X86_INS_MOVSD:
      c.clocks = c.repeated ? 7 : 7, c.per_repeat = 4;
      return;
    case X86_INS_STOSB: case X86_INS_STOSW: case X86_INS_STOSD:
      // With REP, clocks is charged on the first visit and per_repeat on each later one: a trace
      // that visits a REP STOSW four times in a row costs 5 + 3 * 5 = 20. Without REP the whole
      // cost is 4.
      c.clocks = c.repeated ? 5 : 4, c.per_repeat = 5;
      return;
    case X86_INS_LODSB: case X86_INS_LODSW: case X86_INS_LODSD:
      c.clocks = 5, c.per_repeat = 6;
      return;
    case X86_INS_CMPSB: case X86_INS_CMPSW: case X86_INS_CMPSD:
      c.clocks = c.repeated ? 5 : 10, c.per_repeat = 9;
      return;
    case X86_INS_SCASB: case X86_INS_SCASW: case X86_INS_SCASD:
      c.clocks = c.repeated ? 5 : 7, c.per_repeat = 8;
      return;
    default:
      break;
  }
  (void)x;
  // Reached only from the default case, as the others return. A new case that ended in break would
  // be marked unknown and have its clocks replaced.
  c.known = false;
  c.clocks = 4;
}

// Whether the instruction may change SP or ESP: the registers the decoder
// says it writes, and every instruction that uses the stack, since the
// decoder leaves the stack pointer out of some of their lists (RETF, ENTER,
// IRET, INT, the pushes and pops of segment registers).
bool moves_stack(csh h, const cs_insn* insn) {
  switch (insn->id) {
    case X86_INS_PUSH: case X86_INS_POP: case X86_INS_PUSHAW: case X86_INS_PUSHAL:
    case X86_INS_POPAW: case X86_INS_POPAL: case X86_INS_PUSHF: case X86_INS_PUSHFD:
    case X86_INS_POPF: case X86_INS_POPFD: case X86_INS_CALL: case X86_INS_LCALL:
    case X86_INS_RET: case X86_INS_RETF: case X86_INS_IRET: case X86_INS_IRETD:
    case X86_INS_INT: case X86_INS_INT1: case X86_INS_INT3: case X86_INS_INTO:
    case X86_INS_ENTER: case X86_INS_LEAVE: case X86_INS_LSS:
      return true;
    default:
      break;
  }
  if (cs_insn_group(h, insn, X86_GRP_CALL) || cs_insn_group(h, insn, X86_GRP_RET) ||
      cs_insn_group(h, insn, X86_GRP_INT) || cs_insn_group(h, insn, X86_GRP_IRET)) {
    return true;
  }
  cs_regs read, written;
  uint8_t read_count = 0, written_count = 0;
  // When Capstone cannot give the register lists the answer is yes, so the stack pointer is not
  // taken as unchanged.
  if (cs_regs_access(h, insn, read, &read_count, written, &written_count) != CS_ERR_OK) return true;
  for (uint8_t i = 0; i < written_count; ++i) {
    if (written[i] == X86_REG_SP || written[i] == X86_REG_ESP || written[i] == X86_REG_SPL) return true;
  }
  return false;
}

// Whether the instruction may load SS: MOV SS, POP SS, LSS, or any other
// that the decoder says writes it.
bool loads_ss(csh h, const cs_insn* insn) {
  if (insn->id == X86_INS_LSS) return true;
  const cs_x86& x = insn->detail->x86;
  if ((insn->id == X86_INS_MOV || insn->id == X86_INS_POP) && x.op_count > 0 &&
      x.operands[0].type == X86_OP_REG && x.operands[0].reg == X86_REG_SS) {
    return true;
  }
  cs_regs read, written;
  uint8_t read_count = 0, written_count = 0;
  if (cs_regs_access(h, insn, read, &read_count, written, &written_count) != CS_ERR_OK) return true;
  for (uint8_t i = 0; i < written_count; ++i) {
    if (written[i] == X86_REG_SS) return true;
  }
  return false;
}

// The instruction's fixed effect on SP, where it has one. The stack is 16-bit
// (real mode), so pushes, pops, calls and returns move SP by the operand
// size, which the operand-size prefix makes 32 bits; ADD and SUB of an
// immediate to SP or ESP add a constant. INT n adds nothing: the emulator
// answers it without a frame. Anything else that moves the stack varies.
void classify_stack_step(const cs_insn* insn, InstructionCost& c) {
  using Step = InstructionCost::StackStep;
  if (!c.moves_stack) {
    c.stack_step = Step::none;
    return;
  }
  // From here on stack_step still holds its default, varies; a return that does not go through
  // fixed or set a step leaves it so.
  const cs_x86& x = insn->detail->x86;
  // Capstone keeps the operand-size prefix in slot 2. PUSH EAX carries it in 16-bit code, so its
  // step is -4 where PUSH AX has -2.
  const int32_t word = x.prefix[2] == X86_PREFIX_OPSIZE ? 4 : 2;
  const auto fixed = [&](int32_t delta) {
    c.stack_step = Step::sp;
    c.stack_delta = delta;
  };
  // The bytes that RET n discards beyond the return address: RET 4 moves SP by 2 + 4 = 6, RETF 4
  // by 4 + 4 = 8.
  const auto imm = [&]() -> int32_t {
    return x.op_count > 0 && x.operands[0].type == X86_OP_IMM
               ? static_cast<int32_t>(x.operands[0].imm & 0xFFFF)
               : 0;
  };
  switch (insn->id) {
    case X86_INS_PUSH:
      return fixed(-word);
    case X86_INS_POP:
      // POP SP loads SP from the stack.
      if (x.op_count > 0 && x.operands[0].type == X86_OP_REG &&
          (x.operands[0].reg == X86_REG_SP || x.operands[0].reg == X86_REG_ESP)) {
        return;
      }
      return fixed(word);
    case X86_INS_PUSHAW: return fixed(-16);
    case X86_INS_PUSHAL: return fixed(-32);
    case X86_INS_POPAW: return fixed(16);
    case X86_INS_POPAL: return fixed(32);
    case X86_INS_PUSHF: return fixed(-2);
    case X86_INS_PUSHFD: return fixed(-4);
    case X86_INS_POPF: return fixed(2);
    case X86_INS_POPFD: return fixed(4);
    case X86_INS_CALL: return fixed(-word);
    case X86_INS_LCALL: return fixed(-2 * word);
    case X86_INS_RET: return fixed(word + imm());
    case X86_INS_RETF: return fixed(2 * word + imm());
    case X86_INS_IRET: return fixed(6);
    case X86_INS_IRETD: return fixed(12);
    case X86_INS_INT:
      c.stack_step = Step::none;
      return;
    case X86_INS_ADD: case X86_INS_SUB:
      if (x.op_count == 2 && x.operands[0].type == X86_OP_REG && x.operands[1].type == X86_OP_IMM) {
        // SUB SP, 8 becomes a delta of -8. ESP gets a step kind of its own because the sum carries
        // into its upper half, while SP wraps at 16 bits.
        const int32_t value = static_cast<int32_t>(x.operands[1].imm);
        const int32_t delta = insn->id == X86_INS_ADD ? value : -value;
        if (x.operands[0].reg == X86_REG_SP) return fixed(delta);
        if (x.operands[0].reg == X86_REG_ESP) {
          c.stack_step = Step::esp;
          c.stack_delta = delta;
          return;
        }
      }
      return;
    default:
      return;
  }
}

}  // namespace

Clocks386::Clocks386() {
  csh h;
  if (cs_open(CS_ARCH_X86, CS_MODE_16, &h) != CS_ERR_OK) {
    throw std::runtime_error("capstone: cannot open a 16-bit x86 disassembler");
  }
  // Capstone fills insn->detail only with this option on, and classify reads operands, prefixes
  // and encoding from there.
  cs_option(h, CS_OPT_DETAIL, CS_OPT_ON);
  handle_ = static_cast<size_t>(h);
}

Clocks386::~Clocks386() {
  csh h = engine(handle_);
  cs_close(&h);
}

InstructionCost Clocks386::classify(std::span<const uint8_t> bytes) const {
  InstructionCost c;
  cs_insn* insn = nullptr;
  // The count of 1 stops after the first instruction, so the remaining bytes serve only as room
  // for a long one. The address is given as 0 because no cost depends on it.
  const size_t n = cs_disasm(engine(handle_), bytes.data(), bytes.size(), 0, 1, &insn);
  // Nothing was allocated, so there is nothing to free. The size stays at its default of 1, which
  // lets a caller walking through code move on.
  if (n == 0) {
    c.known = false;
    c.clocks = 4;
    return c;
  }
  const cs_x86& x = insn->detail->x86;
  c.size = static_cast<uint8_t>(insn->size);
  c.moves_stack = moves_stack(engine(handle_), insn);
  c.loads_ss = loads_ss(engine(handle_), insn);
  classify_stack_step(insn, c);

  int prefixes = 0, charged_prefixes = 0;
  for (int i = 0; i < 4; ++i) {
    if (x.prefix[i] == 0) continue;
    ++prefixes;
    // REP and LOCK are part of the timings; segment, operand-size and
    // address-size prefixes take a clock each to decode.
    if (i != 0) ++charged_prefixes;
  }
  c.repeated = (x.prefix[0] == X86_PREFIX_REP || x.prefix[0] == X86_PREFIX_REPNE) && is_string(insn->id);

  const Form f = form_of(x);
  // The jumps named here have their own rows in charge. What passes costs 3 when it falls through
  // and 7 + m when taken.
  if (cs_insn_group(engine(handle_), insn, X86_GRP_JUMP) && insn->id != X86_INS_JMP &&
      insn->id != X86_INS_LJMP && insn->id != X86_INS_JCXZ && insn->id != X86_INS_JECXZ) {
    c.clocks = 3, c.taken = 7, c.transfer = true, c.conditional = true;  // Jcc
  } else if (std::strncmp(insn->mnemonic, "set", 3) == 0) {
    c.clocks = f.mem(0) ? 5 : 4;  // SETcc
  } else {
    charge(insn->id, f, x, c);
  }
  // MOV AX, ES:[BX+SI] comes to 4 for the load, 1 for the segment prefix and 1 for the two address
  // registers: 6.
  c.clocks = static_cast<uint16_t>(c.clocks + charged_prefixes + (f.two_register_address ? 1 : 0));
  if (c.conditional) {
    // Raised by the same prefixes as clocks, so the difference that ClockCount adds for a taken
    // jump keeps its size.
    c.taken = static_cast<uint16_t>(c.taken + charged_prefixes);
  }

  // Components, for the m of a transfer that lands here: each prefix and
  // opcode byte, the ModR/M and SIB bytes, the displacement and the immediate.
  const cs_x86_encoding& e = x.encoding;
  const bool modrm = e.modrm_offset != 0;
  // A SIB byte exists only with 32-bit addressing, where an r/m field of 4 announces it unless the
  // mod field is 3, a register operand.
  const bool sib = modrm && x.addr_size == 4 && (x.modrm & 7) == 4 && (x.modrm >> 6) != 3;
  // What remains after the parts of known length is opcode. The bytes 81 C3 34 12 (ADD BX, 1234h)
  // are 4 long, less 1 for ModR/M and 2 for the immediate, so 1 opcode byte; the components are
  // then 1 + 1 + 1 = 3.
  int opcode_bytes = insn->size - prefixes - (modrm ? 1 : 0) - (sib ? 1 : 0) - e.disp_size - e.imm_size;
  if (opcode_bytes < 1) opcode_bytes = 1;
  c.components = static_cast<uint8_t>(prefixes + opcode_bytes + (modrm ? 1 : 0) + (sib ? 1 : 0) +
                                      (e.disp_size ? 1 : 0) + (e.imm_size ? 1 : 0));
  // x and e refer into insn, so it may be freed only once the components are counted.
  cs_free(insn, n);
  return c;
}

// A conditional transfer at the very end adds nothing, since no next address tells whether it was
// taken. Forgetting the previous instruction makes a second call add nothing too.
void ClockCount::finish(uint8_t components) {
  if (have_previous_ && previous_.transfer && !previous_.conditional) clocks += components;
  have_previous_ = false;
}

}  // namespace host
