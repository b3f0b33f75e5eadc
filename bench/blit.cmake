# Our blit loops against SDL's software blits (bench_blit).
add_executable(bench_blit ${CMAKE_CURRENT_SOURCE_DIR}/bench_blit.cpp)
target_link_libraries(bench_blit PRIVATE ddi PkgConfig::SDL2 benchmark::benchmark)
