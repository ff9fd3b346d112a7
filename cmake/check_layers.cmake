# Checks that the driver's folders include downward only.
#
#   cmake -DDRIVER_DIR=<driver folder> "-DLAYERS=state;raster;...;frame" -P check_layers.cmake
#
# LAYERS lists the folders from the ground up. A file in one of them may include
# its own folder, the folders before it and platform/; platform/ includes only
# itself, and its native half also the machine models it stands on. Every
# offending include is reported as FILE:LINE, and the check fails.

if(NOT DRIVER_DIR OR NOT LAYERS)
  message(FATAL_ERROR "usage: cmake -DDRIVER_DIR=DIR -DLAYERS=a;b;c -P check_layers.cmake")
endif()
get_filename_component(driver_dir "${DRIVER_DIR}" ABSOLUTE)
get_filename_component(shown_root "${driver_dir}" DIRECTORY)
string(REPLACE "," ";" layers "${LAYERS}")
string(REPLACE ";" " < " order "${layers}")

file(GLOB_RECURSE files RELATIVE "${driver_dir}" LIST_DIRECTORIES false
     "${driver_dir}/*.hpp" "${driver_dir}/*.cpp" "${driver_dir}/*.h" "${driver_dir}/*.S")
list(SORT files)

set(faults 0)
set(checked 0)
foreach(rel ${files})
  string(REGEX MATCH "^[^/]+" folder "${rel}")
  list(FIND layers "${folder}" folder_rank)
  if(folder_rank EQUAL -1 AND NOT folder STREQUAL "platform")
    message("driver/${rel}:1: ${folder}/ is not a layer of the driver (order: ${order})")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  file(STRINGS "${driver_dir}/${rel}" lines)
  set(line_no 0)
  foreach(line IN LISTS lines)
    math(EXPR line_no "${line_no} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(target "${CMAKE_MATCH_1}")
    math(EXPR checked "${checked} + 1")
    if(NOT target MATCHES "/")
      continue()  # a file beside this one
    endif()
    string(REGEX MATCH "^[^/]+" to "${target}")
    set(why "")
    if(to STREQUAL folder OR to STREQUAL "platform")
      # its own folder, or the seam every folder stands on
    elseif(folder STREQUAL "platform")
      if(NOT (to STREQUAL "machine" AND rel MATCHES "^platform/native/"))
        set(why "platform/ includes only itself (and its native half the machine models)")
      endif()
    else()
      list(FIND layers "${to}" to_rank)
      if(to_rank EQUAL -1)
        set(why "${to}/ is not a folder the driver may include")
      elseif(to_rank GREATER folder_rank)
        set(why "${folder} may not include ${to}, a higher layer")
      endif()
    endif()
    if(why)
      message("driver/${rel}:${line_no}: includes \"${target}\": ${why} (order: ${order})")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) break the driver's layers")
endif()
list(LENGTH files file_count)
message("driver layers hold: ${checked} includes in ${file_count} files (order: ${order})")
