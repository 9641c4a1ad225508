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
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${filter}
    PROPERTIES LABELS ${name} COST ${ARG_COST}
      ENVIRONMENT "LODRIN_SOURCE_DIR=${PROJECT_SOURCE_DIR};QT_QPA_PLATFORM=offscreen")
endfunction()
