# Small helpers so each subsystem folder is one static library and each test folder one
# executable, without a list of files to keep in step by hand.

# tolva_add_library(<target> <folder> [DEPS targets...])
function(tolva_add_library target folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.c)
  if(NOT _srcs)
    # A subsystem whose folder has no sources yet still links as a name for its users.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/platform)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS} Threads::Threads)
    return()
  endif()
  add_library(${target} STATIC ${_srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/platform)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} Threads::Threads)
endfunction()

# tolva_add_test(<target> <folder> [DEPS targets...]): one GoogleTest executable per folder.
function(tolva_add_test target folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${target} ${_srcs})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock tolva_test_support)
  target_compile_definitions(${target} PRIVATE
      TOLVA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${folder}/data"
      TOLVA_VECTORS_DIR="${PROJECT_SOURCE_DIR}/../shared/vectors")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       PROPERTIES TIMEOUT 300)
endfunction()

# tolva_add_fuzzer(<name> <source> [DEPS targets...] [CORPUS dir] [RUNS n])
# With TOLVA_FUZZ and clang the target is a libFuzzer binary. Otherwise it is built with a
# small deterministic driver that replays the corpus and a bounded number of mutations of
# it, and runs as an ordinary test.
function(tolva_add_fuzzer name source)
  cmake_parse_arguments(ARG "" "CORPUS;RUNS" "DEPS" ${ARGN})
  if(NOT ARG_RUNS)
    set(ARG_RUNS 20000)
  endif()
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(TOLVA_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address)
    if(ARG_CORPUS)
      add_test(NAME ${name} COMMAND ${name} -runs=${ARG_RUNS} -rss_limit_mb=256 ${ARG_CORPUS})
    endif()
  else()
    target_link_libraries(${name} PRIVATE tolva_fuzz_driver)
    add_test(NAME ${name} COMMAND ${name} --runs=${ARG_RUNS} ${ARG_CORPUS})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  endif()
endfunction()

# tolva_add_bench(<name> <source> [DEPS targets...])
function(tolva_add_bench name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()
