# Helpers shared by every module's CMakeLists.txt.
#
#   mw_library(NAME <target> SOURCES ... [DEPS ...] [PUBLIC_DEPS ...])
#   mw_tests(NAME <target> SOURCES ... [DEPS ...] [LABELS ...])
#   mw_benchmark(NAME <target> SOURCES ... [DEPS ...])
#   mw_fuzz(NAME <target> SOURCES ... [DEPS ...] [SEEDS <folder> ...])
#   mw_program(NAME <target> SOURCES ... [DEPS ...]
#              [WINDOWS_VERSION <a.b.c> WINDOWS_DESCRIPTION <text>])
#
# On Windows a program given WINDOWS_VERSION is one that ships: see
# _mw_windows_image below.
#
# Include paths are rooted at the repository: #include "korva/js_parser/lexer.h".

set(MW_WARNINGS -Wall -Wextra)
if(MW_WERROR)
  list(APPEND MW_WARNINGS -Werror)
endif()

# Debug information stays in a .dwo file beside each object instead of being
# copied into every archive and every one of the many test executables that
# link them; a debugger finds the files through the paths the objects record.
# This keeps a build folder to a third of its size and shortens the links.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT WIN32)
  add_compile_options(-gsplit-dwarf)
  set(MW_SPLIT_DWARF ON)
endif()

# With split debug information GCC always writes name tables for an index
# that only other linkers build; in a linked executable they are four fifths
# of its size and no debugger reads them, so each executable drops them.
function(_mw_slim_executable target)
  if(MW_SPLIT_DWARF AND CMAKE_OBJCOPY)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --remove-section=.debug_gnu_pubnames
              --remove-section=.debug_gnu_pubtypes $<TARGET_FILE:${target}>
      VERBATIM)
  endif()
endfunction()

if(WIN32)
  # The shipped programs' resources (_mw_windows_image below).
  enable_language(RC)

  # Stack protection and fortified C-library calls, where the cross compiler
  # has them and they link statically, for the code that ships: every
  # library and program (mw_hardened below); test sources are built
  # without. The fortified calls' checks are libssp's, the guard and the
  # failure calls platform/system's (mw_stack_guard). A failed check ends
  # the process.
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS "-O2 -fstack-protector-strong -D_FORTIFY_SOURCE=2")
  set(CMAKE_REQUIRED_LINK_OPTIONS -static -fstack-protector-strong)
  check_cxx_source_compiles([[
    #include <cstring>
    int main(int argc, char** argv) {
        char buffer[8];
        std::strcpy(buffer, argv[argc - 1]);
        return buffer[0];
    }]] MW_HAVE_STACK_PROTECTION)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(MW_HAVE_STACK_PROTECTION)
    set(MW_HARDENING $<$<COMPILE_LANGUAGE:C,CXX>:-fstack-protector-strong>
                     $<$<COMPILE_LANGUAGE:C,CXX>:-D_FORTIFY_SOURCE=2>)
    add_link_options(-fstack-protector-strong)
  endif()
  # A build folder configured before the programs kept their debug
  # information still has -s among its cached link flags.
  string(REGEX REPLACE "(^| )-s( |$)" " " CMAKE_EXE_LINKER_FLAGS "${CMAKE_EXE_LINKER_FLAGS}")
endif()

# Windows test and tool programs are linked stripped.
function(_mw_strip_windows_program target)
  if(WIN32)
    target_link_options(${target} PRIVATE -s)
  endif()
endfunction()

# The library's or program's own sources built with the protection above
# (called before the warnings are added, which keeps the flags' order).
function(mw_hardened target)
  if(MW_HARDENING)
    target_compile_options(${target} PRIVATE ${MW_HARDENING})
  endif()
endfunction()

# Every Windows program takes the stack guard of platform/system, seeded from
# the kernel alone, and so never links libssp's, which binds advapi32.dll at
# load time.
function(mw_stack_guard target)
  if(WIN32 AND MW_HAVE_STACK_PROTECTION)
    target_link_libraries(${target} PRIVATE platform_stack_guard)
  endif()
endfunction()

# 32-bit x86 (the Linux -m32 build and the Windows build alike): doubles are
# computed in SSE2 registers, as on 64-bit, instead of on the x87 stack,
# which keeps 80-bit intermediates (every result must be stored and reloaded
# to round it to a double) and moves each value through memory. Every
# processor the programs run on has SSE2.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86|x86_64|AMD64|amd64)$"
   AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-msse2 -mfpmath=sse)
  # GCC's scalar-to-vector pass moves 64-bit integers (the engine's values)
  # through SSE registers as one 8-byte load or store, while the arithmetic
  # on them writes the two 4-byte halves: an 8-byte load of a value just
  # stored in halves cannot take it from the store queue and waits until
  # both stores have reached the cache, on nearly every value the
  # interpreter moves. The halves stay in general registers instead.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-mno-stv)
  endif()
endif()

if(MW_SANITIZE STREQUAL "asan")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(MW_SANITIZE STREQUAL "tsan")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT MW_SANITIZE STREQUAL "")
  message(FATAL_ERROR "MW_SANITIZE must be asan, tsan or empty, not '${MW_SANITIZE}'")
endif()

if(MW_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "MW_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(mw_add_module_dirs top)
  set(base ${CMAKE_SOURCE_DIR}/${top})
  if(NOT IS_DIRECTORY ${base})
    return()
  endif()
  if(EXISTS ${base}/CMakeLists.txt)
    add_subdirectory(${base})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${base} ${base}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${base}/${child} AND EXISTS ${base}/${child}/CMakeLists.txt)
      add_subdirectory(${base}/${child})
    endif()
  endforeach()
endfunction()

# The repository's and the build's folders, for the tests and benchmarks
# that read files of their own (#include "mw_paths.h"). They are in a header
# rather than on every compile line, so that the objects of all other test
# sources are the same in every clone and worktree and come from the
# compiler cache.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/mw_paths.h CONTENT
"#pragma once
#define MW_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\"
#define MW_BINARY_DIR \"${CMAKE_BINARY_DIR}\"
")

# A test or benchmark program's own sources carry line tables only for debug
# information, which is all a failure's backtrace needs; the code that ships
# keeps its full debug information. A test program's sources are compiled
# in batches (most of a test source's compile time goes to the headers it
# shares with its neighbours); a benchmark's stay one to an object, so that
# what the compiler inlines there is what a measure of it always had.
function(_mw_test_program target in_batches)
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
  if(in_batches)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -g1)
  endif()
endfunction()

function(_mw_common target)
  target_compile_options(${target} PRIVATE ${MW_WARNINGS})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# The ThreadSanitizer build runs only the tests labelled tsan, and the fuzz
# build only its fuzz targets: there every other target stays out of the
# default build, and what those need is built as their dependencies.
if(MW_SANITIZE STREQUAL "tsan" OR MW_FUZZ)
  set(MW_PARTIAL_BUILD ON)
endif()

function(_mw_on_demand target)
  if(MW_PARTIAL_BUILD)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

function(mw_library)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${A_NAME} STATIC ${A_SOURCES})
  mw_hardened(${A_NAME})
  _mw_common(${A_NAME})
  _mw_on_demand(${A_NAME})
  target_link_libraries(${A_NAME} PUBLIC ${A_PUBLIC_DEPS} ${A_DEPS})
endfunction()

function(mw_tests)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT MW_TESTS)
    return()
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  _mw_common(${A_NAME})
  _mw_test_program(${A_NAME} ON)
  _mw_slim_executable(${A_NAME})
  _mw_strip_windows_program(${A_NAME})
  mw_stack_guard(${A_NAME})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} GTest::gmock GTest::gtest_main)
  if(MW_SANITIZE STREQUAL "tsan" AND NOT "tsan" IN_LIST A_LABELS)
    # Kept as a target, so that the module's own settings for it still
    # apply, but neither built nor listed.
    _mw_on_demand(${A_NAME})
    return()
  endif()
  set(props TIMEOUT 300)
  if(A_LABELS)
    list(APPEND props LABELS "${A_LABELS}")
  endif()
  if(WIN32)
    # A test program gets the whole 32-bit address space, as it has on the
    # 32-bit Linux build: some cases build texts near the engine's 1 GiB
    # string limit, which 2 GiB of address space cannot hold.
    target_link_options(${A_NAME} PRIVATE -Wl,--large-address-aware)
  endif()
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    # Every process start under the emulator is slow, so a test program runs
    # all its cases as one test instead of one process per case.
    add_test(NAME ${A_NAME} COMMAND ${A_NAME})
    set_tests_properties(${A_NAME} PROPERTIES TIMEOUT 1200 FIXTURES_REQUIRED wine_prefix
                         ENVIRONMENT "${MW_WINE_ENVIRONMENT}")
    if(A_LABELS)
      set_tests_properties(${A_NAME} PROPERTIES LABELS "${A_LABELS}")
    endif()
  else()
    # Listing the cases starts the program once; under a sanitizer on a busy
    # machine that can take longer than the default five seconds.
    gtest_discover_tests(${A_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES ${props})
  endif()
endfunction()

function(mw_benchmark)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS" ${ARGN})
  if(NOT MW_BENCH)
    return()
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  _mw_common(${A_NAME})
  _mw_slim_executable(${A_NAME})
  _mw_strip_windows_program(${A_NAME})
  mw_stack_guard(${A_NAME})
  _mw_test_program(${A_NAME} OFF)
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# A fuzz target's seeds are the folder seeds/ beside the CMakeLists.txt that
# declares it, when there is one, and the folders that SEEDS names (rooted at
# the repository), so that test data can seed a target without a copy. The
# folders are listed one a line in <build>/fuzz_seeds/<target>.txt for the
# fuzz runs of .ci/run.
function(mw_fuzz)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS;SEEDS" ${ARGN})
  if(NOT MW_FUZZ)
    return()
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  _mw_common(${A_NAME})
  _mw_slim_executable(${A_NAME})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS})
  target_link_options(${A_NAME} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  set(seed_dirs "")
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/seeds)
    list(APPEND seed_dirs ${CMAKE_CURRENT_SOURCE_DIR}/seeds)
  endif()
  foreach(dir ${A_SEEDS})
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${dir})
      message(FATAL_ERROR "mw_fuzz(${A_NAME}): the seed folder ${dir} does not exist")
    endif()
    list(APPEND seed_dirs ${CMAKE_SOURCE_DIR}/${dir})
  endforeach()
  list(JOIN seed_dirs "\n" seed_lines)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz_seeds/${A_NAME}.txt "${seed_lines}\n")
endfunction()

function(mw_program)
  cmake_parse_arguments(A "" "NAME;WINDOWS_VERSION;WINDOWS_DESCRIPTION" "SOURCES;DEPS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  mw_hardened(${A_NAME})
  _mw_common(${A_NAME})
  _mw_slim_executable(${A_NAME})
  mw_stack_guard(${A_NAME})
  _mw_on_demand(${A_NAME})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS})
  set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  if(WIN32 AND A_WINDOWS_VERSION)
    _mw_windows_image(${A_NAME} "${A_WINDOWS_VERSION}" "${A_WINDOWS_DESCRIPTION}")
  else()
    _mw_strip_windows_program(${A_NAME})
  endif()
endfunction()

# A Windows program as it ships: the whole 32-bit address space under WOW64
# (large-address-aware), the image version a.b in its header, a version
# resource (file and product version a.b.c.0, the product and file names)
# and a manifest (run as invoker, supported from Windows 7 to 11), both from
# cmake/windows/. The image is
# stripped after the link; its debug information goes into <image>.debug
# beside it, which the image names in its debug link with the file's CRC.
# The link writes a CodeView record (a build id) into the image's debug
# directory, which the debug file keeps too: a crash dump's module record
# carries that record, and so names the debug file that symbolizes it.
set(MW_WINDOWS_TEMPLATES ${CMAKE_CURRENT_LIST_DIR}/windows)
function(_mw_windows_image target version description)
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "mw_program(${target}): WINDOWS_VERSION must be a.b.c, not '${version}'")
  endif()
  set(major ${CMAKE_MATCH_1})
  set(minor ${CMAKE_MATCH_2})
  set(patch ${CMAKE_MATCH_3})
  set(MW_IMAGE_NAME ${target})
  set(MW_IMAGE_DESCRIPTION "${description}")
  set(MW_IMAGE_VERSION "${version}.0")
  set(MW_IMAGE_VERSION_WORDS "${major},${minor},${patch},0")
  set(MW_IMAGE_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${MW_WINDOWS_TEMPLATES}/image.manifest.in ${MW_IMAGE_MANIFEST} @ONLY)
  configure_file(${MW_WINDOWS_TEMPLATES}/image.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS
               ${MW_IMAGE_MANIFEST})
  target_link_options(${target} PRIVATE -Wl,--large-address-aware -Wl,--build-id)
  # CMake's link line sets the image version 0.0 after the link options (a
  # VERSION property would also rename the program); a flag among the
  # libraries comes later still.
  target_link_libraries(${target} PRIVATE
                        "-Wl,--major-image-version,${major},--minor-image-version,${minor}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug
            $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
