# SPDX-License-Identifier: Apache-2.0
# Each source folder is one static library made of every .cpp in it, so a new unit
# only needs its files. Includes name their folder from the top of the tree
# ("platform/...", "resources/..."; the engine's "core/...", "render/..." from
# engine/), so no folder of headers is on the include path by itself.
function(velomira_folder_library name folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.c)
  if(NOT srcs)
    # A folder whose units have not been written yet still gives a library.
    set(srcs ${CMAKE_BINARY_DIR}/empty_${name}.cpp)
    file(WRITE ${srcs} "")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VELOMIRA_LIBRARY_WARNINGS})
endfunction()

# The engine's and the platform layer's libraries (the folder libraries), the
# viewer and the programs of tools/ warn beyond -Wall -Wextra of a name that
# hides another and of a conversion that may change a value (an integer cut to
# a narrower type, a fraction dropped); not of a conversion between signed and
# unsigned, which here is mostly an index checked before use (the README says
# why). VELOMIRA_WERROR makes them errors.
set(VELOMIRA_LIBRARY_WARNINGS -Wshadow -Wconversion)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # clang's -Wconversion holds -Wsign-conversion as well.
  list(APPEND VELOMIRA_LIBRARY_WARNINGS -Wno-sign-conversion)
endif()
if(VELOMIRA_WERROR)
  list(APPEND VELOMIRA_LIBRARY_WARNINGS -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 sees overlapping copies inside std::string's own code where
    # there are none (its bug 105329): said, but not an error.
    list(APPEND VELOMIRA_LIBRARY_WARNINGS -Wno-error=restrict)
  endif()
endif()

# One test program per folder of tests/, each test registered with CTest.
function(velomira_test_folder name folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VELOMIRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELOMIRA_BINARY_DIR="${CMAKE_BINARY_DIR}"
    VELOMIRA_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
  # Checks over the whole corpus take minutes of processor time, and by the
  # clock as long again for each other test sharing the cores: a loaded or
  # two-core machine would reach ctest's 600-second limit with nothing wrong.
  # They bound what they check by processor time where it matters (see
  # tests/common/CorpusRunner.h), so their clock limit is set far above it;
  # every other test keeps the one ctest is given.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    TEST_FILTER "*Corpus*"
    PROPERTIES ENVIRONMENT "VELOMIRA_CORPUS=${VELOMIRA_CORPUS_DIR}" ${VELOMIRA_TEST_SANITIZER_PROPERTIES}
               TIMEOUT 3000
    DISCOVERY_TIMEOUT 60)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    TEST_FILTER "-*Corpus*"
    PROPERTIES ENVIRONMENT "VELOMIRA_CORPUS=${VELOMIRA_CORPUS_DIR}" ${VELOMIRA_TEST_SANITIZER_PROPERTIES}
    DISCOVERY_TIMEOUT 60)
endfunction()

# Sanitizer builds run the tests with the leak suppressions of tests/lsan.supp
# (leaks inside system libraries that no code of ours can free).
set(VELOMIRA_TEST_SANITIZER_PROPERTIES "")
if(VELOMIRA_SANITIZE)
  set(VELOMIRA_TEST_SANITIZER_PROPERTIES
      ENVIRONMENT_MODIFICATION "LSAN_OPTIONS=set:suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
endif()

# The relative relocations of a program packed as a bitmap instead of a table
# that every start reads through, where the linker can.
function(velomira_pack_relocations target)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" VELOMIRA_LINKER_PACKS_RELOCATIONS)
  if(VELOMIRA_LINKER_PACKS_RELOCATIONS)
    target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
  endif()
endfunction()
