# One full-load frame of the battlefield, updated and drawn on the headless display, beside the same
# frames through SDL's blits and the memory-traffic floor (bench_battlefield). The library's drawing
# calls are wrapped at link time (their C++ names) so that the program can record them.
if(TARGET test_support)
  add_executable(bench_battlefield ${CMAKE_CURRENT_SOURCE_DIR}/bench_battlefield.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/battlefield_scene.cpp)
  target_link_libraries(bench_battlefield PRIVATE battle test_support PkgConfig::SDL2 benchmark::benchmark)
  set(csg_wrapped
    _Z15DDISurface_BlitiiPK4RECTjj
    _Z22DDISurface_StretchBlitPK4RECTS1_jj
    _Z21DDISurface_ColourBlitjPK4RECTj
    _Z23DDISurface_SetColourKeyjj
    _Z26DDISurface_RemoveColourKeyj)
  foreach(symbol ${csg_wrapped})
    target_link_options(bench_battlefield PRIVATE "LINKER:--wrap=${symbol}")
  endforeach()
endif()
