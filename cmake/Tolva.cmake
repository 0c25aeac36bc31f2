# Small helpers so each subsystem folder is one static library and each test folder one
# executable, without a list of files to keep in step by hand.

# Jumbo batches (TOLVA_JUMBO, on by default): the static libraries and the test executables
# compile their sources in batches of TOLVA_JUMBO_BATCH_SIZE, each batch one translation unit
# (a generated file including its members). Most of a typical source's compile time is the
# parsing of the engine and runtime headers it includes (tens of thousands of lines behind
# one script API header) and the code generation of their inline functions; a batch does
# that once for all its members. A library's batches keep each folder's sources together, so
# a batch holds one concept's code. The batch files name their members relative to the source
# root (src/, platform/ or tests/), so their text, and the compiler cache's key, is the same
# in every checkout (with CCACHE_BASEDIR set to it).
# Sources must therefore not clash when put together: names in anonymous namespaces, static
# functions and variables, using-directives and macros are file-wide within a batch, so each
# source names its own helpers distinctly and undefines the macros it defines. C sources and
# sources that define a macro before an include compile alone. Every source still includes
# what it uses: -DTOLVA_JUMBO=OFF compiles each file alone (use it to check a source's
# includes, or when a batch's error messages are in the way); the result behaves the same.
option(TOLVA_JUMBO "Compile library and test sources in batches (jumbo build)" ON)
set(TOLVA_JUMBO_BATCH_SIZE 8 CACHE STRING "Sources per jumbo batch")

# tolva_add_library(<target> <folder> [DEPS targets...] [EXCLUDE subfolders...])
# EXCLUDE names subfolders that hold programs rather than library code.
function(tolva_add_library target folder)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.c)
  foreach(_sub IN LISTS ARG_EXCLUDE)
    list(FILTER _srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/${_sub}/")
  endforeach()
  if(NOT _srcs)
    # A subsystem whose folder has no sources yet still links as a name for its users.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/platform)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS} Threads::Threads)
    return()
  endif()
  if(TOLVA_JUMBO)
    tolva_library_batches(${target} _srcs ${_srcs})
  endif()
  add_library(${target} STATIC ${_srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/platform)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} Threads::Threads)
  if(TOLVA_JUMBO AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # As for the test batches (see tolva_add_test): a class deriving from a class in its own
    # source's anonymous namespace is harmless in a batch.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# tolva_library_batches(<target> <out-var> <sources...>): the sources of a library as they are
# compiled in a jumbo build: C++ sources in batches (see tolva_jumbo_batches), each folder's
# sources kept together where the batch size allows, and the rest alone. A C source, and a
# source that defines a macro before one of its includes (which changes what that header
# means, and would change it for the batch's other members too, or not at all when one of
# them included it first), compile alone.
function(tolva_library_batches target out)
  set(_alone)
  set(_batched)
  foreach(_src IN LISTS ARGN)
    if(NOT _src MATCHES "\\.cpp$")
      list(APPEND _alone ${_src})
      continue()
    endif()
    file(STRINGS ${_src} _directives REGEX "^[ \t]*#[ \t]*(define|include)[ \t]")
    set(_defined OFF)
    set(_macro_before_include OFF)
    foreach(_line IN LISTS _directives)
      if(_line MATCHES "^[ \t]*#[ \t]*define")
        set(_defined ON)
      elseif(_defined)
        set(_macro_before_include ON)
      endif()
    endforeach()
    if(_macro_before_include)
      list(APPEND _alone ${_src})
    else()
      list(APPEND _batched ${_src})
    endif()
  endforeach()
  tolva_jumbo_batches(${target} _batches ROOT ${CMAKE_CURRENT_SOURCE_DIR} FOLDERS ${_batched})
  set(${out} ${_batches} ${_alone} PARENT_SCOPE)
endfunction()

# How test code is compiled. Tests are about a third of the sources and most of the
# compile time, so their code gets its own, cheaper settings; the libraries they test keep
# the build type's (optimised, full debug information), so the tests exercise the code that
# ships.
# - TOLVA_TEST_FLAGS: optimisation that keeps the flow analysis behind the uninitialised-use
#   and bounds warnings (-Og), and line tables (-g1), which is what the sanitizer reports
#   and backtraces of a failing test use; about half the compile time of -O2 -g. Set it to
#   "-O0 -g" to step through a test body. Debug builds keep their own flags.
# - TOLVA_PCH: one precompiled header for every test executable, built once: GoogleTest and
#   the standard headers tests use most. Only outside headers go in it, so it changes the
#   meaning of no test source (engine headers declare global names such as Object that
#   runtime tests use for their own). No test source relies on it for its includes: a
#   build with TOLVA_PCH=OFF compiles.
# - Test executables compile in jumbo batches too (TOLVA_JUMBO, above), in plain order.
set(TOLVA_TEST_FLAGS "-Og -g1" CACHE STRING "Compile flags of test code (after the build type's)")
option(TOLVA_PCH "Precompiled headers for the test executables and the benchmarks" ON)
set(TOLVA_TEST_PCH_HEADERS
    <gtest/gtest.h>
    <algorithm> <atomic> <cstdint> <cstdio> <cstring> <functional> <map> <memory> <mutex> <set>
    <string> <thread> <vector>)

# tolva_test_code(<target>): the test compile settings above, for a target holding test code.
function(tolva_test_code target)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    separate_arguments(_flags UNIX_COMMAND "${TOLVA_TEST_FLAGS}")
    target_compile_options(${target} PRIVATE ${_flags})
  endif()
  # Precompiled headers serve executables only: a precompiled header works only for code
  # built as the same kind (position-independent executable or library code).
  get_target_property(_type ${target} TYPE)
  if(NOT TOLVA_PCH OR NOT _type STREQUAL "EXECUTABLE")
    return()
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # g++ takes a precompiled header made with other definitions than the source's, as
    # long as they do not change the header, so every test executable shares one, built
    # once by tolva_test_pch (an empty program with the same settings).
    if(NOT TARGET tolva_test_pch)
      file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/tolva_test_pch.cpp CONTENT
           "// Builds the precompiled header the test executables share.\nint main() { return 0; }\n")
      add_executable(tolva_test_pch ${PROJECT_BINARY_DIR}/tolva_test_pch.cpp)
      target_link_libraries(tolva_test_pch PRIVATE tolva_core GTest::gtest GTest::gmock)
      target_include_directories(tolva_test_pch PRIVATE ${PROJECT_SOURCE_DIR}/tests)
      target_precompile_headers(tolva_test_pch PRIVATE ${TOLVA_TEST_PCH_HEADERS})
      if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
        target_compile_options(tolva_test_pch PRIVATE ${_flags})
      endif()
    endif()
    target_precompile_headers(${target} REUSE_FROM tolva_test_pch)
  else()
    # Other compilers reject a header made with other flags: one per target.
    target_precompile_headers(${target} PRIVATE ${TOLVA_TEST_PCH_HEADERS})
  endif()
endfunction()

# tolva_jumbo_batches(<target> <out-var> [ROOT <dir>] [FOLDERS] <sources...>): the sources in
# batches of TOLVA_JUMBO_BATCH_SIZE, in their given order, each batch a generated file that
# includes its members. Members are named relative to ROOT (default tests/), an include
# directory of the target, so that the batch text is the same in every checkout and the
# compiler cache can share it. FOLDERS keeps each folder's sources in one batch when they fit
# in what is left of the current one (a folder's sources are one concept, written to go
# together) and starts a new batch otherwise; a folder larger than a batch fills batches of
# its own, the rest of it sharing the next one with the folders that follow.
function(tolva_jumbo_batches target out)
  cmake_parse_arguments(ARG "FOLDERS" "ROOT" "" ${ARGN})
  if(NOT ARG_ROOT)
    set(ARG_ROOT ${PROJECT_SOURCE_DIR}/tests)
  endif()
  set(_srcs ${ARG_UNPARSED_ARGUMENTS})
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches)
  set(_batches)
  set(_text "")
  set(_count 0)
  set(_folder "")
  list(LENGTH _srcs _left)
  foreach(_src IN LISTS _srcs)
    if(ARG_FOLDERS)
      get_filename_component(_src_folder ${_src} DIRECTORY)
      if(NOT _src_folder STREQUAL _folder)
        set(_folder ${_src_folder})
        # The folder's size in sources; glob order lists a folder's sources together.
        set(_in_folder 0)
        foreach(_other IN LISTS _srcs)
          get_filename_component(_other_folder ${_other} DIRECTORY)
          if(_other_folder STREQUAL _folder)
            math(EXPR _in_folder "${_in_folder} + 1")
          endif()
        endforeach()
        math(EXPR _room "${TOLVA_JUMBO_BATCH_SIZE} - ${_count}")
        if(_count GREATER 0 AND _in_folder GREATER _room)
          _tolva_write_batch()
        endif()
      endif()
    endif()
    file(RELATIVE_PATH _rel ${ARG_ROOT} ${_src})
    if(_rel MATCHES "^\\.\\./")
      set(_rel ${_src})
    endif()
    string(APPEND _text "#include \"${_rel}\"\n")
    math(EXPR _count "${_count} + 1")
    math(EXPR _left "${_left} - 1")
    if(_count EQUAL TOLVA_JUMBO_BATCH_SIZE OR _left EQUAL 0)
      _tolva_write_batch()
    endif()
  endforeach()
  set(${out} ${_batches} PARENT_SCOPE)
endfunction()

# Writes the batch collected so far in tolva_jumbo_batches and starts the next.
macro(_tolva_write_batch)
  list(LENGTH _batches _index)
  set(_file ${_dir}/batch_${_index}.cpp)
  # Written only when the text changes, so a re-configure rebuilds nothing by itself.
  file(CONFIGURE OUTPUT ${_file} CONTENT "// Generated: one translation unit of ${target}.\n${_text}")
  list(APPEND _batches ${_file})
  set(_text "")
  set(_count 0)
endmacro()

# tolva_add_test(<target> <folder> [DEPS targets...] [EXCLUDE subfolders...]): one GoogleTest
# executable per folder; EXCLUDE leaves out subfolders that are executables of their own.
# Fuzz builds (TOLVA_FUZZ) build no unit tests.
function(tolva_add_test target folder)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  foreach(_sub IN LISTS ARG_EXCLUDE)
    list(FILTER _srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/${_sub}/")
  endforeach()
  if(NOT _srcs OR TOLVA_FUZZ)
    return()
  endif()
  if(TOLVA_JUMBO)
    tolva_jumbo_batches(${target} _batches ${_srcs})
    add_executable(${target} ${_batches})
    # In a batch every source is an included file, and g++ warns about any class there
    # whose base lives in an anonymous namespace (as a header's would); a test fixture in
    # its source's anonymous namespace is exactly that, and harmless in a batch.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  else()
    add_executable(${target} ${_srcs})
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock tolva_test_support)
  target_compile_definitions(${target} PRIVATE
      TOLVA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${folder}/data"
      TOLVA_VECTORS_DIR="${PROJECT_SOURCE_DIR}/../shared/vectors")
  tolva_test_code(${target})
  # Mesa's software rasterizer draws on the thread that draws (LP_NUM_THREADS=0): the tests
  # run side by side, and a rasterizer thread per core would add only its hand-offs, a
  # quarter of a drawn run's CPU time; the pictures are the same bytes.
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       PROPERTIES TIMEOUT 300 ENVIRONMENT LP_NUM_THREADS=0)
endfunction()

# tolva_add_fuzzer(<name> <source> [DEPS targets...] [CORPUS dir] [RUNS n])
# With TOLVA_FUZZ (clang) the target is a libFuzzer binary over libraries built with
# coverage (see TOLVA_FUZZ in the top-level CMakeLists.txt), listed for `make fuzz` in
# fuzz-targets.txt of the build folder. Otherwise it is built with a small deterministic
# driver that replays the corpus and a bounded number of mutations of it, and runs as an
# ordinary test.
function(tolva_add_fuzzer name source)
  cmake_parse_arguments(ARG "" "CORPUS;RUNS" "DEPS" ${ARGN})
  if(NOT ARG_RUNS)
    set(ARG_RUNS 20000)
  endif()
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(TOLVA_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY TOLVA_FUZZ_TARGETS "${name}\t$<TARGET_FILE:${name}>\t${ARG_CORPUS}")
    if(ARG_CORPUS)
      add_test(NAME ${name} COMMAND ${name} -runs=${ARG_RUNS} -rss_limit_mb=2048 ${ARG_CORPUS})
    endif()
  else()
    target_link_libraries(${name} PRIVATE tolva_fuzz_driver)
    # Sanitizer builds check the same inputs for memory and thread faults at many times the
    # cost per run; a twentieth of the mutations keeps the run within the test timeout.
    if(TOLVA_SANITIZE)
      math(EXPR ARG_RUNS "${ARG_RUNS} / 20")
    endif()
    add_test(NAME ${name} COMMAND ${name} --runs=${ARG_RUNS} ${ARG_CORPUS})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  endif()
endfunction()

# The list of fuzz targets scripts/run-fuzz reads: name, binary and corpus, one a line.
function(_tolva_write_fuzz_targets)
  get_property(_targets GLOBAL PROPERTY TOLVA_FUZZ_TARGETS)
  list(JOIN _targets "\n" _text)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/fuzz-targets.txt CONTENT "${_text}\n")
endfunction()
if(TOLVA_FUZZ)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _tolva_write_fuzz_targets)
endif()

# tolva_add_bench(<name> <source> [DEPS targets...])
function(tolva_add_bench name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  # A profile needs the functions and lines of a benchmark, not its locals: line tables only,
  # which makes the hundred benchmark programs a fifth cheaper to compile.
  target_compile_options(${name} PRIVATE -g1)
  if(TOLVA_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_property(GLOBAL APPEND PROPERTY TOLVA_BENCH_TARGETS ${name})
    set_property(TARGET ${name} PROPERTY TOLVA_BENCH_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    get_property(_scheduled GLOBAL PROPERTY TOLVA_BENCH_PCH_SCHEDULED)
    if(NOT _scheduled)
      set_property(GLOBAL PROPERTY TOLVA_BENCH_PCH_SCHEDULED ON)
      # At the end of the folder, when every benchmark has all its libraries.
      cmake_language(DEFER DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} CALL _tolva_bench_precompiled_headers)
    endif()
  endif()
endfunction()

# The precompiled headers of the benchmarks (with TOLVA_PCH and g++): Google Benchmark and the
# standard headers they use most, about half of a benchmark source's compile time. As for the
# tests, only outside headers go in, so no source changes meaning. A precompiled header also
# carries the optimisation settings it was made with into the functions of its headers, so a
# benchmark may use only one made with exactly its own compile options (its own and those its
# libraries pass on, such as cilnat's -fwrapv): one is built per set of options, a few in all.
# Only a benchmark's own source takes it: the benchmark header adds a start-up initialiser to
# every file that includes it, which the other sources of a program (a baseline's target in a
# file of its own, test helpers) do not. A benchmark source with options of its own
# (COMPILE_OPTIONS), or one that defines a macro before its includes, sets
# SKIP_PRECOMPILE_HEADERS.
set(TOLVA_BENCH_PCH_HEADERS
    <benchmark/benchmark.h>
    <algorithm> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <memory> <string> <vector>)

# The compile options <target> has: its own and those of the libraries it links, directly or
# through other libraries (a library linked only privately passes none on).
function(_tolva_compile_options_with_usage target out)
  get_target_property(_options ${target} COMPILE_OPTIONS)
  if(NOT _options)
    set(_options)
  endif()
  get_target_property(_queue ${target} LINK_LIBRARIES)
  if(NOT _queue)
    set(_queue)
  endif()
  set(_seen)
  while(_queue)
    list(POP_FRONT _queue _lib)
    if(NOT TARGET ${_lib} OR _lib IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_lib})
    get_target_property(_lib_options ${_lib} INTERFACE_COMPILE_OPTIONS)
    if(_lib_options)
      list(APPEND _options ${_lib_options})
    endif()
    get_target_property(_next ${_lib} INTERFACE_LINK_LIBRARIES)
    if(_next)
      list(APPEND _queue ${_next})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES _options)
  set(${out} ${_options} PARENT_SCOPE)
endfunction()

function(_tolva_bench_precompiled_headers)
  get_property(_benches GLOBAL PROPERTY TOLVA_BENCH_TARGETS)
  set(_keys)
  foreach(_bench IN LISTS _benches)
    _tolva_compile_options_with_usage(${_bench} _options)
    string(JOIN " " _key ${_options})
    list(FIND _keys "${_key}" _index)
    if(_index EQUAL -1)
      list(LENGTH _keys _index)
      list(APPEND _keys "${_key}")
      set(_pch tolva_bench_pch_${_index})
      file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${_pch}.cpp CONTENT
           "// Builds a precompiled header the benchmarks share.\nint main() { return 0; }\n")
      add_executable(${_pch} ${CMAKE_CURRENT_BINARY_DIR}/${_pch}.cpp)
      target_link_libraries(${_pch} PRIVATE benchmark::benchmark)
      target_compile_options(${_pch} PRIVATE ${_options})
      target_precompile_headers(${_pch} PRIVATE ${TOLVA_BENCH_PCH_HEADERS})
    endif()
    target_precompile_headers(${_bench} REUSE_FROM tolva_bench_pch_${_index})
    get_target_property(_main ${_bench} TOLVA_BENCH_SOURCE)
    get_target_property(_sources ${_bench} SOURCES)
    foreach(_source IN LISTS _sources)
      get_filename_component(_path ${_source} ABSOLUTE)
      if(NOT _path STREQUAL _main)
        set_source_files_properties(${_source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endforeach()
endfunction()
