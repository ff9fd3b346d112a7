# The real image, VGW1024.EXE: the driver sources compiled for a 386 in real
# mode with the same g++, linked into one flat 64 KB segment and packed into an
# MZ file by our own packer. The compile and link steps are custom commands so
# that none of the host build's flags (build type, sanitizers) reach the image.
#
# Defines the target vgw_image and VGW_IMAGE_PATH; beside the image lie
# VGW1024.sym (`nm -C -n -S` of the linked image: address, size, type, name)
# and VGW1024.elf, the linked image itself.

# The files whose loops draw pixel by pixel or byte by byte are compiled for
# speed: each file is in this list because the performance table
# (scripts/bench.sh) shows a hot path slowing down when it is compiled for
# size, or, for grid dots and point lists, because their calls run 8 to 20 per
# cent longer. Files whose hot loops are single functions keep the rest of
# their code small with a per-function optimize attribute instead.
set(VGW_REALMODE_SPEED_OPT "-O2")
set(VGW_REALMODE_SPEED_FILES
  raster/adapter.cpp raster/primitives.cpp coords/lines.cpp
  areas/grid_dots.cpp)
set(vgw_rm_speed_files ${VGW_REALMODE_SPEED_FILES})
separate_arguments(vgw_rm_speed_opt UNIX_COMMAND "${VGW_REALMODE_SPEED_OPT}")

# The rest of the image is compiled for size: -Oz, with the passes turned off
# that, measured on this image, make it larger (threading jumps and hoisting
# invariants copy code; the expensive optimizations and the dominator pass keep
# more values live, and in 16-bit segments every spill carries prefixes; the
# live ranges are shrunk before allocation for the same reason), and
# identical constants merged.
set(vgw_rm_lean_passes -fmerge-all-constants -fno-expensive-optimizations -fno-thread-jumps
  -fno-tree-loop-im -fno-tree-ch -fno-tree-dominator-opts -fira-loop-pressure -flive-range-shrinkage)
set(vgw_rm_opt -Oz ${vgw_rm_lean_passes})
string(JOIN " " vgw_rm_lean ${vgw_rm_lean_passes})
# Files, speed files among them, with flags of their own: the smallest code for
# which no path of the performance table, and none of the drawing loops above,
# runs longer; each entry is FILE=FLAGS.
set(vgw_rm_file_opts
  "areas/bitmap_rows.cpp=-Oz ${vgw_rm_lean} -fno-tree-sra -fno-tree-ter"
  "areas/blit.cpp=-Oz ${vgw_rm_lean} -fno-tree-vrp -fno-tree-coalesce-vars -fno-tree-sink -fno-omit-frame-pointer -fno-caller-saves -fno-forward-propagate -fno-inline-functions-called-once"
  "areas/grid_dots.cpp=-O2 -fno-expensive-optimizations -fno-tree-pre -fno-tree-reassoc -fno-tree-sink"
  "areas/read_back.cpp=-Oz ${vgw_rm_lean} -fno-tree-sra -fno-tree-loop-optimize -fira-algorithm=priority"
  "areas/rectangles.cpp=-Os -fno-expensive-optimizations -fno-caller-saves -fno-tree-fre -fno-forward-propagate"
  "coords/row_lines.cpp=-Oz ${vgw_rm_lean} -fno-ssa-phiopt"
  "coords/scale.cpp=-Os -fno-gcse -fno-inline-functions-called-once -fno-optimize-sibling-calls -fno-tree-vrp"
  "cursor/arrow_cursor.cpp=-Os ${vgw_rm_lean}"
  "cursor/cursor.cpp=-Os -fno-ree -fno-caller-saves"
  "cursor/offscreen_copy.cpp=-Os -fno-omit-frame-pointer -fno-forward-propagate -fno-ree"
  "cursor/region_save.cpp=-Os -fira-algorithm=priority"
  "frame/dispatch.cpp=-Oz ${vgw_rm_lean} -fno-tree-sra -fno-tree-ter"
  "frame/driver_entry.cpp=-Oz ${vgw_rm_lean} -fno-inline-small-functions -fno-peephole2"
  "frame/lifecycle.cpp=-Oz ${vgw_rm_lean} -fno-tree-sra -fno-tree-loop-optimize -fno-inline-functions-called-once"
  "raster/adapter.cpp=-O2 -fno-code-hoisting"
  "raster/frame_mode.cpp=-Oz ${vgw_rm_lean} -fno-shrink-wrap -fno-forward-propagate"
  "raster/primitives.cpp=-O2 -fno-shrink-wrap -fno-inline-small-functions"
  "shapes/bold_line.cpp=-Oz ${vgw_rm_lean} -fno-tree-loop-optimize"
  "shapes/row_span_table.cpp=-Oz ${vgw_rm_lean} -fno-tree-loop-optimize -fno-shrink-wrap -fno-optimize-sibling-calls -fno-tree-forwprop -fno-ssa-phiopt -fno-early-inlining -fno-if-conversion -fno-code-hoisting"
  "shapes/pad.cpp=-Oz ${vgw_rm_lean} -fno-tree-forwprop -fno-tree-coalesce-vars -fno-tree-ter"
  "shapes/wide_arc.cpp=-Oz ${vgw_rm_lean} -fno-tree-forwprop -fno-if-conversion -fno-move-loop-invariants -fno-tree-coalesce-vars -fno-shrink-wrap -fno-ipa-pure-const -fno-tree-sink -fno-code-hoisting -fno-forward-propagate -fno-omit-frame-pointer -fno-tree-fre"
  "shapes/wide_line.cpp=-Oz -fno-tree-sra -fno-omit-frame-pointer -fno-if-conversion -fno-optimize-sibling-calls -fno-caller-saves -fno-ipa-pure-const -fno-tree-vrp -fno-move-loop-invariants -fno-tree-tail-merge -fno-early-inlining"
  "text/bitmap_text.cpp=-Oz -fno-expensive-optimizations -fno-tree-loop-im -fno-omit-frame-pointer -fno-tree-coalesce-vars -fira-region=all -fno-ipa-sra -fno-tree-tail-merge -fno-tree-loop-optimize -fno-ivopts"
  "text/stroke_text.cpp=-Oz ${vgw_rm_lean} -fno-code-hoisting -fno-omit-frame-pointer -fno-cse-follow-jumps -fno-rerun-cse-after-loop -fno-tree-forwprop")
# In a 16-bit segment a 16-bit move or operation carries no operand-size
# prefix and a 32-bit one does; the compiler, which thinks in 32 bits, widens
# 16-bit moves and arithmetic unless it is tuned as for a processor that stalls
# on partial registers. These files are built so (measured: smaller, and no
# path of the performance table slower); state_ops.cpp is not, since its colour
# look-up then zero-extends a byte it need not.
set(vgw_rm_word_tune -mtune-ctrl=partial_reg_stall)
set(vgw_rm_word_tune_dirs areas coords cursor frame platform raster shapes state text)
set(vgw_rm_word_tune_skip state/state_ops.cpp)
# The same files are compiled to assembly first, and cmake/realmode_word_moves.sed
# writes the 16-bit loads the compiler still widens as 16-bit moves.
find_program(VGW_REALMODE_SED NAMES sed REQUIRED)
set(vgw_rm_word_moves ${CMAKE_CURRENT_LIST_DIR}/realmode_word_moves.sed)
function(vgw_rm_word_object out_var src obj)
  get_filename_component(obj_dir ${obj} DIRECTORY)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
  add_custom_command(
    OUTPUT ${obj}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${obj_dir}
    COMMAND ${VGW_REALMODE_CXX} ${ARGN} -dp -MD -MF ${obj}.d -MT ${obj} -S ${src} -o ${obj}.s
    COMMAND ${VGW_REALMODE_SED} -E -f ${vgw_rm_word_moves} ${obj}.s > ${obj}.w.s
    COMMAND ${VGW_REALMODE_CXX} ${VGW_REALMODE_TARGET_FLAGS} -c ${obj}.w.s -o ${obj}
    DEPENDS ${src} ${vgw_rm_word_moves}
    DEPFILE ${obj}.d
    COMMENT "Compiling ${rel} for real mode, with 16-bit moves"
    VERBATIM)
  set(${out_var} ${obj} PARENT_SCOPE)
endfunction()
# The far entry keeps every register of the host (PUSHAD) before it calls a
# slot's handler through the handler table, so the handlers in the dispatcher
# need not keep them: with EBX, ESI and EDI free, they save nothing. The
# dispatcher is compiled for size: only its argument reads lie on the hot
# path, and -O2 makes them no shorter.
set(vgw_rm_dispatch_flags -fcall-used-ebx -fcall-used-esi -fcall-used-edi -ffixed-ebp)

set(VGW_IMAGE_PATH ${PROJECT_BINARY_DIR}/VGW1024.EXE)
set(VGW_IMAGE_SYM_PATH ${PROJECT_BINARY_DIR}/VGW1024.sym)
set(VGW_IMAGE_ELF_PATH ${PROJECT_BINARY_DIR}/VGW1024.elf)

include(${CMAKE_CURRENT_LIST_DIR}/realmode_toolchain.cmake)

set(vgw_rm_dir ${PROJECT_SOURCE_DIR}/driver)
set(vgw_rm_obj_dir ${PROJECT_BINARY_DIR}/realmode)
set(vgw_rm_linker_script ${vgw_rm_dir}/platform/realmode/image.ld)

set(vgw_rm_target_flags ${VGW_REALMODE_TARGET_FLAGS} -I${vgw_rm_dir} -I${vgw_rm_dir}/platform/realmode)
# No alignment padding between or inside functions: the 386 gains little from
# it, and it would execute the padding in front of loops. Data keeps the
# alignment of its types only, not the 32 bytes the compiler gives large
# arrays for caches a 386 does not have.
set(vgw_rm_cxx_flags ${vgw_rm_target_flags} ${VGW_REALMODE_CXX_ONLY_FLAGS}
  -falign-functions=1 -falign-jumps=1 -falign-loops=1 -falign-labels=1 -malign-data=abi)

# The same folders as the native build (driver/CMakeLists.txt), plus the
# realmode half of the seam; frame/native_header.cpp stands in for the header
# of frame/entry.S in the native build only.
set(vgw_rm_globs ${vgw_rm_dir}/platform/realmode/*.cpp)
# The seam's loops written in 16-bit assembly.
list(APPEND vgw_rm_globs ${vgw_rm_dir}/platform/realmode/*.S)
foreach(layer ${VGW_DRIVER_LAYERS})
  list(APPEND vgw_rm_globs ${vgw_rm_dir}/${layer}/*.cpp)
endforeach()
file(GLOB VGW_REALMODE_SOURCES CONFIGURE_DEPENDS ${vgw_rm_globs})
list(REMOVE_ITEM VGW_REALMODE_SOURCES ${vgw_rm_dir}/frame/native_header.cpp)

set(vgw_rm_objects)
foreach(src ${vgw_rm_dir}/frame/entry.S ${VGW_REALMODE_SOURCES})
  file(RELATIVE_PATH rel ${vgw_rm_dir} ${src})
  if(src MATCHES "\\.S$")
    set(flags -I${vgw_rm_dir} -I${vgw_rm_dir}/platform/realmode)
  else()
    if(rel IN_LIST vgw_rm_speed_files)
      set(opt ${vgw_rm_speed_opt})
    else()
      set(opt ${vgw_rm_opt})
    endif()
    foreach(entry ${vgw_rm_file_opts})
      if(entry MATCHES "^${rel}=(.*)$")
        separate_arguments(opt UNIX_COMMAND "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    set(flags ${vgw_rm_cxx_flags} ${opt})
  endif()
  string(REGEX REPLACE "/.*" "" dir "${rel}")
  set(word_moves OFF)
  if(NOT src MATCHES "\\.S$" AND dir IN_LIST vgw_rm_word_tune_dirs AND NOT rel IN_LIST vgw_rm_word_tune_skip)
    list(APPEND flags ${vgw_rm_word_tune})
    set(word_moves ON)
  endif()
  if(rel STREQUAL "frame/dispatch.cpp")
    list(APPEND flags ${vgw_rm_dispatch_flags})
  endif()
  if(word_moves)
    vgw_rm_word_object(obj ${src} ${vgw_rm_obj_dir}/${rel}.o ${flags})
  else()
    vgw_realmode_object(obj ${src} ${vgw_rm_obj_dir}/${rel}.o ${flags})
  endif()
  list(APPEND vgw_rm_objects ${obj})
endforeach()

vgw_realmode_program(vgw_image
  EXE ${VGW_IMAGE_PATH} ELF ${VGW_IMAGE_ELF_PATH} SYM ${VGW_IMAGE_SYM_PATH}
  LINKER_SCRIPT ${vgw_rm_linker_script} WORK_DIR ${vgw_rm_obj_dir} RELOCS
  OBJECTS ${vgw_rm_objects})
