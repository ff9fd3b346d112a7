#include "state/driver_data.hpp"

namespace vgw {

constinit DriverData g_driver{};

}  // namespace vgw
