# The sanitizer build (the second build folder of scripts/test.sh): clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, UBSan halting on the first error. Included by the top-level
# CMakeLists.txt when CSG_SANITIZE is on.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "CSG_SANITIZE needs clang (e.g. -DCMAKE_CXX_COMPILER=clang++-14)")
endif()
# float-cast-overflow (part of undefined, named for what it guards: a float out of an integer's range
# converts differently on x86-64, arm64 and WebAssembly).
add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined,float-cast-overflow)
add_compile_definitions(CSG_LSAN_SUPPRESSIONS="${CMAKE_SOURCE_DIR}/tests/sanitizers/lsan.supp")

# Gives every executable defined so far (tests, tools, the game) the run-time defaults.
function(csg_add_sanitizer_defaults)
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/sanitizers/defaults.cpp)
      endif()
    endforeach()
  endwhile()
endfunction()
