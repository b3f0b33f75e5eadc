# The full-load battlefield frame timed by the program itself (battlefield_timing), natively and, in
# the browser build, as a page of its own (build-web/bench/battlefield_timing.html).
add_executable(battlefield_timing
  ${CMAKE_CURRENT_LIST_DIR}/battlefield_timing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/battlefield_scene.cpp)
target_link_libraries(battlefield_timing PRIVATE battle res)
if(CSG_WEB)
  set_target_properties(battlefield_timing PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_options(battlefield_timing PRIVATE -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/battlefield_timing.html ${CMAKE_BINARY_DIR}/bench/battlefield_timing.html
                 COPYONLY)
endif()
