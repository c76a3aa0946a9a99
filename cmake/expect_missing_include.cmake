# Builds TARGET in BUILD_DIR and expects the build to fail because the compiler
# cannot find EXPECT_MISSING (run by the room probes with cmake -P). The header must
# exist in its room's folder (from MANIFEST), so that a probe whose header was renamed
# or removed fails instead of passing for want of it.
include(${MANIFEST})
include(${CMAKE_CURRENT_LIST_DIR}/room_named.cmake)
room_named("${EXPECT_MISSING}" room)
if(room)
  string(LENGTH "${room}/" length)
  string(SUBSTRING "${EXPECT_MISSING}" ${length} -1 rest)
endif()
if(NOT room OR NOT EXISTS "${room_dir.${room}}/${rest}")
  message(FATAL_ERROR "${EXPECT_MISSING} is in no room's folder: the probe would pass for want of it")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(CONCAT log "${out}" "${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "${TARGET} built: an include that must not resolve did")
endif()
string(FIND "${log}" "${EXPECT_MISSING}: No such file or directory" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${TARGET} failed for another reason than ${EXPECT_MISSING}:\n${log}")
endif()
message(STATUS "${TARGET}: ${EXPECT_MISSING} is out of reach, as it must be")
