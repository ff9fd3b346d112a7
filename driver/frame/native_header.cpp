// The native build has no image header (frame/entry.S, real image only); these
// are the texts the header holds.
#include "state/identity.h"
#include "state/identity_text.hpp"

extern "C" const char vgw_device_name[] = VGW_DEVICE_NAME;
extern "C" const char vgw_notice[] = VGW_NOTICE_TEXT "\r\n$";
static_assert(sizeof(VGW_NOTICE_TEXT "\r\n$") == 81, "the notice fills 80 bytes");
