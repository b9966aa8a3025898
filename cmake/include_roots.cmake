# Include roots that keep the layers: a target sees only the folders of the targets it links, so a
# forbidden include fails to compile with "file not found" while every #include keeps its form
# "<folder>/<header>.h" from the top of the source tree.
#
# dalvane_include_root(<target> [PRIVATE] PATHS <path>... [HEADERS_OF <target>...])
#
# Builds the folder include_roots/<target> in the build tree, holding one symbolic link per PATH
# (a folder or a header, relative to the top of the source tree, at the same relative place), and
# hands it to the target: PUBLIC, so that what links the target sees them too, or PRIVATE for a
# program. HEADERS_OF hands on the include roots of targets that this one links privately but
# whose headers its own headers include: the shared UI library keeps its static parts inside
# itself, so what links it must see their headers without linking a second copy of them.
function(dalvane_include_root target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PRIVATE" "" "PATHS;HEADERS_OF")
  set(root ${CMAKE_BINARY_DIR}/include_roots/${target})
  # Made anew at every configuration, so that a path taken off the list is gone. The removal
  # deletes the links, never what they point to.
  file(REMOVE_RECURSE ${root})
  foreach(path IN LISTS arg_PATHS)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
      message(FATAL_ERROR "include root of ${target}: ${path} is not in the source tree")
    endif()
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  if(arg_PRIVATE)
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
  foreach(other IN LISTS arg_HEADERS_OF)
    target_include_directories(${target} PUBLIC
      $<TARGET_PROPERTY:${other},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
endfunction()
