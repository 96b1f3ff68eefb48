# A layer's library holds every .cpp in its folder and links the layers below.
# Each src/<layer>/CMakeLists.txt is one call; the program's build and the
# fuzzing build share it.
function(vx_layer name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(vx_${name} STATIC ${srcs})
    target_link_libraries(vx_${name} PUBLIC ${ARGN})
  else()
    add_library(vx_${name} INTERFACE)
    target_link_libraries(vx_${name} INTERFACE ${ARGN})
  endif()
endfunction()
