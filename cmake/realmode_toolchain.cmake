# The real-mode toolchain that the driver image and the DOS programs share: the
# same g++ with the flags of 386 real-mode code, ld with a linker script for one
# flat 64 KB segment, and our own MZ packer. Compile and link are custom
# commands, so that none of the host build's flags (build type, sanitizers)
# reach real-mode code.
#
#   vgw_realmode_object(OUT_VAR SOURCE OBJECT FLAGS...)
#     compiles one .cpp or .S file with FLAGS (for a .S file, the target flags
#     and FLAGS) and sets OUT_VAR to the object.
#   vgw_realmode_program(NAME EXE file ELF file SYM file LINKER_SCRIPT file
#                        WORK_DIR dir [RELOCS] OBJECTS obj...)
#     links the objects into ELF with the linker script (its map, STEM.map, in
#     WORK_DIR), packs the .image section into the MZ file EXE with the segment
#     words listed in the .vgw_relocs section (none without RELOCS), writes SYM
#     (`nm -C -n -S` of the ELF), and adds the target NAME that builds them.

if(COMMAND vgw_realmode_program)
  return()
endif()

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(vgw_rm_cxx_default ${CMAKE_CXX_COMPILER})
else()
  set(vgw_rm_cxx_default g++)
endif()
set(VGW_REALMODE_CXX ${vgw_rm_cxx_default} CACHE FILEPATH "g++ that builds the real image")
find_program(VGW_REALMODE_LD NAMES ld.bfd ld REQUIRED)
find_program(VGW_REALMODE_OBJCOPY NAMES objcopy REQUIRED)
find_program(VGW_REALMODE_NM NAMES nm REQUIRED)

add_subdirectory(${PROJECT_SOURCE_DIR}/tools ${PROJECT_BINARY_DIR}/tools)

# Code for a 386 in real mode: 32-bit code in 16-bit segments, no instruction
# the 386 lacks, no position independence, no unwinding tables.
set(VGW_REALMODE_TARGET_FLAGS
  -m16 -march=i386 -ffreestanding -fno-pic -fno-pie -fno-stack-protector
  -fcf-protection=none -fno-asynchronous-unwind-tables -mno-mmx -mno-sse -mno-80387
  -mregparm=3 -mpreferred-stack-boundary=2 -Wa,-march=i386)
# Freestanding C++: no library, exceptions, RTTI or guarded statics.
set(VGW_REALMODE_CXX_ONLY_FLAGS
  -std=c++20 -nostdlib -fno-exceptions -fno-rtti
  -fno-threadsafe-statics -fomit-frame-pointer -ffunction-sections -fdata-sections
  -Wall -Wextra)
if(VGW_WERROR)
  list(APPEND VGW_REALMODE_CXX_ONLY_FLAGS -Werror)
endif()

function(vgw_realmode_object out_var src obj)
  get_filename_component(obj_dir ${obj} DIRECTORY)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
  if(src MATCHES "\\.S$")
    set(flags ${VGW_REALMODE_TARGET_FLAGS} ${ARGN} -x assembler-with-cpp)
  else()
    set(flags ${ARGN})
  endif()
  add_custom_command(
    OUTPUT ${obj}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${obj_dir}
    COMMAND ${VGW_REALMODE_CXX} ${flags} -MD -MF ${obj}.d -c ${src} -o ${obj}
    DEPENDS ${src}
    DEPFILE ${obj}.d
    COMMENT "Compiling ${rel} for real mode"
    VERBATIM)
  set(${out_var} ${obj} PARENT_SCOPE)
endfunction()

function(vgw_realmode_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "RELOCS" "EXE;ELF;SYM;LINKER_SCRIPT;WORK_DIR" "OBJECTS")
  get_filename_component(stem ${arg_EXE} NAME_WE)
  get_filename_component(exe_name ${arg_EXE} NAME)
  set(flat ${arg_WORK_DIR}/image.bin)
  set(relocs ${arg_WORK_DIR}/relocs.bin)

  add_custom_command(
    OUTPUT ${arg_ELF}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${arg_WORK_DIR}
    COMMAND ${VGW_REALMODE_LD} -m elf_i386 -nostdlib --gc-sections --orphan-handling=error
            --no-warn-rwx-segments
            -T ${arg_LINKER_SCRIPT} -Map=${arg_WORK_DIR}/${stem}.map
            -o ${arg_ELF} ${arg_OBJECTS}
    DEPENDS ${arg_OBJECTS} ${arg_LINKER_SCRIPT}
    COMMENT "Linking ${exe_name}"
    VERBATIM)

  if(arg_RELOCS)
    set(extract ${VGW_REALMODE_OBJCOPY} -O binary -j .image --dump-section .vgw_relocs=${relocs}
                ${arg_ELF} ${flat})
    set(empty_relocs)
  else()
    set(extract ${VGW_REALMODE_OBJCOPY} -O binary -j .image ${arg_ELF} ${flat})
    set(empty_relocs COMMAND ${CMAKE_COMMAND} -E rm -f ${relocs}
                     COMMAND ${CMAKE_COMMAND} -E touch ${relocs})
  endif()
  add_custom_command(
    OUTPUT ${arg_EXE} ${arg_SYM}
    COMMAND ${extract}
    ${empty_relocs}
    COMMAND $<TARGET_FILE:vgw_mzpack> ${flat} ${relocs} ${arg_EXE}
    COMMAND ${VGW_REALMODE_NM} -C -n -S ${arg_ELF} > ${arg_SYM}
    DEPENDS ${arg_ELF} vgw_mzpack
    COMMENT "Packing ${exe_name}"
    VERBATIM)

  add_custom_target(${name} ALL DEPENDS ${arg_EXE} ${arg_SYM})
endfunction()
