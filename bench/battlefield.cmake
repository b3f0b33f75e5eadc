# One full-load frame of the battlefield, updated and drawn on the headless display (bench_battlefield).
if(TARGET test_support)
  add_executable(bench_battlefield ${CMAKE_CURRENT_SOURCE_DIR}/bench_battlefield.cpp)
  target_link_libraries(bench_battlefield PRIVATE battle test_support benchmark::benchmark)
endif()
