// The 52 table operations as the host knows them: slot, name, argument words
// and the kind of result the call returns.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

enum class ResultKind { none, byte, word, far_pointer };

struct Operation {
  std::string_view name;
  uint8_t slot;
  uint8_t words;
  ResultKind result;
};

extern const std::array<Operation, 52> kOperations;

std::optional<Operation> find_operation(std::string_view name);
const Operation& operation_at(unsigned slot);

// The call's result as the host reads it from AL, AX or DX:AX.
uint32_t result_value(const Operation& op, uint16_t ax, uint16_t dx);

}  // namespace host
