# A layer's library holds every .cpp in its folder and links the layers below.
# Each src/<layer>/CMakeLists.txt is one call; the program's build and the
# fuzzing build share it.
function(vx_layer name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # The process entry belongs to the executable, not to the library that
  # tests and fuzz harnesses link beside their own main.
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(srcs)
    add_library(vx_${name} STATIC ${srcs})
    target_link_libraries(vx_${name} PUBLIC ${ARGN})
  else()
    add_library(vx_${name} INTERFACE)
    target_link_libraries(vx_${name} INTERFACE ${ARGN})
  endif()
endfunction()
