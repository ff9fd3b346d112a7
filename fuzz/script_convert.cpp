/*
 * Translates between call scripts and the fuzzer's session plans. Reading a script flattens each
 * call's arguments into 16-bit words, then regroups them by the operation's own signature, so that
 * a far pointer given as two numbers and one given by block name both become one planned argument.
 * Writing a script plays the plan on the native build as the text is produced, because pointers
 * into the driver's buffers have no numbers until the earlier calls have run.
 */
#include "fuzz/script_convert.hpp"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "fuzz/call_contract.hpp"
#include "fuzz/session_player.hpp"
#include "host/backends/operations.hpp"

namespace fuzz {

namespace {

std::string hex(uint32_t v, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(v));
  return text;
}

// One argument word of a script call: a number, or half of a block pointer.
struct WordItem {
  uint16_t value = 0;
  int pointer = -1;  // index of the script argument it comes from, when a pointer
  bool segment = false;
  std::string block;
  uint16_t offset = 0;
};

// Base 0 lets stoul take 0x0000 as well as 300. A missing option, or one without a number after
// it, gives nullopt and the plan keeps its default; a larger number keeps only its low 16 bits.
std::optional<uint16_t> option_value(const std::string& line, const std::string& name) {
  const size_t at = line.find(name);
  if (at == std::string::npos) return std::nullopt;
  try {
    return static_cast<uint16_t>(std::stoul(line.substr(at + name.size()), nullptr, 0));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Bytes as the script's most readable data statement.
std::string data_text(const std::vector<uint8_t>& b) {
  // The order of the tests decides the form: a single 0 byte would fit zero, counted and cstr
  // alike, and comes out as zero 1.
  bool all_zero = !b.empty() && b.size() <= 0x8000;
  for (uint8_t c : b) all_zero = all_zero && c == 0;
  if (all_zero) return "zero " + std::to_string(b.size());
  auto quoted = [](const uint8_t* p, size_t n) {
    std::string s = "\"";
    for (size_t i = 0; i < n; ++i) {
      const uint8_t c = p[i];
      if (c == '\\') s += "\\\\";
      else if (c == '"') s += "\\\"";
      else if (c >= 0x20 && c < 0x7F) s.push_back(static_cast<char>(c));
      else s += "\\x" + hex(c, 2).substr(2);
    }
    return s + "\"";
  };
  // A first byte equal to the number of bytes after it, as in 03 41 42 43, gives counted "ABC";
  // the length byte itself is not written out.
  if (b.size() >= 1 && b[0] == b.size() - 1) return "counted " + quoted(b.data() + 1, b.size() - 1);
  if (b.size() >= 1 && b.back() == 0) return "cstr " + quoted(b.data(), b.size() - 1);
  if (b.empty()) return "bytes";  // a block of no bytes cannot be written as a script statement
  std::string s = "bytes";
  for (uint8_t c : b) {
    s += ' ';
    s += hex(c, 2);
  }
  return s;
}

}  // namespace

SessionPlan plan_from_script(const host::CallScript& script, const std::string& text) {
  SessionPlan plan;
  std::istringstream lines(text);
  std::string first;
  // Only the comment and blank lines before the first statement are searched, and the first
  // command line found ends the search.
  while (std::getline(lines, first)) {
    if (first.rfind("# vgw1024 run", 0) == 0) {
      if (const auto m = option_value(first, "--magic")) plan.host_magic = *m;
      if (const auto f = option_value(first, "--free-paragraphs")) plan.free_paragraphs = *f;
      if (const auto n = option_value(first, "--interrupts")) plan.interrupt_every = *n;
      break;
    }
    if (!first.empty() && first[0] != '#') break;
  }
  std::map<std::string, uint16_t> index;
  for (const host::Statement& st : script.statements) {
    if (st.kind == host::Statement::Kind::data) {
      // Calls name their blocks, plans number them. A name used again points later calls at the
      // newer block, and a call naming a block not yet seen makes index.at throw.
      index[st.name] = static_cast<uint16_t>(plan.blocks.size());
      plan.blocks.push_back(PlannedBlock{st.bytes, st.fixed, st.at_segment, st.at_offset});
      continue;
    }
    if (st.kind != host::Statement::Kind::call) continue;
    std::vector<WordItem> items;
    for (size_t k = 0; k < st.args.size(); ++k) {
      const host::ScriptArg& a = st.args[k];
      if (!a.is_pointer) {
        WordItem item;
        item.value = a.value;
        items.push_back(item);
        continue;
      }
      // Segment first, then offset: the order in which SessionPlayer::resolve pushes a pointer's
      // words.
      items.push_back(WordItem{0, static_cast<int>(k), true, a.data_name, a.offset});
      items.push_back(WordItem{0, static_cast<int>(k), false, a.data_name, a.offset});
    }
    PlannedCall call;
    call.slot = st.operation.slot;
    for (unsigned w = 0; w < items.size();) {
      PlannedArg arg;
      // The second test keeps a call with too few arguments from reading past the last item; its
      // lone word is then taken as a number.
      if (is_pointer_word(call.slot, w) && w + 1 < items.size()) {
        arg.is_pointer = true;
        const WordItem &s = items[w], &o = items[w + 1];
        // Both halves must come from the same script argument; otherwise they are two unrelated
        // words that happen to stand side by side.
        if (s.pointer >= 0 && s.pointer == o.pointer) {
          arg.pointer = PlannedPointer{PointerKind::block, index.at(s.block), s.offset, 0};
        } else {
          // PlannedPointer lists its offset before its segment, so the numbers 0x3000 0x0010 are
          // stored as offset 0x0010 and segment 0x3000.
          arg.pointer = PlannedPointer{PointerKind::raw, 0, o.value, s.value};
        }
        w += 2;
      } else {
        if (items[w].pointer >= 0) {
          std::cerr << script.file << ":" << st.line << ": a pointer given where " << st.name
                    << " takes a number: taken as 0\n";
        }
        arg.word = items[w].value;
        w += 1;
      }
      call.args.push_back(arg);
    }
    plan.calls.push_back(call);
  }
  return plan;
}

// The file is read twice: parsed for its statements, and as plain text for the options in its
// comment lines.
SessionPlan plan_from_script_file(const std::string& path) {
  const host::CallScript script = host::read_call_script(path);
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return plan_from_script(script, text.str());
}

std::string script_from_plan(const SessionPlan& plan, const std::string& title) {
  std::ostringstream out;
  out << "# vgw1024 run " << title << ".calls";
  if (plan.host_magic != 0xA55A) out << " --magic " << hex(plan.host_magic, 4);
  if (plan.free_paragraphs) out << " --free-paragraphs " << *plan.free_paragraphs;
  if (plan.interrupt_every) out << " --interrupts " << plan.interrupt_every;
  out << "\n# The fuzzer's oracle on both backends: build/fuzz/vgw-fuzz check " << title << ".calls\n";
  // The native build places the blocks and resolves the pointers into the
  // driver's buffers.
  SessionPlayer player(plan, host::BackendKind::native);
  std::vector<bool> named(plan.blocks.size());
  for (size_t i = 0; i < plan.blocks.size(); ++i) {
    const PlannedBlock& b = plan.blocks[i];
    std::string where;
    if (b.fixed) where = "at " + hex(b.at_segment, 4) + ":" + hex(b.at_offset, 4) + " ";
    named[i] = player.block_placed(i) && !b.bytes.empty();
    if (named[i]) {
      out << "data b" << i << " " << where << data_text(b.bytes) << "\n";
    } else {
      out << "# data b" << i << " " << where << "(" << b.bytes.size()
          << " bytes) not placed: pointers to it are numbers\n";
    }
  }
  for (size_t i = 0; i < plan.calls.size(); ++i) {
    const PlannedCall& c = plan.calls[i];
    std::vector<std::string> findings;
    // The call is played before its line is written, in plan order, so that its pointers resolve
    // against the buffers the earlier calls left behind.
    const PlayedCall pc = player.play(i, findings);
    std::string line(host::operation_at(c.slot).name);
    std::string note;
    size_t w = 0;
    for (const PlannedArg& a : c.args) {
      if (!a.is_pointer) {
        line += ' ';
        line += std::to_string(static_cast<int16_t>(a.word));
        ++w;
        continue;
      }
      const PlannedPointer& p = a.pointer;
      if (p.kind == PointerKind::block && p.block < plan.blocks.size() && named[p.block]) {
        line += " @b";
        line += std::to_string(p.block);
        if (p.offset != 0) {
          line += '+';
          line += std::to_string(p.offset);
        }
      } else {
        line += ' ';
        // w is the pointer's place among the resolved words, which is why it advances by two for a
        // pointer and by one for a number.
        line += hex(pc.words[w], 4);
        line += ' ';
        line += hex(pc.words[w + 1], 4);
        if (p.kind == PointerKind::scratch) note += " scratch+" + hex(p.offset, 4);
        if (p.kind == PointerKind::table) note += " table+" + hex(p.offset, 4);
      }
      w += 2;
    }
    if (pc.skipped) {
      out << "# not made, the host's fault (" << pc.skip_reason << "): " << line << "\n";
      continue;
    }
    out << line;
    if (!note.empty()) out << "  #" << note;
    if (!findings.empty()) out << "  # FINDING: " << findings.front();
    out << "\n";
  }
  return out.str();
}

}  // namespace fuzz
