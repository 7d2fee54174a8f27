# Fuzz targets. Every build replays each target's corpus and regression inputs through a
# small driver as an ordinary test; with MIRASEL_FUZZ=ON (clang) each target is also built
# as a libFuzzer program, with the program's libraries instrumented for coverage and
# checked by AddressSanitizer and UndefinedBehaviorSanitizer.
option(MIRASEL_FUZZ "Build the libFuzzer targets in fuzz/ (needs clang)" OFF)

set(MIRASEL_FUZZ_TARGETS hy3 hy3csv in4 settings cp932 wav midi picture tpcsv plugin smallini
    remotelines gtfs)
set(MIRASEL_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})

if(MIRASEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "MIRASEL_FUZZ=ON needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  # clang's -Wconversion also warns of every int used as an array index; gcc's does not.
  set(MIRASEL_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined
      -fno-sanitize-recover=all -fno-omit-frame-pointer -g -Wno-sign-conversion)
  foreach(lib mirasel_core mirasel_import mirasel_ui)
    if(TARGET ${lib})
      target_compile_options(${lib} PRIVATE ${MIRASEL_FUZZ_FLAGS})
      target_link_options(${lib} INTERFACE -fsanitize=address,undefined)
    endif()
  endforeach()
endif()

add_library(mirasel_fuzz_support STATIC ${MIRASEL_FUZZ_DIR}/FuzzSupport.cpp)
target_link_libraries(mirasel_fuzz_support PUBLIC mirasel_ui)
target_include_directories(mirasel_fuzz_support PUBLIC ${MIRASEL_FUZZ_DIR})
if(MIRASEL_FUZZ)
  target_compile_options(mirasel_fuzz_support PRIVATE ${MIRASEL_FUZZ_FLAGS})
endif()

foreach(t ${MIRASEL_FUZZ_TARGETS})
  set(src ${MIRASEL_FUZZ_DIR}/fuzz_${t}.cpp)
  add_executable(replay_${t} ${src} ${MIRASEL_FUZZ_DIR}/FuzzReplay.cpp)
  target_link_libraries(replay_${t} PRIVATE mirasel_fuzz_support)
  # Replayed as a test, a target may also run what is too slow for libFuzzer's loop.
  target_compile_definitions(replay_${t} PRIVATE MIRASEL_FUZZ_REPLAY)
  if(NOT MIRASEL_NO_TESTS)
    add_test(NAME fuzz_replay_${t}
             COMMAND replay_${t} ${MIRASEL_FUZZ_DIR}/corpus/${t}
                     ${MIRASEL_FUZZ_DIR}/regressions/${t})
    set_tests_properties(fuzz_replay_${t} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy;LC_ALL=C.UTF-8"
      TIMEOUT 300 LABELS "fuzz")
  endif()
  if(MIRASEL_FUZZ)
    add_executable(fuzz_${t} ${src})
    target_compile_options(fuzz_${t} PRIVATE ${MIRASEL_FUZZ_FLAGS})
    target_link_options(fuzz_${t} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${t} PRIVATE mirasel_fuzz_support)
  endif()
endforeach()
