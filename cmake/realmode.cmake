# The real image, VGW1024.EXE: the driver sources compiled for a 386 in real
# mode with the same g++, linked into one flat 64 KB segment and packed into an
# MZ file by our own packer. The compile and link steps are custom commands so
# that none of the host build's flags (build type, sanitizers) reach the image.
#
# Defines the target vgw_image and VGW_IMAGE_PATH; beside the image lie
# VGW1024.sym (`nm -C -n -S` of the linked image: address, size, type, name)
# and VGW1024.elf, the linked image itself.

set(VGW_REALMODE_OPT "-Os" CACHE STRING "Optimization flags for the real image")
# The folders whose loops draw pixel by pixel or byte by byte are compiled for
# speed; the rest of the image for size.
set(VGW_REALMODE_SPEED_OPT "-O2" CACHE STRING "Optimization flags for the drawing loops")
set(vgw_rm_speed_dirs raster coords areas)
separate_arguments(vgw_rm_opt UNIX_COMMAND "${VGW_REALMODE_OPT}")
separate_arguments(vgw_rm_speed_opt UNIX_COMMAND "${VGW_REALMODE_SPEED_OPT}")

set(VGW_IMAGE_PATH ${PROJECT_BINARY_DIR}/VGW1024.EXE)
set(VGW_IMAGE_SYM_PATH ${PROJECT_BINARY_DIR}/VGW1024.sym)
set(VGW_IMAGE_ELF_PATH ${PROJECT_BINARY_DIR}/VGW1024.elf)

add_subdirectory(${PROJECT_SOURCE_DIR}/tools ${PROJECT_BINARY_DIR}/tools)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(vgw_rm_cxx_default ${CMAKE_CXX_COMPILER})
else()
  set(vgw_rm_cxx_default g++)
endif()
set(VGW_REALMODE_CXX ${vgw_rm_cxx_default} CACHE FILEPATH "g++ that builds the real image")
find_program(VGW_REALMODE_LD NAMES ld.bfd ld REQUIRED)
find_program(VGW_REALMODE_OBJCOPY NAMES objcopy REQUIRED)
find_program(VGW_REALMODE_NM NAMES nm REQUIRED)

set(vgw_rm_dir ${PROJECT_SOURCE_DIR}/driver)
set(vgw_rm_obj_dir ${PROJECT_BINARY_DIR}/realmode)
set(vgw_rm_linker_script ${vgw_rm_dir}/platform/realmode/image.ld)

set(vgw_rm_target_flags
  -m16 -march=i386 -ffreestanding -fno-pic -fno-pie -fno-stack-protector
  -fcf-protection=none -fno-asynchronous-unwind-tables -mno-mmx -mno-sse -mno-80387
  -mregparm=3 -mpreferred-stack-boundary=2 -Wa,-march=i386
  -I${vgw_rm_dir} -I${vgw_rm_dir}/platform/realmode)
set(vgw_rm_cxx_flags
  ${vgw_rm_target_flags} -std=c++20 -nostdlib -fno-exceptions -fno-rtti
  -fno-threadsafe-statics -fomit-frame-pointer -ffunction-sections -fdata-sections
  -Wall -Wextra -Werror)

# The same folders as the native build (driver/CMakeLists.txt), plus the
# realmode half of the seam; frame/native_header.cpp stands in for the header
# of frame/entry.S in the native build only.
set(vgw_rm_globs ${vgw_rm_dir}/platform/realmode/*.cpp)
foreach(layer ${VGW_DRIVER_LAYERS})
  list(APPEND vgw_rm_globs ${vgw_rm_dir}/${layer}/*.cpp)
endforeach()
file(GLOB VGW_REALMODE_SOURCES CONFIGURE_DEPENDS ${vgw_rm_globs})
list(REMOVE_ITEM VGW_REALMODE_SOURCES ${vgw_rm_dir}/frame/native_header.cpp)

set(vgw_rm_objects)
foreach(src ${vgw_rm_dir}/frame/entry.S ${VGW_REALMODE_SOURCES})
  file(RELATIVE_PATH rel ${vgw_rm_dir} ${src})
  set(obj ${vgw_rm_obj_dir}/${rel}.o)
  get_filename_component(obj_dir ${obj} DIRECTORY)
  if(src MATCHES "\\.S$")
    set(flags ${vgw_rm_target_flags} -x assembler-with-cpp)
  else()
    string(REGEX MATCH "^[^/]+" top_dir "${rel}")
    if(top_dir IN_LIST vgw_rm_speed_dirs)
      set(flags ${vgw_rm_cxx_flags} ${vgw_rm_speed_opt})
    else()
      set(flags ${vgw_rm_cxx_flags} ${vgw_rm_opt})
    endif()
  endif()
  add_custom_command(
    OUTPUT ${obj}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${obj_dir}
    COMMAND ${VGW_REALMODE_CXX} ${flags} -MD -MF ${obj}.d -c ${src} -o ${obj}
    DEPENDS ${src}
    DEPFILE ${obj}.d
    COMMENT "Compiling ${rel} for real mode"
    VERBATIM)
  list(APPEND vgw_rm_objects ${obj})
endforeach()

set(vgw_rm_flat ${vgw_rm_obj_dir}/image.bin)
set(vgw_rm_relocs ${vgw_rm_obj_dir}/relocs.bin)

add_custom_command(
  OUTPUT ${VGW_IMAGE_ELF_PATH}
  COMMAND ${VGW_REALMODE_LD} -m elf_i386 -nostdlib --gc-sections --orphan-handling=error
          --no-warn-rwx-segments
          -T ${vgw_rm_linker_script} -Map=${vgw_rm_obj_dir}/VGW1024.map
          -o ${VGW_IMAGE_ELF_PATH} ${vgw_rm_objects}
  DEPENDS ${vgw_rm_objects} ${vgw_rm_linker_script}
  COMMENT "Linking the real image"
  VERBATIM)

add_custom_command(
  OUTPUT ${VGW_IMAGE_PATH} ${VGW_IMAGE_SYM_PATH}
  COMMAND ${VGW_REALMODE_OBJCOPY} -O binary -j .image --dump-section .vgw_relocs=${vgw_rm_relocs}
          ${VGW_IMAGE_ELF_PATH} ${vgw_rm_flat}
  COMMAND $<TARGET_FILE:vgw_mzpack> ${vgw_rm_flat} ${vgw_rm_relocs} ${VGW_IMAGE_PATH}
  COMMAND ${VGW_REALMODE_NM} -C -n -S ${VGW_IMAGE_ELF_PATH} > ${VGW_IMAGE_SYM_PATH}
  DEPENDS ${VGW_IMAGE_ELF_PATH} vgw_mzpack
  COMMENT "Packing VGW1024.EXE"
  VERBATIM)

add_custom_target(vgw_image ALL DEPENDS ${VGW_IMAGE_PATH} ${VGW_IMAGE_SYM_PATH})
