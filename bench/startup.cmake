# The start-up floor beside the game's one-frame run (bench_sdl_init_only; bench/whole_program.sh).
add_executable(bench_sdl_init_only ${CMAKE_CURRENT_SOURCE_DIR}/sdl_init_only.cpp)
target_link_libraries(bench_sdl_init_only PRIVATE PkgConfig::SDL2)
