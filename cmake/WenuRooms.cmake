# The app's rooms and the include roots that keep them apart.
#
# wenu_room(TARGET NAME)
#   Gives TARGET an include root of its own in the build tree that holds only the
#   calling folder, as NAME ("shell", "tests/support"): its sources and whatever links
#   TARGET include its headers as "NAME/header.h", and no other room of the app is on
#   that root. A room sees only the rooms it links, so an include upward does not compile.
# wenu_room_probe(NAME SOURCE LIBS ... EXPECT_MISSING header)
#   A CTest test that builds SOURCE (linked with LIBS, outside the normal build) and
#   passes only when the build fails for want of the header EXPECT_MISSING, a header
#   that does exist in its room's folder.
# wenu_layers_test()
#   Called once, after every target is defined: writes the rooms and, for each target,
#   the rooms it reaches through its links (build/<preset>/layers/manifest.cmake), and
#   adds the test wenu_layers_includes, which refuses any include in the sources that
#   climbs out of its room (cmake/check_layers.cmake).

function(wenu_room target name)
  set(root ${CMAKE_BINARY_DIR}/rooms/${target})
  cmake_path(GET name PARENT_PATH parent)
  file(MAKE_DIRECTORY ${root}/${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${name} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
  set_target_properties(${target} PROPERTIES WENU_ROOM ${name}
                                             WENU_ROOM_DIR ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

function(wenu_room_probe name)
  cmake_parse_arguments(P "" "SOURCE;EXPECT_MISSING" "LIBS" ${ARGN})
  if(NOT WENU_TESTS OR WENU_FUZZ)
    return()
  endif()
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${P_SOURCE})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  # The probe includes upward on purpose: the layers test leaves it out.
  set_target_properties(${name} PROPERTIES WENU_PROBE ON)
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DTARGET=${name}
                   -DEXPECT_MISSING=${P_EXPECT_MISSING}
                   -DMANIFEST=${CMAKE_BINARY_DIR}/layers/manifest.cmake
                   -P ${PROJECT_SOURCE_DIR}/cmake/expect_missing_include.cmake)
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS "unit;layers" RESOURCE_LOCK build_tree)
endfunction()

# Every target defined in DIR and below.
function(_wenu_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _wenu_targets_below(${sub} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The rooms whose include roots TARGET sees: its own, and those of every target it
# links, directly or through what those pass on to their users (a private link of a
# static library passes on only $<LINK_ONLY:...>, which brings no headers).
function(_wenu_rooms_reached target out)
  get_target_property(rooms ${target} WENU_ROOM)
  if(NOT rooms)
    set(rooms "")
  endif()
  get_target_property(queue ${target} LINK_LIBRARIES)
  set(seen "")
  while(queue)
    list(POP_FRONT queue dep)
    if(dep MATCHES "^\\$<LINK_ONLY:" OR NOT TARGET "${dep}")
      continue()
    endif()
    get_target_property(aliased ${dep} ALIASED_TARGET)
    if(aliased)
      set(dep ${aliased})
    endif()
    get_target_property(imported ${dep} IMPORTED)
    if(imported OR dep IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${dep})
    get_target_property(room ${dep} WENU_ROOM)
    if(room)
      list(APPEND rooms ${room})
    endif()
    get_target_property(passed ${dep} INTERFACE_LINK_LIBRARIES)
    if(passed)
      list(APPEND queue ${passed})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES rooms)
  set(${out} ${rooms} PARENT_SCOPE)
endfunction()

function(wenu_layers_test)
  if(NOT WENU_TESTS OR WENU_FUZZ)
    return()
  endif()
  _wenu_targets_below(${PROJECT_SOURCE_DIR} targets)
  set(text "# Written by wenu_layers_test() at configure time.\n")
  set(rooms "")
  foreach(target IN LISTS targets)
    get_target_property(probe ${target} WENU_PROBE)
    get_target_property(type ${target} TYPE)
    if(probe OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(files "")
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE)
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${source} NORMALIZE in_tree)
      cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${source} NORMALIZE generated)
      if(in_tree AND NOT generated)
        list(APPEND files ${source})
      endif()
    endforeach()
    get_target_property(room ${target} WENU_ROOM)
    get_target_property(room_dir ${target} WENU_ROOM_DIR)
    if(room AND NOT room IN_LIST rooms)
      list(APPEND rooms ${room})
      string(APPEND text "list(APPEND rooms [==[${room}]==])\n"
                         "set([==[room_dir.${room}]==] [==[${room_dir}]==])\n")
    elseif(NOT room)
      set(room_dir "")
    endif()
    if(NOT files AND NOT room_dir)
      continue()
    endif()
    # Outside libraries/ a target keeps to the rooms it links; a library reaches none.
    file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${source_dir})
    if(where MATCHES "^libraries/")
      set(kind library)
      set(reached "")
    else()
      set(kind app)
      _wenu_rooms_reached(${target} reached)
    endif()
    string(APPEND text "list(APPEND targets [==[${target}]==])\n"
                       "set([==[${target}.kind]==] ${kind})\n"
                       "set([==[${target}.files]==] [==[${files}]==])\n"
                       "set([==[${target}.room_dir]==] [==[${room_dir}]==])\n"
                       "set([==[${target}.reached]==] [==[${reached}]==])\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/layers/manifest.cmake "${text}")
  add_test(NAME wenu_layers_includes
           COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/layers/manifest.cmake
                   -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake)
  set_tests_properties(wenu_layers_includes PROPERTIES LABELS "unit;layers")
endfunction()
