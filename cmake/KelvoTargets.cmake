# Sources are picked up by folder, so adding a file needs no edit here.
function(kelvo_glob out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${dir}/*.cpp ${dir}/*.h)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# CMake 3.25's Ninja generator does not rerun automoc when a globbed file joins a target, so a
# new QObject header would go unmocced until a clean build. When a target's source list
# changed since the last configure, drop its automoc stamp so the next build reruns it.
function(kelvo_automoc_follows_sources target)
  get_target_property(bin ${target} BINARY_DIR)
  get_target_property(sources ${target} SOURCES)
  set(record ${bin}/CMakeFiles/${target}_autogen_sources.txt)
  set(previous "")
  if(EXISTS ${record})
    file(READ ${record} previous)
  endif()
  if(NOT previous STREQUAL "${sources}")
    file(WRITE ${record} "${sources}")
    file(REMOVE ${bin}/${target}_autogen/timestamp)
  endif()
endfunction()
