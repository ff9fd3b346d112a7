#include "frame/driver_data.hpp"

namespace vgw {

constinit DriverData g_driver{};

}  // namespace vgw
