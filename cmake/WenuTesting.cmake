# Test helpers shared by every directory.
#
# wenu_add_gtest(NAME SOURCES ... LIBS ... [DISPLAY] [LABELS ...] [TIMEOUT s] [ENV VAR=value ...])
#   One GoogleTest executable in build/bin, registered with CTest as one test.
#   Every test runs with a private HOME and XDG directories under the build tree.
#   DISPLAY marks a test that uses the X display (windows, the web engine, the
#   clipboard): such tests run one at a time, since they share the display and its
#   clipboard, and a loaded machine must not starve a window of its start-up time.
# wenu_add_fuzzer(NAME SOURCES ... LIBS ... [SECONDS s] [SEEDS dir])
#   A libFuzzer target, built only with WENU_FUZZ, run for a short while by CTest (label fuzz).
#   It starts from its writable corpus in the build tree (where new inputs go) and, when given,
#   the committed seed directory SEEDS (relative to the calling directory), which it only reads.

set(WENU_TEST_HOME_ROOT ${CMAKE_BINARY_DIR}/test-home)

function(wenu_add_gtest name)
  cmake_parse_arguments(T "DISPLAY" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT WENU_TESTS OR WENU_FUZZ)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(home ${WENU_TEST_HOME_ROOT}/${name})
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E env
           HOME=${home} XDG_CONFIG_HOME=${home}/config XDG_DATA_HOME=${home}/data
           XDG_STATE_HOME=${home}/state XDG_RUNTIME_DIR=${home}/run LANGUAGE= LC_ALL=C.UTF-8
           ${T_ENV}
           $<TARGET_FILE:${name}> --gtest_color=no)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "unit;${T_LABELS}")
  if(T_DISPLAY)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK display LABELS "display;${T_LABELS}")
  endif()
endfunction()

function(wenu_add_fuzzer name)
  cmake_parse_arguments(F "" "SECONDS;SEEDS" "SOURCES;LIBS" ${ARGN})
  if(NOT WENU_FUZZ)
    return()
  endif()
  if(NOT F_SECONDS)
    set(F_SECONDS 20)
  endif()
  add_executable(${name} ${F_SOURCES})
  set_property(GLOBAL APPEND PROPERTY WENU_FUZZERS ${name})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  file(MAKE_DIRECTORY ${corpus})
  set(seeds)
  if(F_SEEDS)
    cmake_path(ABSOLUTE_PATH F_SEEDS BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE seeds)
  endif()
  add_test(NAME ${name} COMMAND $<TARGET_FILE:${name}> -max_total_time=${F_SECONDS}
           -timeout=10 -rss_limit_mb=2048 ${corpus} ${seeds})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
endfunction()
