# zanto_add_test(NAME SOURCES ... [LIBS ...] [LABELS ...])
# One GoogleTest executable; every test case is registered with CTest. Label "unit" runs in the
# sanitizer build too; "gui" tests run on Qt's offscreen platform.
function(zanto_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  # Every run of a test program (each test case is its own run) gets fresh temporary, settings,
  # runtime and data folders from the launcher, which also sets the environment: a list in
  # gtest_discover_tests' PROPERTIES is flattened, so an ENVIRONMENT list would be cut short.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "/bin/sh;${PROJECT_SOURCE_DIR}/cmake/ZantoTestRun.sh;${CMAKE_BINARY_DIR}/test-runs")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABELS}" TIMEOUT 300)
endfunction()

# zanto_add_benchmark(NAME SOURCES ... [LIBS ...]): Google Benchmark program in build/bench.
function(zanto_add_benchmark name)
  if(NOT ZANTO_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# zanto_add_fuzzer(NAME SOURCES ... [LIBS ...]): a libFuzzer program in build/bin, built only with
# -DZANTO_FUZZ=ON on clang (the whole tree is then instrumented, see the top CMakeLists.txt).
function(zanto_add_fuzzer name)
  if(NOT ZANTO_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()

# zanto_write_link_graph(FILE): writes FILE at generation time, one line per library of the tree:
# "name kind file: what it links", for the link check (scripts/check-link-arrows). Call it once the
# whole tree has been read.
function(zanto_write_link_graph file)
  set(content "")
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(kind ${target} TYPE)
      if(kind STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
        set(path "-")
      elseif(kind MATCHES "^(STATIC|SHARED|OBJECT)_LIBRARY$")
        get_target_property(links ${target} LINK_LIBRARIES)
        set(path "-")
        if(NOT kind STREQUAL "OBJECT_LIBRARY")
          set(path "$<TARGET_FILE:${target}>")
        endif()
      else()
        continue()
      endif()
      if(NOT links)
        set(links "")
      endif()
      # Names only: generator expressions (whole-archive, link-only) give up the names they hold.
      string(REGEX REPLACE "\\$<[A-Z_]+:([^>]*)>" "\\1" links "${links}")
      string(REPLACE "," ";" links "${links}")
      list(FILTER links EXCLUDE REGEX "^::@")
      list(JOIN links " " links)
      string(APPEND content "${target} ${kind} ${path}: ${links}\n")
    endforeach()
  endwhile()
  file(GENERATE OUTPUT ${file} CONTENT "${content}")
endfunction()
