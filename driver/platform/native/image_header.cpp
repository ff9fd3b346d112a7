// The native build has no image header; these are the texts the header holds.
#include "frame/identity.h"
#include "frame/identity_text.hpp"

extern "C" const char vgw_device_name[] = VGW_DEVICE_NAME;
extern "C" const char vgw_notice[] = VGW_NOTICE_TEXT "\r\n$";
static_assert(sizeof(VGW_NOTICE_TEXT "\r\n$") == 81, "the notice fills 80 bytes");
