/*
 * Turns script text into a checked list of statements, one line at a time. read_call_script
 * fetches the text for parse_call_script, which gives a line its own LineReader, picks a branch by
 * the first word and lets the reader's cursor move through the rest. Data statements add to a set
 * of names, and later peeks and @ arguments are checked against that set, so a block has to be
 * defined above its first use. A fault in a line leaves through LineReader::fail as a ScriptError,
 * so the caller gets a complete script or none.
 */
#include "host/calls/call_script.hpp"

#include <cctype>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "host/calls/printable.hpp"

namespace host {

// The file name and the script's own words go into the message, so the whole text passes through
// printable; file_ keeps the name as given.
ScriptError::ScriptError(const std::string& file, int line, const std::string& message)
    : std::runtime_error(printable(file + ":" + std::to_string(line) + ": " + message)), file_(file), line_(line) {}

namespace {

// A cursor over one line. It holds references to the text and the file name, so both must outlive
// it. The reading methods skip blanks first and leave the cursor just after what they took.
class LineReader {
 public:
  LineReader(const std::string& text, const std::string& file, int line)
      : text_(text), file_(file), line_(line) {}

  // Being noreturn lets callers use a value after the check without a further branch, as integer()
  // does.
  [[noreturn]] void fail(const std::string& message) const { throw ScriptError(file_, line_, message); }

  void skip_space() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    // A # found where a token could start ends the line: the cursor jumps to the end, and the rest
    // counts as absent.
    if (pos_ < text_.size() && text_[pos_] == '#') pos_ = text_.size();
  }
  // Moves the cursor although it reads like a query: trailing blanks and a comment are used up
  // here, so a line holding nothing else counts as ended.
  bool at_end() {
    skip_space();
    return pos_ >= text_.size();
  }
  std::string word(const char* what) {
    skip_space();
    if (pos_ >= text_.size()) fail(std::string("missing ") + what);
    const size_t start = pos_;
    // A word also stops at #, so `5#x` yields `5`. The result is never empty, because skip_space
    // has already passed blanks and comments; parse_call_script relies on that when it looks at
    // token[0].
    while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_])) &&
           text_[pos_] != '#')
      ++pos_;
    return text_.substr(start, pos_ - start);
  }
  // Inside the quotes # and blanks are plain text, since this loop does not call skip_space. The
  // closing quote is consumed but not returned, and "" gives an empty string.
  std::string quoted() {
    skip_space();
    if (pos_ >= text_.size() || text_[pos_] != '"') fail("expected a quoted string");
    ++pos_;
    std::string out;
    for (;;) {
      if (pos_ >= text_.size()) fail("unterminated string");
      const char c = text_[pos_++];
      if (c == '"') break;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (pos_ >= text_.size()) fail("unterminated escape");
      const char e = text_[pos_++];
      switch (e) {
        case '\\': out.push_back('\\'); break;
        case '"': out.push_back('"'); break;
        case 'r': out.push_back('\r'); break;
        case 'n': out.push_back('\n'); break;
        case 'x': {
          // Both digits are checked first, so stoi cannot throw or stop after one. Exactly two are
          // taken: \x415 is the byte 0x41 followed by the character 5.
          if (pos_ + 2 > text_.size() || !std::isxdigit(static_cast<unsigned char>(text_[pos_])) ||
              !std::isxdigit(static_cast<unsigned char>(text_[pos_ + 1])))
            fail("\\x needs two hex digits");
          out.push_back(static_cast<char>(std::stoi(text_.substr(pos_, 2), nullptr, 16)));
          pos_ += 2;
          break;
        }
        default: fail(std::string("unknown escape \\") + e);
      }
    }
    return out;
  }

 private:
  const std::string& text_;
  const std::string& file_;
  int line_;
  size_t pos_ = 0;
};

// An integer as the script writes it: decimal, negative decimal or 0x hex.
bool parse_integer(const std::string& s, int64_t& out) {
  if (s.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (s[0] == '-') negative = true, i = 1;
  int base = 10;
  // The sign comes before the prefix, so -0x10 is read as -16.
  if (s.size() > i + 1 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) base = 16, i += 2;
  // Refuses a lone "-" or "0x", which have no digits left, and more than 12 digits, leading zeros
  // included. Twelve hex digits reach at most 2^48 - 1, so v cannot overflow below.
  if (i >= s.size() || s.size() - i > 12) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return false;
    v = v * base + d;
  }
  out = negative ? -v : v;
  return true;
}

// v has no value until parse_integer succeeds; the failing path throws, so it is not returned
// unset.
int64_t integer(LineReader& r, const std::string& token, const char* what) {
  int64_t v;
  if (!parse_integer(token, v)) r.fail(std::string("bad ") + what + " '" + token + "'");
  return v;
}

// A 16-bit word: -32768 to 65535, a negative value as its two's complement.
// Anything wider is refused rather than reduced, so that a typo does not
// draw somewhere else.
uint16_t word_value(LineReader& r, const std::string& token, const char* what = "number") {
  const int64_t v = integer(r, token, "number");
  if (v < -0x8000 || v > 0xFFFF) r.fail(std::string(what) + " '" + token + "' does not fit in a word (-32768 to 65535)");
  // The mask keeps the low 16 bits: -5 becomes 0xFFFB.
  return static_cast<uint16_t>(v & 0xFFFF);
}

// A byte of `data NAME bytes`: -128 to 255.
uint8_t byte_value(LineReader& r, const std::string& token) {
  const int64_t v = integer(r, token, "number");
  if (v < -0x80 || v > 0xFF) r.fail("byte '" + token + "' does not fit in a byte (-128 to 255)");
  return static_cast<uint8_t>(v & 0xFF);
}

// Neither + nor @ can be in a name, so an argument such as @buf+4 splits at its first plus without
// doubt.
bool valid_name(const std::string& name) {
  if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
    return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// Reads what follows the block's name and leaves the finished contents in st.bytes, so the kind
// need not be stored. An `at` address comes first and is followed by a second kind word.
void parse_data(LineReader& r, Statement& st) {
  std::string kind = r.word("data kind (bytes, words, cstr, counted, zero)");
  if (kind == "at") {
    const std::string where = r.word("far address SEG:OFF");
    const size_t colon = where.find(':');
    if (colon == std::string::npos) r.fail("expected a far address SEG:OFF, got '" + where + "'");
    // The halves are read as numbers like the others, decimal unless marked: 0xA000:0 is accepted,
    // A000:0 is not. Negative values are refused here, unlike in `words`.
    const int64_t segment = integer(r, where.substr(0, colon), "segment");
    const int64_t offset = integer(r, where.substr(colon + 1), "offset");
    if (segment < 0 || segment > 0xFFFF || offset < 0 || offset > 0xFFFF)
      r.fail("far address out of range: '" + where + "'");
    st.fixed = true;
    st.at_segment = static_cast<uint16_t>(segment);
    st.at_offset = static_cast<uint16_t>(offset);
    kind = r.word("data kind (bytes, words, cstr, counted, zero)");
  }
  if (kind == "bytes" || kind == "words") {
    while (!r.at_end()) {
      const std::string token = r.word("value");
      if (kind == "bytes") {
        st.bytes.push_back(byte_value(r, token));
      } else {
        const uint16_t v = word_value(r, token, "word");
        // Low byte first, as the 8086 stores a word: 0x1234 goes in as 0x34, 0x12.
        st.bytes.push_back(static_cast<uint8_t>(v));
        st.bytes.push_back(static_cast<uint8_t>(v >> 8));
      }
    }
    if (st.bytes.empty()) r.fail("data " + kind + " needs at least one value");
  } else if (kind == "cstr" || kind == "counted") {
    const std::string text = r.quoted();
    if (kind == "counted") {
      // The length has to fit in the single byte put ahead of the text. An empty string gives a
      // block of one zero byte.
      if (text.size() > 255) r.fail("a counted string holds at most 255 characters");
      st.bytes.push_back(static_cast<uint8_t>(text.size()));
    }
    st.bytes.insert(st.bytes.end(), text.begin(), text.end());
    if (kind == "cstr") st.bytes.push_back(0);
  } else if (kind == "zero") {
    const int64_t n = integer(r, r.word("size"), "size");
    // Checked before the cast to size_t, where a negative size would turn into a huge one.
    if (n <= 0 || n > 0x8000) r.fail("data zero takes a size from 1 to 32768");
    st.bytes.assign(static_cast<size_t>(n), 0);
  } else {
    r.fail("unknown data kind '" + kind + "'");
  }
}

}  // namespace

CallScript parse_call_script(const std::string& text, const std::string& file) {
  CallScript script{file, {}};
  std::set<std::string> names;
  std::istringstream in(text);
  std::string line_text;
  int line = 0;
  while (std::getline(in, line_text)) {
    ++line;
    // getline cuts at LF, so the CR of a DOS line ending is still on the line.
    if (!line_text.empty() && line_text.back() == '\r') line_text.pop_back();
    LineReader r(line_text, file, line);
    if (r.at_end()) continue;
    Statement st;
    st.line = line;
    const std::string head = r.word("statement");
    if (head == "data") {
      st.kind = Statement::Kind::data;
      st.name = r.word("data name");
      if (!valid_name(st.name)) r.fail("bad data name '" + st.name + "'");
      // Blocks are found by name alone, both in the peek check below and when the script is
      // played, so a name may stand for one block only.
      if (names.count(st.name)) r.fail("data block '" + st.name + "' is already defined");
      parse_data(r, st);
      names.insert(st.name);
    } else if (head == "peek" || head == "peekptr") {
      st.kind = head == "peek" ? Statement::Kind::peek : Statement::Kind::peekptr;
      st.name = r.word("data name");
      if (!names.count(st.name)) r.fail("unknown data block '" + st.name + "'");
      const int64_t n = integer(r, r.word("count"), "count");
      // A full 64 KB count, 65536, does not fit in 16 bits, which is why Statement::count is
      // wider.
      if (n < 1 || n > 0x10000) r.fail("peek takes a count from 1 to 65536");
      st.count = static_cast<uint32_t>(n);
      if (head == "peek") {
        // A peek can be checked now because the block's size is known. For peekptr the address is
        // not known until the pointer is read at run time.
        int64_t block_size = 0;
        for (const Statement& s : script.statements)
          if (s.kind == Statement::Kind::data && s.name == st.name) block_size = s.bytes.size();
        if (n > block_size)
          r.fail("peek of " + std::to_string(n) + " bytes, but '" + st.name + "' holds " +
                 std::to_string(block_size));
      }
    } else {
      const std::optional<Operation> op = find_operation(head);
      if (!op) r.fail("unknown operation '" + head + "'");
      st.kind = Statement::Kind::call;
      st.name = head;
      st.operation = *op;
      unsigned words = 0;
      while (!r.at_end()) {
        const std::string token = r.word("argument");
        ScriptArg arg;
        if (token[0] == '@') {
          arg.is_pointer = true;
          const size_t plus = token.find('+');
          // In @buf+4 the plus is at index 4, so three characters from index 1 give buf. Without a
          // plus, npos takes the rest of the token.
          arg.data_name = token.substr(1, plus == std::string::npos ? std::string::npos : plus - 1);
          if (!names.count(arg.data_name)) r.fail("unknown data block '" + arg.data_name + "'");
          if (plus != std::string::npos) {
            const int64_t offset = integer(r, token.substr(plus + 1), "pointer offset");
            if (offset < 0 || offset > 0xFFFF) r.fail("pointer offset out of range");
            arg.offset = static_cast<uint16_t>(offset);
          }
          words += 2;
        } else {
          arg.value = word_value(r, token, "argument");
          words += 1;
        }
        st.args.push_back(arg);
      }
      // The count is in words, not arguments: an operation of four words accepts two numbers and
      // one @NAME.
      if (words != op->words) {
        r.fail(head + " takes " + std::to_string(op->words) + " argument words, given " +
               std::to_string(words));
      }
    }
    // Catches leftovers after peek, peekptr, zero and the quoted kinds; the list forms have
    // already read to the end of the line.
    if (!r.at_end()) r.fail("unexpected text after the statement");
    script.statements.push_back(std::move(st));
  }
  return script;
}

CallScript read_call_script(const std::string& path) {
  if (path == "-") {
    std::ostringstream buf;
    buf << std::cin.rdbuf();
    return parse_call_script(buf.str(), kStandardInputName);
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScriptError(path, 0, "cannot open the script");
  std::ostringstream buf;
  buf << in.rdbuf();
  return parse_call_script(buf.str(), path);
}

}  // namespace host
