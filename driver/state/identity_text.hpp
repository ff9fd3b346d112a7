// The device name and the notice as they lie in the image header.
#pragma once

extern "C" const char vgw_device_name[];  // zero-terminated
extern "C" const char vgw_notice[];       // 80 bytes, ending CR LF '$'
