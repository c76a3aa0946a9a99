# The app's rooms and the include roots that keep them apart.
#
# wenu_room(TARGET NAME)
#   Gives TARGET an include root of its own in the build tree that holds only the
#   calling folder, as NAME ("shell", "tests/support"): its sources and whatever links
#   TARGET include its headers as "NAME/header.h", and no other room of the app is on
#   that root. A room sees only the rooms it links, so an include upward does not compile.
# wenu_room_probe(NAME SOURCE LIBS ... EXPECT_MISSING header)
#   A CTest test that builds SOURCE (linked with LIBS, outside the normal build) and
#   passes only when the build fails for want of the header EXPECT_MISSING.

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
endfunction()

function(wenu_room_probe name)
  cmake_parse_arguments(P "" "SOURCE;EXPECT_MISSING" "LIBS" ${ARGN})
  if(NOT WENU_TESTS OR WENU_FUZZ)
    return()
  endif()
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${P_SOURCE})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DTARGET=${name}
                   -DEXPECT_MISSING=${P_EXPECT_MISSING}
                   -P ${PROJECT_SOURCE_DIR}/cmake/expect_missing_include.cmake)
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS "unit;layers" RESOURCE_LOCK build_tree)
endfunction()
