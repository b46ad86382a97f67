# rz_sources(<list variable> <unit>...): appends the files of a folder's units
# to a source list. A unit named without an extension is a pair, Name.h and
# Name.cpp; one named with its extension (Name.h, main.cpp) is that file
# alone. A file that is not there stops the configure, naming it.
function(rz_sources list)
  set(files ${${list}})
  foreach(unit IN LISTS ARGN)
    if(unit MATCHES "\\.(h|cpp)$")
      set(names ${unit})
    else()
      set(names ${unit}.h ${unit}.cpp)
    endif()
    foreach(name IN LISTS names)
      set(path ${CMAKE_CURRENT_LIST_DIR}/${name})
      if(NOT EXISTS ${path})
        message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE}: no file ${name}")
      endif()
      list(APPEND files ${path})
    endforeach()
  endforeach()
  set(${list} ${files} PARENT_SCOPE)
endfunction()
