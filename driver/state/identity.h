/* The driver's identification texts, shared by the image header (assembly) and
   the C++ code. The notice is exactly 77 printable characters; the header adds
   CR LF '$' to make its 80 bytes. */
#ifndef VGW_STATE_IDENTITY_H
#define VGW_STATE_IDENTITY_H

#define VGW_DEVICE_NAME "ATI VGAWONDER - 1024x768 16 color(Experimental)"
#define VGW_NOTICE_TEXT "vgw1024 display driver for the ATI VGA Wonder, 1024 x 768 16 colours, mode 55"

#endif
