# ccache in front of the compilers where it is installed (never required): a build folder made
# again, or a second build of the same sources, then compiles only what changed. Emscripten's
# compiler is a script of its own, which ccache does not know. LODRIN_CCACHE=OFF leaves it out.
option(LODRIN_CCACHE "Use ccache as the compiler launcher when it is installed" ON)
if(LODRIN_CCACHE AND NOT EMSCRIPTEN AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(LODRIN_CCACHE_PROGRAM ccache)
  if(LODRIN_CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${LODRIN_CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${LODRIN_CCACHE_PROGRAM})
  endif()
endif()

# Unity builds (LODRIN_UNITY=ON, which ./test.sh and the stage scripts set): each library
# compiles its sources a few at a time in one translation unit, so that the standard headers are
# read and their templates instantiated once per batch instead of once per file. Programs and
# test programs compile file by file (their file-local helpers share names, and GCC 12 saw
# false array bounds in the tests' inlined strings with more code in view, also with a
# precompiled GoogleTest header, which is therefore not used either). Library
# sources whose file-local names clash with another source's are compiled alone; they are named
# here by file name, wherever their folder is (a batch's sources change with the build's options).
option(LODRIN_UNITY "Unity builds of the project's libraries" OFF)
set(LODRIN_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per translation unit in unity builds")
set(LODRIN_UNITY_EXCLUDED
  # the library sources (and what clashes in them)
  CrsText.cpp             # IsBlank, EqualNoCase
  CsvPoints.cpp           # kHeader, kShownBytes
  OdmGcpList.cpp          # kNumberFields
  TextPoints.cpp          # kWriteBlock
  number_chars.cpp        # IsDigit
  qt_services.cpp)        # FromLocal
function(lodrin_unity_setup target)
  if(LODRIN_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${LODRIN_UNITY_BATCH_SIZE})
  # At the end of the folder: sources added later (target_sources) are then there too.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL lodrin_unity_exclusions [[${target}]])")
endfunction()
function(lodrin_unity_exclusions target)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    get_filename_component(file_name ${source} NAME)
    if(file_name IN_LIST LODRIN_UNITY_EXCLUDED)
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# Warning and sanitizer flags shared by every target of the project.
add_library(lodrin_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(lodrin_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
  if(LODRIN_WERROR)
    target_compile_options(lodrin_warnings INTERFACE -Werror)
  endif()
endif()

if(LODRIN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "LODRIN_FUZZ needs clang (libFuzzer)")
  endif()
  # Coverage for every library; the fuzz executables add the libFuzzer driver.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(LODRIN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's instrumentation makes -Wmaybe-uninitialized see uninitialised members inside the
    # standard library's <regex> once anything is optimised; the normal build keeps the warning.
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()

# lodrin_add_library(NAME SOURCES... [DEPS ...]): one library target per subsystem folder.
function(lodrin_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE lodrin_warnings)
  lodrin_unity_setup(${name})
endfunction()

# lodrin_add_test(NAME SOURCES... DEPS ... [EXCLUDE PATTERNS...] [COST N]): one GoogleTest
# executable per area. EXCLUDE leaves out the tests (GoogleTest patterns) that this build cannot
# run, such as those that expect POSIX error codes in a Windows build. COST makes ctest start the
# program's tests before cheaper ones (it has no timings of its own in a fresh build), so that a
# long test does not run alone at the end.
function(lodrin_add_test name)
  cmake_parse_arguments(ARG "" "COST" "SOURCES;DEPS;EXCLUDE" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} lodrin_test_common GTest::gtest_main lodrin_warnings)
  set(filter)
  if(ARG_EXCLUDE)
    list(JOIN ARG_EXCLUDE ":" excluded)
    set(filter TEST_FILTER "-${excluded}")
  endif()
  if(NOT ARG_COST)
    set(ARG_COST 0)
  endif()
  set(environment "LODRIN_SOURCE_DIR=${PROJECT_SOURCE_DIR};QT_QPA_PLATFORM=offscreen")
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    # Under the emulator (Wine) every process start costs about as much as a whole test: the
    # program runs all its tests in one process (one ctest test per program, the same filter),
    # and writes what each test did to test-results/NAME.xml in its folder for the stage's
    # summary (a relative path: Windows programs see no absolute path of this system).
    set(gtest_filter)
    if(ARG_EXCLUDE)
      set(gtest_filter "--gtest_filter=-${excluded}")
    endif()
    add_test(NAME ${name} COMMAND ${name} ${gtest_filter}
      "--gtest_output=xml:test-results/${name}.xml")
    set_tests_properties(${name} PROPERTIES LABELS ${name} COST ${ARG_COST} ENVIRONMENT "${environment}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${filter}
      PROPERTIES LABELS ${name} COST ${ARG_COST} ENVIRONMENT "${environment}")
  endif()
endfunction()
