# The window-pixel presenter against the one it replaced and against SDL's software renderer
# (bench_present).
add_executable(bench_present ${CMAKE_CURRENT_SOURCE_DIR}/bench_present.cpp)
target_link_libraries(bench_present PRIVATE ddi PkgConfig::SDL2 benchmark::benchmark)
