# room_named(PATH OUT): the room that an include path names by its leading folders
# ("tests/support/x.h": tests/support), or "" (read by the layers scripts after the
# manifest, which lists the rooms).
function(room_named path out)
  set(best "")
  foreach(room IN LISTS rooms)
    string(LENGTH "${room}" length)
    string(LENGTH "${best}" best_length)
    string(FIND "${path}" "${room}/" at)
    if(at EQUAL 0 AND length GREATER best_length)
      set(best ${room})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()
