/*
 * Converts an adapter's text spelling to an AdapterConfig and back; parsing starts from the
 * struct's defaults and replaces only what the text gives.
 */
#include "machine/adapter_config.hpp"

namespace machine {

namespace {

std::optional<uint16_t> small_number(const std::string& text) {
  // Five digits keep v at 99999 or less, so it cannot overflow before the 0xFFFF check.
  if (text.empty() || text.size() > 5) return std::nullopt;
  uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  if (v > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(v);
}

}  // namespace

std::optional<AdapterConfig> parse_adapter(const std::string& text) {
  AdapterConfig c;
  if (text == "ati") return c;
  if (text.rfind("vesa", 0) != 0) return std::nullopt;
  c.kind = AdapterKind::vesa;
  std::string rest = text.substr(4);
  if (rest.empty()) return c;
  if (rest[0] != ':') return std::nullopt;
  rest = rest.substr(1);
  const size_t colon = rest.find(':');
  // Without a second colon the count is npos and takes all of rest; "vesa:" and "vesa::2" give an
  // empty number and fail.
  const std::optional<uint16_t> gran = small_number(rest.substr(0, colon));
  if (!gran) return std::nullopt;
  c.granularity_kb = *gran;
  if (colon == std::string::npos) return c;
  const std::string windows = rest.substr(colon + 1);
  if (windows != "1" && windows != "2") return std::nullopt;
  c.windows = static_cast<uint8_t>(windows[0] - '0');
  return c;
}

// The flaw has no spelling, so parsing the name back yields VesaFlaw::none.
std::string adapter_name(const AdapterConfig& config) {
  if (!config.vesa()) return "ati";
  return "vesa:" + std::to_string(config.granularity_kb) + ":" + std::to_string(config.windows);
}

}  // namespace machine
