# Test set-up shared by all rooms.
#
# Host: GoogleTest/GoogleMock from the Debian sources, run natively.
# win64: the same sources cross-built, run under wine64 through the emulator wrapper.
# win32: its build preset makes the deliverables and tools only; nothing is run (this
# machine cannot start 32-bit Windows programs).
include(GoogleTest)

set(KRV5_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources (Debian package googletest)")

if(CMAKE_CROSSCOMPILING AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(KRV5_RUN_TESTS OFF)
else()
  set(KRV5_RUN_TESTS ON)
endif()

if(CMAKE_CROSSCOMPILING)
  # Through env so that test discovery, which ctest runs without test properties,
  # uses the project's own prefix too.
  set(CMAKE_CROSSCOMPILING_EMULATOR
      /usr/bin/env "WINEPREFIX=${KRV5_WINE_PREFIX}" "${CMAKE_SOURCE_DIR}/tools/wine/wine-run.sh")
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${KRV5_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

enable_testing()

# Benchmarks print their own ratios against a baseline measured in the same run;
# the bench preset builds them optimised and without sanitizers.
add_custom_target(benchmarks)

# krv5_add_gtest(<target> ROOM <label> SOURCES <files...> [LIBRARIES <libs...>] [GUI] [POINTER]
#                [LOCK <resource>])
# Builds a GoogleTest program and registers each of its tests with ctest under the
# room's label. GUI tests need a display (Xvfb) and are labelled "gui" too; a failed
# one writes the screen it saw beside ctest's log (Testing/Temporary). POINTER tests
# move the display's one mouse pointer or draw what it hovers, so they take turns; so do
# the tests that share a LOCK resource (the Wine prefix's devices, say).
function(krv5_add_gtest target)
  cmake_parse_arguments(ARG "GUI;POINTER" "ROOM;LOCK" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_ROOM)
    message(FATAL_ERROR "krv5_add_gtest(${target}): ROOM is required")
  endif()
  if(KRV5_FUZZ)
    return()  # the fuzz build makes only fuzz targets
  endif()
  add_executable(${target} ${ARG_SOURCES})
  if(ARG_GUI AND WIN32)
    # A failed GUI test leaves the screen it saw next to the test log.
    target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} krv5_gui_test_main)
  else()
    target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} GTest::gmock_main)
  endif()
  if(NOT KRV5_RUN_TESTS)
    return()
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 300
               ENVIRONMENT "KRV5_FAILURE_SHOT_DIR=${CMAKE_BINARY_DIR}/Testing/Temporary")
  # The discovery script flattens list-valued properties, so the labels (a list) are
  # set by a script of our own that runs after it, on the tests it found.
  set(labels ${ARG_ROOM})
  if(ARG_GUI)
    list(APPEND labels gui)
  endif()
  set(locks "")
  if(ARG_POINTER)
    list(APPEND locks display_pointer)
  endif()
  if(ARG_LOCK)
    list(APPEND locks ${ARG_LOCK})
  endif()
  set(lock "")
  if(locks)
    set(lock " RESOURCE_LOCK \"${locks}\"")
  endif()
  set(property_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake)
  file(WRITE ${property_script}
       "if(${target}_TESTS)\n"
       "  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${labels}\"${lock})\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${property_script})
endfunction()

# krv5_add_fuzzer(<target> ROOM <label> SOURCES <files...> [LIBRARIES <libs...>]
#                 [SECONDS <n>])
# A libFuzzer target, built only by the fuzz preset and run by ctest from its seed
# corpus (the folder "corpus" beside the sources, if any). A crash or sanitizer
# report fails the test.
# The test command gives each target a few seconds (SECONDS, default 5, for a target
# whose seeds alone take that long): its corpus in the build folder keeps what earlier
# runs found, so coverage still grows from run to run. The soaks fuzz each target for
# five minutes; KRV5_FUZZ_SECONDS, when set, is every target's time.
if(KRV5_FUZZ)
  add_custom_target(fuzzers)
endif()
function(krv5_add_fuzzer target)
  cmake_parse_arguments(ARG "" "ROOM;SECONDS" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT KRV5_FUZZ)
    return()
  endif()
  if(NOT KRV5_FUZZ_SECONDS STREQUAL "")
    set(seconds ${KRV5_FUZZ_SECONDS})
  elseif(KRV5_SOAK)
    set(seconds 300)
  elseif(ARG_SECONDS)
    set(seconds ${ARG_SECONDS})
  else()
    set(seconds 5)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${target})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${target}-corpus)
  file(MAKE_DIRECTORY ${work})
  set(seeds)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${target})
    set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${target})
  endif()
  add_test(NAME ${target}
           COMMAND ${target} -max_total_time=${seconds} -print_final_stats=1 ${work} ${seeds})
  set_tests_properties(${target} PROPERTIES LABELS "fuzz;${ARG_ROOM}" TIMEOUT 600)
endfunction()
