# xb_headers(target prefix [FILES header...])
#   Makes the target's headers reachable as "<prefix>/name.h" for the target and for
#   whatever links it, and for nothing else: each target has an include tree of its own
#   in the build directory, include/<target>/<prefix>, a link to the target's folder (or,
#   with FILES, to the listed headers only). A layer thus sees a header of another only
#   when it links that layer; there is no include path shared by all.
function(xb_headers target prefix)
  cmake_parse_arguments(H "" "" "FILES" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  if(H_FILES)
    file(MAKE_DIRECTORY ${root}/${prefix})
    foreach(header ${H_FILES})
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${prefix}/${header} SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent ${root}/${prefix} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${prefix} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
