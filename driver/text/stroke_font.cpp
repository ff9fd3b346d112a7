// The stroke lists of the font, each written as the pen movements it makes:
// M(dx, dy) moves the pen, D(dx, dy) draws to the moved position, in font
// units with y growing downwards. The compiler packs them into the table of
// distinct movement words, the lists of their one-byte indexes and the two
// indexes of lists, and checks the geometry of every character.
#include "text/stroke_font.hpp"

namespace vgw {

// Never defined: the compile-time packing calls them on a fault, which stops
// the build and names the fault.
void stroke_font_fault_pen_movement_out_of_range();
void stroke_font_fault_list_defined_twice();
void stroke_font_fault_list_for_a_shared_code();
void stroke_font_fault_code_without_a_list();
void stroke_font_fault_character_leaves_its_cell();
void stroke_font_fault_character_does_not_end_8_units_right();
void stroke_font_fault_distinct_word_count_changed();
void stroke_font_fault_lists_out_of_order();
void stroke_font_fault_list_too_far_from_its_place();

namespace {

// Source items: the pen movements are their own 16-bit words; a tag above
// 0xFFFF starts the list of a code.
constexpr uint32_t kMainTag = 0x10000, kAlternateTag = 0x20000;

consteval uint32_t pen(int16_t dx, int16_t dy, bool draws) {
  if (dx < -128 || dx > 127 || dy < -64 || dy > 63 || (!draws && dx == 0 && dy == 0)) {
    stroke_font_fault_pen_movement_out_of_range();  // a move by (0, 0) would be the end word
  }
  return (static_cast<uint32_t>(dx) & 0xFF) | ((static_cast<uint32_t>(dy) & 0x7F) << 8) |
         (draws ? kPenDraws : 0);
}
consteval uint32_t M(int16_t dx, int16_t dy) {
  return pen(dx, dy, false);
}
consteval uint32_t D(int16_t dx, int16_t dy) {
  return pen(dx, dy, true);
}
consteval uint32_t Glyph(uint8_t code) {
  return kMainTag | code;
}
consteval uint32_t Alternate(uint8_t code) {
  return kAlternateTag | code;
}

// clang-format off
constexpr uint32_t kStrokeSource[] = {
    // Symbols: each is centred on its origin, or hangs from it where it says so,
    // and leaves the pen back at the origin.
    // 0x00 triangle 8 x 3, corner at the origin
    Glyph(0x00), D(8, 0), D(-8, -3), D(0, 3),
    // 0x01 plus
    Glyph(0x01), M(-4, 0), D(8, 0), M(-4, -4), D(0, 8), M(0, -4),
    // 0x02 diagonal cross
    Glyph(0x02), M(-3, -3), D(6, 6), M(-6, 0), D(6, -6), M(-3, 3),
    // 0x03 square
    Glyph(0x03), M(-4, -4), D(8, 0), D(0, 8), D(-8, 0), D(0, -8), M(4, 4),
    // 0x04 diamond
    Glyph(0x04), M(0, -4), D(4, 4), D(-4, 4), D(-4, -4), D(4, -4), M(0, 4),
    // 0x05 circle
    Glyph(0x05), M(4, 0), D(0, 1), D(-1, 2), D(-2, 1), D(-2, 0), D(-2, -1), D(-1, -2), D(0, -2),
        D(1, -2), D(2, -1), D(2, 0), D(2, 1), D(1, 2), D(0, 1), M(-4, 0),
    // 0x06 target: circle and cross
    Glyph(0x06), M(3, 0), D(0, 1), D(-2, 2), D(-2, 0), D(-2, -2), D(0, -2), D(2, -2), D(2, 0),
        D(2, 2), D(0, 1), M(-8, 0), D(10, 0), M(-5, -5), D(0, 10), M(0, -5),
    // 0x07 triangle pointing up
    Glyph(0x07), M(0, -4), D(4, 7), D(-8, 0), D(4, -7), M(0, 4),
    // 0x08 triangle pointing down
    Glyph(0x08), M(0, 4), D(4, -7), D(-8, 0), D(4, 7), M(0, -4),
    // 0x09 arrow right, tip at the origin
    Glyph(0x09), M(-8, 0), D(8, 0), M(-3, 3), D(3, -3), D(-3, -3), M(3, 3),
    // 0x0A arrow left, tip at the origin
    Glyph(0x0A), M(8, 0), D(-8, 0), M(3, -3), D(-3, 3), D(3, 3), M(-3, -3),
    // 0x0B arrow up, tip at the origin
    Glyph(0x0B), M(0, 8), D(0, -8), M(3, 3), D(-3, -3), D(-3, 3), M(3, -3),
    // 0x0C arrow down, tip at the origin
    Glyph(0x0C), M(0, -8), D(0, 8), M(-3, -3), D(3, 3), D(3, -3), M(-3, 3),
    // 0x0D ground, lead from the origin
    Glyph(0x0D), D(0, 4), M(-4, 0), D(8, 0), M(-6, 2), D(4, 0), M(-3, 2), D(2, 0), M(-1, -8),
    // 0x0E small circle (via)
    Glyph(0x0E), M(2, 0), D(0, 1), D(-1, 1), D(-2, 0), D(-1, -1), D(0, -2), D(1, -1), D(2, 0),
        D(1, 1), D(0, 1), M(-2, 0),
    // 0x0F square with diagonals
    Glyph(0x0F), M(-3, -3), D(6, 0), D(0, 6), D(-6, 0), D(0, -6), D(6, 6), M(-6, 0), D(6, -6),
        M(-3, 3),
    // 0x10 eight-armed star
    Glyph(0x10), M(-4, 0), D(8, 0), M(-4, -4), D(0, 8), M(-3, -7), D(6, 6), M(-6, 0), D(6, -6),
        M(-3, 3),
    // 0x11 hexagon
    Glyph(0x11), M(-4, 0), D(2, -3), D(4, 0), D(2, 3), D(-2, 3), D(-4, 0), D(-2, -3), M(4, 0),
    // 0x12 supply rail, lead from the origin
    Glyph(0x12), D(0, -5), M(-3, 0), D(6, 0), M(-3, 5),
    // 0x13 chassis ground, lead from the origin
    Glyph(0x13), D(0, 4), M(-4, 0), D(8, 0), M(-8, 0), D(-2, 3), M(6, -3), D(-2, 3), M(6, -3),
        D(-2, 3), M(-2, -7),
    // 0x14 dimension arrow, horizontal
    Glyph(0x14), M(-6, 0), D(12, 0), M(-9, 2), D(-3, -2), D(3, -2), M(6, 4), D(3, -2), D(-3, -2),
        M(-3, 2),
    // 0x15 dimension arrow, vertical
    Glyph(0x15), M(0, -6), D(0, 12), M(-2, -9), D(2, -3), D(2, 3), M(-4, 6), D(2, 3), D(2, -3),
        M(-2, -3),
    // Printable characters: origin at the left end of the baseline, cap height 7,
    // x-height 4, descenders 2; each ends on the baseline 8 units right.
    // 0x20 space
    Glyph(0x20), M(8, 0),
    // 0x21 !
    Glyph(0x21), M(2, -7), D(0, 4), M(0, 2), D(0, 1), M(6, 0),
    // 0x22 "
    Glyph(0x22), M(1, -7), D(0, 2), M(2, -2), D(0, 2), M(5, 5),
    // 0x23 #
    Glyph(0x23), M(1, -6), D(0, 5), M(2, -5), D(0, 5), M(-3, -4), D(4, 0), M(-4, 3), D(4, 0),
        M(4, 2),
    // 0x24 $
    Glyph(0x24), M(4, -5), D(-3, 0), D(-1, 1), D(1, 1), D(2, 0), D(1, 1), D(-1, 1), D(-3, 0),
        M(2, -5), D(0, 6), M(6, 0),
    // 0x25 %
    Glyph(0x25), D(4, -7), M(-4, 0), D(1, 0), D(0, 1), D(-1, 0), D(0, -1), M(3, 6), D(1, 0),
        D(0, 1), D(-1, 0), D(0, -1), M(5, 1),
    // 0x26 &
    Glyph(0x26), M(4, 0), D(-3, -5), D(0, -1), D(1, -1), D(1, 1), D(0, 1), D(-3, 3), D(0, 1),
        D(1, 1), D(1, 0), D(2, -2), M(4, 2),
    // 0x27 '
    Glyph(0x27), M(2, -7), D(0, 2), M(6, 5),
    // 0x28 (
    Glyph(0x28), M(3, -7), D(-1, 1), D(-1, 2), D(0, 1), D(1, 2), D(1, 1), M(5, 0),
    // 0x29 )
    Glyph(0x29), M(1, -7), D(1, 1), D(1, 2), D(0, 1), D(-1, 2), D(-1, 1), M(7, 0),
    // 0x2A *
    Glyph(0x2A), M(2, -6), D(0, 4), M(-2, -3), D(4, 2), M(-4, 0), D(4, -2), M(4, 5),
    // 0x2B +
    Glyph(0x2B), M(2, -5), D(0, 4), M(-2, -2), D(4, 0), M(4, 3),
    // 0x2C ,
    Glyph(0x2C), M(2, -1), D(0, 1), D(-1, 1), M(7, -1),
    // 0x2D -
    Glyph(0x2D), M(0, -3), D(4, 0), M(4, 3),
    // 0x2E .
    Glyph(0x2E), M(2, -1), D(0, 1), M(6, 0),
    // 0x2F /
    Glyph(0x2F), D(4, -7), M(4, 7),
    // 0x30 0
    Glyph(0x30), M(1, -7), D(2, 0), D(1, 1), D(0, 5), D(-1, 1), D(-2, 0), D(-1, -1), D(0, -5),
        D(1, -1), M(-1, 6), D(4, -5), M(4, 6),
    // 0x31 1
    Glyph(0x31), M(1, -6), D(1, -1), D(0, 7), M(-1, 0), D(2, 0), M(5, 0),
    // 0x32 2
    Glyph(0x32), M(0, -6), D(1, -1), D(2, 0), D(1, 1), D(0, 1), D(-4, 5), D(4, 0), M(4, 0),
    // 0x33 3
    Glyph(0x33), M(0, -6), D(1, -1), D(2, 0), D(1, 1), D(0, 1), D(-1, 1), D(-2, 0), M(2, 0),
        D(1, 1), D(0, 2), D(-1, 1), D(-2, 0), D(-1, -1), M(8, 1),
    // 0x34 4
    Glyph(0x34), M(3, 0), D(0, -7), D(-3, 5), D(4, 0), M(4, 2),
    // 0x35 5
    Glyph(0x35), M(4, -7), D(-4, 0), D(0, 3), D(3, 0), D(1, 1), D(0, 2), D(-1, 1), D(-2, 0),
        D(-1, -1), M(8, 1),
    // 0x36 6
    Glyph(0x36), M(3, -7), D(-2, 0), D(-1, 1), D(0, 5), D(1, 1), D(2, 0), D(1, -1), D(0, -2),
        D(-1, -1), D(-3, 0), M(8, 4),
    // 0x37 7
    Glyph(0x37), M(0, -7), D(4, 0), D(0, 1), D(-3, 6), M(7, 0),
    // 0x38 8
    Glyph(0x38), M(1, -4), D(-1, -1), D(0, -1), D(1, -1), D(2, 0), D(1, 1), D(0, 1), D(-1, 1),
        D(-2, 0), D(-1, 1), D(0, 2), D(1, 1), D(2, 0), D(1, -1), D(0, -2), D(-1, -1), M(5, 4),
    // 0x39 9
    Glyph(0x39), M(4, -4), D(-3, 0), D(-1, -1), D(0, -1), D(1, -1), D(2, 0), D(1, 1), D(0, 5),
        D(-1, 1), D(-2, 0), M(7, 0),
    // 0x3A :
    Glyph(0x3A), M(2, -5), D(0, 1), M(0, 3), D(0, 1), M(6, 0),
    // 0x3B ;
    Glyph(0x3B), M(2, -5), D(0, 1), M(0, 3), D(0, 1), D(-1, 1), M(7, -1),
    // 0x3C <
    Glyph(0x3C), M(4, -6), D(-4, 3), D(4, 3), M(4, 0),
    // 0x3D =
    Glyph(0x3D), M(0, -4), D(4, 0), M(-4, 2), D(4, 0), M(4, 2),
    // 0x3E >
    Glyph(0x3E), M(0, -6), D(4, 3), D(-4, 3), M(8, 0),
    // 0x3F ?
    Glyph(0x3F), M(0, -6), D(1, -1), D(2, 0), D(1, 1), D(0, 1), D(-1, 1), D(-1, 0), D(0, 1),
        M(0, 2), D(0, 1), M(6, 0),
    // 0x40 @
    Glyph(0x40), M(3, -4), D(-1, 0), D(0, 2), D(2, 0), D(0, -4), D(-1, -1), D(-2, 0), D(-1, 1),
        D(0, 5), D(1, 1), D(3, 0), M(4, 0),
    // 0x41 A
    Glyph(0x41), D(0, -6), D(1, -1), D(2, 0), D(1, 1), D(0, 6), M(0, -3), D(-4, 0), M(8, 3),
    // 0x42 B
    Glyph(0x42), D(0, -7), D(3, 0), D(1, 1), D(0, 1), D(-1, 1), D(-3, 0), M(3, 0), D(1, 1),
        D(0, 2), D(-1, 1), D(-3, 0), M(8, 0),
    // 0x43 C
    Glyph(0x43), M(4, -6), D(-1, -1), D(-2, 0), D(-1, 1), D(0, 5), D(1, 1), D(2, 0), D(1, -1),
        M(4, 1),
    // 0x44 D
    Glyph(0x44), D(0, -7), D(2, 0), D(2, 2), D(0, 3), D(-2, 2), D(-2, 0), M(8, 0),
    // 0x45 E
    Glyph(0x45), M(4, -7), D(-4, 0), D(0, 7), D(4, 0), M(-4, -4), D(3, 0), M(5, 4),
    // 0x46 F
    Glyph(0x46), M(4, -7), D(-4, 0), D(0, 7), M(0, -4), D(3, 0), M(5, 4),
    // 0x47 G
    Glyph(0x47), M(4, -6), D(-1, -1), D(-2, 0), D(-1, 1), D(0, 5), D(1, 1), D(2, 0), D(1, -1),
        D(0, -2), D(-2, 0), M(6, 3),
    // 0x48 H
    Glyph(0x48), M(0, -7), D(0, 7), M(4, -7), D(0, 7), M(-4, -4), D(4, 0), M(4, 4),
    // 0x49 I
    Glyph(0x49), M(1, -7), D(2, 0), M(-1, 0), D(0, 7), M(-1, 0), D(2, 0), M(5, 0),
    // 0x4A J
    Glyph(0x4A), M(2, -7), D(2, 0), D(0, 6), D(-1, 1), D(-2, 0), D(-1, -1), D(0, -1), M(8, 2),
    // 0x4B K
    Glyph(0x4B), M(0, -7), D(0, 7), M(4, -7), D(-4, 4), M(1, -1), D(3, 4), M(4, 0),
    // 0x4C L
    Glyph(0x4C), M(0, -7), D(0, 7), D(4, 0), M(4, 0),
    // 0x4D M
    Glyph(0x4D), D(0, -7), D(2, 3), D(2, -3), D(0, 7), M(4, 0),
    // 0x4E N
    Glyph(0x4E), D(0, -7), D(4, 7), D(0, -7), M(4, 7),
    // 0x4F O
    Glyph(0x4F), M(1, -7), D(2, 0), D(1, 1), D(0, 5), D(-1, 1), D(-2, 0), D(-1, -1), D(0, -5),
        D(1, -1), M(7, 7),
    // 0x50 P
    Glyph(0x50), D(0, -7), D(3, 0), D(1, 1), D(0, 2), D(-1, 1), D(-3, 0), M(8, 3),
    // 0x51 Q
    Glyph(0x51), M(1, -7), D(2, 0), D(1, 1), D(0, 5), D(-1, 1), D(-2, 0), D(-1, -1), D(0, -5),
        D(1, -1), M(1, 5), D(2, 2), M(4, 0),
    // 0x52 R
    Glyph(0x52), D(0, -7), D(3, 0), D(1, 1), D(0, 2), D(-1, 1), D(-3, 0), M(2, 0), D(2, 3),
        M(4, 0),
    // 0x53 S
    Glyph(0x53), M(4, -6), D(-1, -1), D(-2, 0), D(-1, 1), D(0, 1), D(1, 1), D(2, 1), D(1, 1),
        D(0, 1), D(-1, 1), D(-2, 0), D(-1, -1), M(8, 1),
    // 0x54 T
    Glyph(0x54), M(0, -7), D(4, 0), M(-2, 0), D(0, 7), M(6, 0),
    // 0x55 U
    Glyph(0x55), M(0, -7), D(0, 6), D(1, 1), D(2, 0), D(1, -1), D(0, -6), M(4, 7),
    // 0x56 V
    Glyph(0x56), M(0, -7), D(2, 7), D(2, -7), M(4, 7),
    // 0x57 W
    Glyph(0x57), M(0, -7), D(1, 7), D(1, -4), D(1, 4), D(1, -7), M(4, 7),
    // 0x58 X
    Glyph(0x58), M(0, -7), D(4, 7), M(-4, 0), D(4, -7), M(4, 7),
    // 0x59 Y
    Glyph(0x59), M(0, -7), D(2, 3), D(2, -3), M(-2, 3), D(0, 4), M(6, 0),
    // 0x5A Z
    Glyph(0x5A), M(0, -7), D(4, 0), D(-4, 7), D(4, 0), M(4, 0),
    // 0x5B [
    Glyph(0x5B), M(3, -7), D(-2, 0), D(0, 7), D(2, 0), M(5, 0),
    // 0x5C backslash
    Glyph(0x5C), M(0, -7), D(4, 7), M(4, 0),
    // 0x5D ]
    Glyph(0x5D), M(1, -7), D(2, 0), D(0, 7), D(-2, 0), M(7, 0),
    // 0x5E ^
    Glyph(0x5E), M(0, -4), D(2, -3), D(2, 3), M(4, 4),
    // 0x5F _
    Glyph(0x5F), D(8, 0),
    // 0x60 `
    Glyph(0x60), M(1, -7), D(2, 2), M(5, 5),
    // 0x61 a
    Glyph(0x61), M(0, -4), D(3, 0), D(1, 1), D(0, 3), D(-3, 0), D(-1, -1), D(1, -1), D(3, 0),
        M(4, 2),
    // 0x62 b
    Glyph(0x62), M(0, -7), D(0, 7), D(3, 0), D(1, -1), D(0, -2), D(-1, -1), D(-3, 0), M(8, 4),
    // 0x63 c
    Glyph(0x63), M(4, -4), D(-3, 0), D(-1, 1), D(0, 2), D(1, 1), D(3, 0), M(4, 0),
    // 0x64 d
    Glyph(0x64), M(4, -7), D(0, 7), D(-3, 0), D(-1, -1), D(0, -2), D(1, -1), D(3, 0), M(4, 4),
    // 0x65 e
    Glyph(0x65), M(0, -2), D(4, 0), D(0, -1), D(-1, -1), D(-2, 0), D(-1, 1), D(0, 2), D(1, 1),
        D(3, 0), M(4, 0),
    // 0x66 f
    Glyph(0x66), M(1, 0), D(0, -6), D(1, -1), D(2, 0), M(-4, 3), D(3, 0), M(5, 4),
    // 0x67 g
    Glyph(0x67), M(4, 0), D(-3, 0), D(-1, -1), D(0, -2), D(1, -1), D(3, 0), D(0, 5), D(-1, 1),
        D(-2, 0), M(7, -2),
    // 0x68 h
    Glyph(0x68), M(0, -7), D(0, 7), M(0, -4), D(3, 0), D(1, 1), D(0, 3), M(4, 0),
    // 0x69 i
    Glyph(0x69), M(2, -4), D(0, 4), M(0, -7), D(0, 1), M(6, 6),
    // 0x6A j
    Glyph(0x6A), M(3, -4), D(0, 5), D(-1, 1), D(-1, 0), D(-1, -1), M(3, -8), D(0, 1), M(5, 6),
    // 0x6B k
    Glyph(0x6B), M(0, -7), D(0, 7), M(3, -4), D(-3, 3), M(1, -1), D(2, 2), M(5, 0),
    // 0x6C l
    Glyph(0x6C), M(1, -7), D(1, 0), D(0, 6), D(1, 1), M(5, 0),
    // 0x6D m
    Glyph(0x6D), D(0, -4), M(0, 1), D(1, -1), D(1, 1), D(0, 3), M(0, -3), D(1, -1), D(1, 1),
        D(0, 3), M(4, 0),
    // 0x6E n
    Glyph(0x6E), D(0, -4), M(0, 1), D(1, -1), D(2, 0), D(1, 1), D(0, 3), M(4, 0),
    // 0x6F o
    Glyph(0x6F), M(1, -4), D(2, 0), D(1, 1), D(0, 2), D(-1, 1), D(-2, 0), D(-1, -1), D(0, -2),
        D(1, -1), M(7, 4),
    // 0x70 p
    Glyph(0x70), M(0, 2), D(0, -6), D(3, 0), D(1, 1), D(0, 2), D(-1, 1), D(-3, 0), M(8, 0),
    // 0x71 q
    Glyph(0x71), M(4, 2), D(0, -6), D(-3, 0), D(-1, 1), D(0, 2), D(1, 1), D(3, 0), M(4, 0),
    // 0x72 r
    Glyph(0x72), D(0, -4), M(0, 2), D(2, -2), D(2, 0), M(4, 4),
    // 0x73 s
    Glyph(0x73), M(4, -4), D(-3, 0), D(-1, 1), D(1, 1), D(2, 0), D(1, 1), D(-1, 1), D(-3, 0),
        M(8, 0),
    // 0x74 t
    Glyph(0x74), M(1, -6), D(0, 5), D(1, 1), D(1, 0), M(-3, -4), D(3, 0), M(5, 4),
    // 0x75 u
    Glyph(0x75), M(0, -4), D(0, 3), D(1, 1), D(2, 0), D(1, -1), M(0, -3), D(0, 4), M(4, 0),
    // 0x76 v
    Glyph(0x76), M(0, -4), D(2, 4), D(2, -4), M(4, 4),
    // 0x77 w
    Glyph(0x77), M(0, -4), D(1, 4), D(1, -3), D(1, 3), D(1, -4), M(4, 4),
    // 0x78 x
    Glyph(0x78), M(0, -4), D(4, 4), M(-4, 0), D(4, -4), M(4, 4),
    // 0x79 y
    Glyph(0x79), M(0, -4), D(2, 4), M(2, -4), D(-3, 6), M(7, -2),
    // 0x7A z
    Glyph(0x7A), M(0, -4), D(4, 0), D(-4, 4), D(4, 0), M(4, 0),
    // 0x7B {
    Glyph(0x7B), M(3, -7), D(-1, 1), D(0, 1), D(-1, 1), D(1, 1), D(0, 2), D(1, 1), M(5, 0),
    // 0x7C |
    Glyph(0x7C), M(2, -7), D(0, 7), M(6, 0),
    // 0x7D }
    Glyph(0x7D), M(1, -7), D(1, 1), D(0, 1), D(1, 1), D(-1, 1), D(0, 2), D(-1, 1), M(7, 0),
    // 0x7E ~
    Glyph(0x7E), M(0, -3), D(1, -1), D(2, 2), D(1, -1), M(4, 3),
    // 0x7F block
    Glyph(0x7F), D(4, 0), D(0, -1), D(-4, 0), D(0, -1), D(4, 0), D(0, -1), D(-4, 0), D(0, -1),
        D(4, 0), D(0, -1), D(-4, 0), D(0, -1), D(4, 0), D(0, -1), D(-4, 0), D(0, 7), M(4, -7),
        D(0, 7), M(4, 0),
    // The alternate symbols, for one character after the escape.
    // 0x00 triangle 12 x 6, corner at the origin
    Alternate(0x00), D(12, 0), D(-12, -6), D(0, 6),
    // 0x01 circle with diagonal cross
    Alternate(0x01), M(4, 0), D(0, 1), D(-1, 2), D(-2, 1), D(-2, 0), D(-2, -1), D(-1, -2),
        D(0, -2), D(1, -2), D(2, -1), D(2, 0), D(2, 1), D(1, 2), D(0, 1), M(-7, -3), D(6, 6),
        M(-6, 0), D(6, -6), M(-3, 3),
    // 0x02 square with cross
    Alternate(0x02), M(-4, -4), D(8, 0), D(0, 8), D(-8, 0), D(0, -8), M(0, 4), D(8, 0), M(-4, -4),
        D(0, 8), M(0, -4),
    // 0x03 square with diagonals
    Alternate(0x03), M(-4, -4), D(8, 0), D(0, 8), D(-8, 0), D(0, -8), D(8, 8), M(-8, 0), D(8, -8),
        M(-4, 4),
    // 0x04 diamond with cross
    Alternate(0x04), M(0, -5), D(5, 5), D(-5, 5), D(-5, -5), D(5, -5), M(-5, 5), D(10, 0),
        M(-5, -5), D(0, 10), M(0, -5),
    // 0x05 large circle
    Alternate(0x05), M(6, 0), D(0, 2), D(-1, 2), D(-1, 1), D(-2, 1), D(-4, 0), D(-2, -1),
        D(-1, -1), D(-1, -2), D(0, -4), D(1, -2), D(1, -1), D(2, -1), D(4, 0), D(2, 1), D(1, 1),
        D(1, 2), D(0, 2), M(-6, 0),
    // 0x06 annular ring
    Alternate(0x06), M(5, 0), D(0, 2), D(-1, 2), D(-2, 1), D(-4, 0), D(-2, -1), D(-1, -2),
        D(0, -4), D(1, -2), D(2, -1), D(4, 0), D(2, 1), D(1, 2), D(0, 2), M(-3, 0), D(0, 1),
        D(-1, 1), D(-2, 0), D(-1, -1), D(0, -2), D(1, -1), D(2, 0), D(1, 1), D(0, 1), M(-2, 0),
    // 0x07 triangle with centre line
    Alternate(0x07), M(0, -5), D(5, 9), D(-10, 0), D(5, -9), D(0, 9), M(0, -4),
    // 0x08 octagon
    Alternate(0x08), M(-2, -5), D(4, 0), D(3, 3), D(0, 4), D(-3, 3), D(-4, 0), D(-3, -3),
        D(0, -4), D(3, -3), M(2, 5),
    // 0x09 square and diamond
    Alternate(0x09), M(-4, -4), D(8, 0), D(0, 8), D(-8, 0), D(0, -8), M(4, 0), D(4, 4), D(-4, 4),
        D(-4, -4), D(4, -4), M(0, 4),
    // 0x0A corner mark, top left
    Alternate(0x0A), M(0, 6), D(0, -6), D(6, 0), M(-6, 0),
    // 0x0B corner mark, top right
    Alternate(0x0B), M(-6, 0), D(6, 0), D(0, 6), M(0, -6),
    // 0x0C corner mark, bottom left
    Alternate(0x0C), M(0, -6), D(0, 6), D(6, 0), M(-6, 0),
    // 0x0D corner mark, bottom right
    Alternate(0x0D), M(-6, 0), D(6, 0), D(0, -6), M(0, 6),
    // 0x0E datum: circle, cross, two shaded quadrants
    Alternate(0x0E), M(4, 0), D(0, 1), D(-1, 2), D(-2, 1), D(-2, 0), D(-2, -1), D(-1, -2),
        D(0, -2), D(1, -2), D(2, -1), D(2, 0), D(2, 1), D(1, 2), D(0, 1), M(-8, 0), D(8, 0),
        M(-4, -4), D(0, 8), M(0, -6), D(2, 2), M(-1, -3), D(2, 2), M(-3, 3), D(-2, -2), M(1, 3),
        D(-2, -2), M(3, -1),
    // 0x0F filled square (pin 1)
    Alternate(0x0F), M(-2, -2), D(4, 0), D(0, 1), D(-4, 0), D(0, 1), D(4, 0), D(0, 1), D(-4, 0),
        D(0, 1), D(4, 0), M(-4, 0), D(0, -4), M(4, 0), D(0, 4), M(-2, -2),
    // 0x10 resistor
    Alternate(0x10), M(-6, 0), D(2, 0), D(1, -2), D(2, 4), D(2, -4), D(2, 4), D(1, -2), D(2, 0),
        M(-6, 0),
    // 0x11 capacitor
    Alternate(0x11), M(-6, 0), D(5, 0), M(0, -3), D(0, 6), M(2, -6), D(0, 6), M(0, -3), D(5, 0),
        M(-6, 0),
    // 0x12 diode
    Alternate(0x12), M(-6, 0), D(12, 0), M(-8, -3), D(0, 6), D(4, -3), D(-4, -3), M(4, 0),
        D(0, 6), M(-2, -3),
    // 0x13 large fiducial
    Alternate(0x13), M(6, 0), D(0, 2), D(-1, 2), D(-1, 1), D(-2, 1), D(-4, 0), D(-2, -1),
        D(-1, -1), D(-1, -2), D(0, -4), D(1, -2), D(1, -1), D(2, -1), D(4, 0), D(2, 1), D(1, 1),
        D(1, 2), D(0, 2), M(-14, 0), D(16, 0), M(-8, -8), D(0, 16), M(0, -8),
    // 0x14 centre line
    Alternate(0x14), M(-8, 0), D(5, 0), M(2, 0), D(2, 0), M(2, 0), D(5, 0), M(-8, 0),
    // 0x15 centre mark
    Alternate(0x15), M(-6, 0), D(4, 0), M(4, 0), D(4, 0), M(-6, -6), D(0, 4), M(0, 4), D(0, 4),
        M(0, -6),
    // 0x16 leader arrow up and right, tip at the origin
    Alternate(0x16), M(-6, 6), D(6, -6), M(-4, 0), D(4, 0), D(0, 4), M(0, -4),
    // 0x17 leader arrow up and left, tip at the origin
    Alternate(0x17), M(6, 6), D(-6, -6), M(4, 0), D(-4, 0), D(0, 4), M(0, -4),
    // 0x18 leader arrow down and right, tip at the origin
    Alternate(0x18), M(-6, -6), D(6, 6), M(-4, 0), D(4, 0), D(0, -4), M(0, 4),
    // 0x19 leader arrow down and left, tip at the origin
    Alternate(0x19), M(6, -6), D(-6, 6), M(4, 0), D(-4, 0), D(0, -4), M(0, 4),
    // 0x1A hatched square (keep-out)
    Alternate(0x1A), M(-4, -4), D(8, 0), D(0, 8), D(-8, 0), D(0, -8), M(0, 4), D(4, -4), M(-4, 8),
        D(8, -8), M(-4, 8), D(4, -4), M(-4, 0),
};
// clang-format on

// Every tag but the first becomes the end of the list before it, and the
// last list gets one: the packed lists take exactly as many bytes as the
// source has items.
inline constexpr uint16_t kStrokeBytes = sizeof(kStrokeSource) / sizeof(kStrokeSource[0]);
inline constexpr uint8_t kSpace = 0x20;
inline constexpr uint8_t kFirstSharedMain = 0x16, kFirstSharedAlternate = 0x1B;

// Each list once, in the order of the source: the main symbols 0x00 to 0x15,
// the printable characters 0x20 to 0x7F, the alternate symbols 0x00 to 0x1A.
// The codes between share the space's list.
inline constexpr uint8_t kLists = kFirstSharedMain + (kMainGlyphs - kSpace) + kFirstSharedAlternate;
static_assert(kSpace - kPrintableEntryBias == kFirstSharedMain, "the printable lists follow the symbols");
constexpr uint8_t entry_of(bool alternate, uint8_t code) {
  if (alternate) return code < kFirstSharedAlternate ? static_cast<uint8_t>(kFirstSharedMain + kMainGlyphs - kSpace + code) : kFirstSharedMain;
  if (code < kFirstSharedMain) return code;
  return code < kSpace ? kFirstSharedMain : static_cast<uint8_t>(code - kPrintableEntryBias);
}

// The index, then the lists: list e starts at 8 * e + index[e] + kListBias
// bytes from the table's start, so that for a printable code c (entry c - 10)
// it is 8 * c + index[c - 10].
struct StrokeListTable {
  uint8_t index[kLists];
  uint8_t lists[kStrokeBytes];
};
inline constexpr int16_t kListBias = 8 * kPrintableEntryBias;

// What the packing makes: the table of lists and the distinct movements,
// which the image holds apart, each once.
struct StrokeFontTable {
  StrokeListTable table;
  StrokeWordTable distinct;
  uint16_t count;
};

consteval uint16_t list_offset(const StrokeFontTable& font, uint8_t e) {
  return static_cast<uint16_t>(8 * e + font.table.index[e] + kListBias - kLists);
}

// A printable character stays in its cell: x from 0 to 8, y from the cap
// line (-7) to the descender line (2), and it ends at (8, 0).
consteval void check_character(const StrokeFontTable& font, const uint8_t* list) {
  int16_t x = 0, y = 0;
  for (; *list != 0; ++list) {
    const uint16_t w = font.distinct.word[*list];
    x = static_cast<int16_t>(x + stored_dx(w));
    y = static_cast<int16_t>(y + stored_dy(w));
    if (x < kCellLeft || x > kCellRight || y < kCellTop || y > kCellBottom)
      stroke_font_fault_character_leaves_its_cell();
  }
  if (x != kCellRight || y != 0) stroke_font_fault_character_does_not_end_8_units_right();
}

// The index of a movement word in the distinct movements, added in the order
// of first use and stored as the walk reads it; index 0 is the end.
consteval uint8_t word_index(StrokeWordTable& distinct, uint16_t& count, uint16_t w) {
  const int16_t dx = pen_dx(w), dy = pen_dy(w);
  if (dx < -64 || dx > 63) stroke_font_fault_pen_movement_out_of_range();
  const uint16_t stored = static_cast<uint16_t>(((static_cast<uint16_t>(dx) << 1) & 0xFE) |
                                                ((w & kPenDraws) ? 1 : 0) |
                                                ((static_cast<uint16_t>(dy) & 0xFF) << 8));
  for (uint16_t i = 0; i < count; ++i)
    if (distinct.word[i] == stored) return static_cast<uint8_t>(i);
  if (count == kStrokeWordCount) stroke_font_fault_distinct_word_count_changed();
  distinct.word[count] = stored;
  return static_cast<uint8_t>(count++);
}

consteval StrokeFontTable pack_strokes() {
  StrokeFontTable font{};
  bool has_main[kMainGlyphs] = {}, has_alternate[kAlternateGlyphs] = {};
  uint16_t out = 0, distinct = 1;  // word 0, the end word, is index 0
  uint8_t lists = 0;
  bool first = true;
  for (uint32_t item : kStrokeSource) {
    if (item < kMainTag) {
      font.table.lists[out++] = word_index(font.distinct, distinct, static_cast<uint16_t>(item));
      continue;
    }
    if (!first) font.table.lists[out++] = 0;
    first = false;
    const bool alternate = (item & kAlternateTag) != 0;
    const uint8_t code = static_cast<uint8_t>(item & 0xFF);
    if (code >= (alternate ? kFirstSharedAlternate : kMainGlyphs) ||
        (!alternate && code >= kFirstSharedMain && code < kSpace))
      stroke_font_fault_list_for_a_shared_code();
    bool& seen = alternate ? has_alternate[code] : has_main[code];
    if (seen) stroke_font_fault_list_defined_twice();
    seen = true;
    const uint8_t e = entry_of(alternate, code);
    if (e != lists++) stroke_font_fault_lists_out_of_order();
    const int16_t stored = static_cast<int16_t>(kLists + out - 8 * e - kListBias);
    if (stored < 0 || stored > 0xFF) stroke_font_fault_list_too_far_from_its_place();
    font.table.index[e] = static_cast<uint8_t>(stored);
  }
  font.table.lists[out++] = 0;
  font.count = distinct;
  for (uint8_t g = kFirstSharedMain; g < kSpace; ++g) has_main[g] = true;
  for (uint8_t g = kFirstSharedAlternate; g < kAlternateGlyphs; ++g) has_alternate[g] = true;
  for (bool seen : has_main)
    if (!seen) stroke_font_fault_code_without_a_list();
  for (bool seen : has_alternate)
    if (!seen) stroke_font_fault_code_without_a_list();
  for (uint8_t g = kSpace; g < kMainGlyphs; ++g)
    check_character(font, &font.table.lists[list_offset(font, entry_of(false, g))]);
  return font;
}

constexpr StrokeFontTable kPacked = pack_strokes();
static_assert(kPacked.count == kStrokeWordCount, "the distinct words fill the table");

constinit const StrokeListTable StrokeFont = kPacked.table;

}  // namespace

constinit const StrokeWordTable StrokeWords = kPacked.distinct;

const uint8_t* stroke_index() {
  return StrokeFont.index;
}

const uint8_t* stroke_list(uint8_t g, bool alternate) {
  const uint8_t e = entry_of(alternate, g);
  return reinterpret_cast<const uint8_t*>(&StrokeFont) + (8 * e + StrokeFont.index[e] + kListBias);
}

}  // namespace vgw
