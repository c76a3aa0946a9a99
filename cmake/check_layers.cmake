# Refuses every include that climbs out of its room (run by the layers test with
# cmake -P). MANIFEST, written at configure time, names the rooms with their folders
# and, for each target, its sources, its room folder and the rooms its links reach.
# A target's files are its sources in the tree, the headers beside them (but those of
# another target's source file) and, for a room, every file of its folder but the
# subfolders that hold targets of their own.
# In them, an include
#   - with ".." in its path is refused in the app (a library's tests may reach into
#     its own src/);
#   - that names a room ("commands/...") is refused unless the target reaches it.
cmake_minimum_required(VERSION 3.25)
include(${MANIFEST})
include(${CMAKE_CURRENT_LIST_DIR}/room_named.cmake)

# Every target's sources: a header whose source file belongs to other targets is theirs.
set(all_sources "")
foreach(target IN LISTS targets)
  list(APPEND all_sources ${${target}.files})
endforeach()

# The files of one target, as described above.
function(target_files target out)
  set(files ${${target}.files})
  foreach(source IN LISTS ${target}.files)
    cmake_path(GET source PARENT_PATH dir)
    file(GLOB beside LIST_DIRECTORIES false ${dir}/*.h ${dir}/*.inc)
    foreach(header IN LISTS beside)
      cmake_path(REPLACE_EXTENSION header .cpp OUTPUT_VARIABLE its_source)
      if(its_source IN_LIST all_sources AND NOT its_source IN_LIST ${target}.files)
        continue()
      endif()
      list(APPEND files ${header})
    endforeach()
  endforeach()
  set(room_dir "${${target}.room_dir}")
  if(room_dir)
    file(GLOB_RECURSE own LIST_DIRECTORIES false ${room_dir}/*.h ${room_dir}/*.inc
         ${room_dir}/*.cpp)
    file(GLOB_RECURSE other_dirs LIST_DIRECTORIES false ${room_dir}/*/CMakeLists.txt)
    foreach(file IN LISTS own)
      set(in_other FALSE)
      foreach(lists IN LISTS other_dirs)
        cmake_path(GET lists PARENT_PATH other)
        cmake_path(IS_PREFIX other ${file} in_other)
        if(in_other)
          break()
        endif()
      endforeach()
      if(NOT in_other)
        list(APPEND files ${file})
      endif()
    endforeach()
  endif()
  list(REMOVE_DUPLICATES files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

set(refused "")
set(scanned 0)
foreach(target IN LISTS targets)
  target_files(${target} files)
  foreach(file IN LISTS files)
    math(EXPR scanned "${scanned} + 1")
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "include[ \t]*[\"<]([^\">]*)[\">]")
        continue()
      endif()
      set(path "${CMAKE_MATCH_1}")
      if(${target}.kind STREQUAL "app" AND path MATCHES "(^|/)\\.\\.(/|$)")
        string(APPEND refused "\n  ${shown} (${target}): \"${path}\" climbs out with ..")
        continue()
      endif()
      room_named("${path}" room)
      if(room AND NOT room IN_LIST ${target}.reached)
        string(APPEND refused
               "\n  ${shown} (${target}): \"${path}\" reaches the room ${room}, which it does not link")
      endif()
    endforeach()
  endforeach()
endforeach()

list(LENGTH targets target_count)
if(target_count EQUAL 0 OR scanned EQUAL 0)
  message(FATAL_ERROR "the manifest ${MANIFEST} lists no sources to scan")
endif()
if(refused)
  message(FATAL_ERROR "includes out of their rooms:${refused}")
endif()
message(STATUS "${scanned} files of ${target_count} targets keep to their rooms")
