# Test helpers shared by every directory.
#
# wenu_add_gtest(NAME SOURCES ... LIBS ... [DISPLAY] [LABELS ...] [TIMEOUT s] [ENV VAR=value ...])
#   One GoogleTest executable in build/<preset>/bin. Each of its cases is a CTest test of its
#   own, NAME.Suite.Case, run in a process of its own with TIMEOUT, the labels and ENV.
#   Every case runs with a private HOME and XDG directories under the build tree, so that
#   cases of one executable may run side by side.
#   DISPLAY marks a test that uses the X display (windows, the web engine, the
#   clipboard): such tests run one at a time, since they share the display and its
#   clipboard, and a loaded machine must not starve a window of its start-up time.
#   With WENU_SANITIZE, LeakSanitizer reads cmake/lsan-suppressions.txt.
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
  set(labels unit ${T_LABELS})
  set(lock "")
  if(T_DISPLAY)
    set(labels display ${T_LABELS})
    set(lock "RESOURCE_LOCK display")
  endif()
  # The cases are listed when CTest starts, so that building never runs a test program.
  # Case names are GoogleTest's own, as --gtest_filter takes them.
  gtest_discover_tests(${name} TEST_PREFIX ${name}. EXTRA_ARGS --gtest_color=no
                       NO_PRETTY_VALUES NO_PRETTY_TYPES TEST_LIST ${name}_cases
                       DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)

  if(WENU_SANITIZE)
    # Leaks inside the toolkit libraries are theirs; under the window, stacks through
    # libraries built without frame pointers need the full unwinder to be told apart.
    set(lsan suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan-suppressions.txt)
    if(T_DISPLAY)
      string(APPEND lsan :fast_unwind_on_malloc=0)
    endif()
    list(APPEND T_ENV LSAN_OPTIONS=${lsan})
  endif()
  # Read by CTest after the list: each case's properties and its own home.
  set(env_lines "")
  foreach(entry IN LISTS T_ENV)
    string(APPEND env_lines "  list(APPEND env [==[${entry}]==])\n")
  endforeach()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_cases.cmake)
  file(WRITE ${script} "foreach(case IN LISTS ${name}_cases)
  string(REPLACE / _ dir \"\${case}\")
  set(home \"${WENU_TEST_HOME_ROOT}/\${dir}\")
  set(env HOME=\${home} XDG_CONFIG_HOME=\${home}/config XDG_DATA_HOME=\${home}/data
      XDG_STATE_HOME=\${home}/state XDG_RUNTIME_DIR=\${home}/run LANGUAGE= LC_ALL=C.UTF-8)
${env_lines}  set_tests_properties(\"\${case}\" PROPERTIES ENVIRONMENT \"\${env}\"
                      TIMEOUT ${T_TIMEOUT} LABELS \"${labels}\" ${lock})
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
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
