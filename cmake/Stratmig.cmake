# Helpers shared by the subsystem folders.

find_package(PkgConfig REQUIRED)

# Programs link with lld, else gold, when the toolchain has one: the sanitized test and fuzz
# programs link in a quarter (gold: half) of the GNU linker's time. A build optimised across
# the libraries at link time keeps the compiler's own linker, which knows its objects.
include(CheckLinkerFlag)
if(NOT CMAKE_INTERPROCEDURAL_OPTIMIZATION)
  foreach(linker IN ITEMS lld gold)
    check_linker_flag(CXX "-fuse-ld=${linker}" stratmig_links_with_${linker})
    if(stratmig_links_with_${linker})
      add_link_options(-fuse-ld=${linker})
      break()
    endif()
  endforeach()
endif()
# Precompiled headers (the generated class files', the test programs' GoogleTest header): ccache
# caches a compile that uses one only when it ignores the header's macros and time stamps.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros
      ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# stratmig_shared_headers(<variable> <source>...)
# The headers that at least a quarter of the sources (three at least) include, as they name
# them ("a/b.h" or <c>): such a library's precompiled headers, which spare each of its compiles
# most of the time it spends reading headers. The choice follows the sources, so a new file
# joins with no edit. (A source that forgets one of these includes still compiles; a build with
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON shows it.)
function(stratmig_shared_headers variable)
  list(LENGTH ARGN files)
  math(EXPR least "(${files} + 3) / 4")
  if(least LESS 3)
    set(least 3)
  endif()
  set(named "")
  foreach(source IN LISTS ARGN)
    file(STRINGS ${source} includes REGEX [=[^#include [<"][^>"]+[>"]]=])
    list(TRANSFORM includes REPLACE [=[^#include ([<"][^>"]+[>"]).*$]=] [=[\1]=])
    list(REMOVE_DUPLICATES includes)
    list(APPEND named ${includes})
  endforeach()
  set(headers ${named})
  list(REMOVE_DUPLICATES headers)
  set(shared "")
  foreach(header IN LISTS headers)
    list(LENGTH named before)
    list(REMOVE_ITEM named ${header})
    list(LENGTH named after)
    math(EXPR count "${before} - ${after}")
    if(NOT count LESS least)
      list(APPEND shared ${header})
    endif()
  endforeach()
  set(${variable} ${shared} PARENT_SCOPE)
endfunction()

# The libraries' unity builds: each library's files compile in batches of
# STRATMIG_LIBRARY_UNITY_BATCH, each batch one translation unit, so that the headers they share
# are read once per batch. CI's build turns it on (scripts/test.sh); a developer's build
# compiles each file alone, so that an edit recompiles that file only. A file that holds a
# helper of the same name as another file of its library (in its anonymous namespace, or a
# constant of the library's namespace) compiles alone: stratmig_compiled_alone names it, beside
# the library, and a unity build that meets a new clash fails with the redefinition.
option(STRATMIG_LIBRARY_UNITY "Compile the libraries' files in unity batches" OFF)
set(STRATMIG_LIBRARY_UNITY_BATCH 16 CACHE STRING "Library files compiled as one translation unit")

# stratmig_compiled_alone(<folder> <file>...)
# The files of <folder> (names relative to it) compile alone in a unity build, outside its
# batches: each holds a helper of the same name as another file of the same library.
function(stratmig_compiled_alone folder)
  list(TRANSFORM ARGN PREPEND ${CMAKE_SOURCE_DIR}/${folder}/)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# stratmig_library_unity(<target>)
# Makes target a unity build when STRATMIG_LIBRARY_UNITY is on.
function(stratmig_library_unity target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${STRATMIG_LIBRARY_UNITY}
                        UNITY_BUILD_BATCH_SIZE ${STRATMIG_LIBRARY_UNITY_BATCH})
endfunction()

# stratmig_library(<name> <folder> [<dependency>...])
# Builds every .cpp in <folder> into the static library stratmig_<name>, which links the
# libraries it names (lower layers only), compiled with STRATMIG_LIBRARY_OPTIONS too (a fuzz
# build's coverage; so are the generated libraries of stratmig_generate), with the headers its
# sources share precompiled (stratmig_shared_headers). Sources are globbed so that adding a
# file needs no edit here; CONFIGURE_DEPENDS makes the build notice new files.
function(stratmig_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  set(target stratmig_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_compile_options(${target} PRIVATE ${STRATMIG_LIBRARY_OPTIONS})
    stratmig_library_unity(${target})
    stratmig_shared_headers(shared ${sources})
    if(shared)
      target_precompile_headers(${target} PRIVATE ${shared})
    endif()
    foreach(dep IN LISTS ARGN)
      target_link_libraries(${target} PUBLIC stratmig_${dep})
    endforeach()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    foreach(dep IN LISTS ARGN)
      target_link_libraries(${target} INTERFACE stratmig_${dep})
    endforeach()
  endif()
endfunction()

# stratmig_tests(<folder> <library> [ALONE <name>...])
# Every tests/<folder>/*_test.cpp compiles into one GoogleTest program <folder>_tests (the
# folder's '/' as '_'), linked with stratmig_<library>, which reuses the precompiled GoogleTest
# header of stratmig_testmain (tests/CMakeLists.txt). The program is a unity build: its files
# compile in batches of STRATMIG_TEST_UNITY_BATCH, each batch one translation unit, so the
# headers a folder's files share are compiled once per batch instead of once per file. So that
# one file's helpers neither clash with nor hide another's, each file keeps its names in a
# namespace named after it (SOCK_test.cpp: sock_test). Each file is registered with
# CTest under <folder>/<name> and runs in a process of its own: "--source=<name>.cpp" makes the
# program run that file's tests only (tests/support/SourceSelection.h; a test's file is the
# file its TEST macro stands in, in a batch too); such an entry has the label "file". The entry
# <folder>/whole (label "whole") runs the program whole and shuffled. A special case adds its
# libraries and dependencies to the folder's program, and its definitions to the file with
# stratmig_test_definitions (such a file compiles alone). A file that includes a folder header
# registering file environments by __BASE_FILE__ compiles alone too, so that the registration
# names that file. A file named after ALONE links into a program of its own,
# <folder>_<name>_alone: one that tests the process without a library part that would be
# linked for the other files (the error stack installs its fault reporter at start-up).
set(STRATMIG_TEST_UNITY_BATCH 32 CACHE STRING "Test files compiled as one translation unit")
# gcc takes a test file of a batch for a header, and warns that each test of a fixture in an
# anonymous namespace derives from a type of that namespace (-Wsubobject-linkage): a gcc build
# compiles the test files one by one.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(stratmig_test_unity OFF)
else()
  set(stratmig_test_unity ON)
endif()
function(stratmig_tests folder library)
  cmake_parse_arguments(TESTS "" "" "ALONE" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*_test.cpp)
  if(NOT tests)
    return()
  endif()
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.h)
  string(REPLACE "/" "_" prefix ${folder})
  set(program ${prefix}_tests)
  set(environment "ZQ_HOME=${CMAKE_SOURCE_DIR}/home;STRATMIG_SOURCE_DIR=${CMAKE_SOURCE_DIR};STRATMIG_BINARY_DIR=${CMAKE_BINARY_DIR}")
  add_executable(${program})
  set(runners ${program})
  foreach(source IN LISTS tests headers)
    # A global environment would be set up for every file of the program.
    file(STRINGS ${source} global REGEX "AddGlobalTestEnvironment")
    if(global)
      message(FATAL_ERROR "${source}: register environments with testsupport::addFileEnvironment")
    endif()
  endforeach()
  set(per_file_headers "")
  foreach(header IN LISTS headers)
    file(STRINGS ${header} per_file REGEX "__BASE_FILE__")
    if(per_file)
      get_filename_component(header_name ${header} NAME)
      list(APPEND per_file_headers ${header_name})
    endif()
  endforeach()
  foreach(source IN LISTS tests)
    get_filename_component(stem ${source} NAME_WE)
    foreach(header_name IN LISTS per_file_headers)
      file(STRINGS ${source} includes REGEX "#include .*/${header_name}\"")
      if(includes)
        set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
    # A file of a batch without its own namespace could hide another file's helper or a
    # library's function without a word: the build refuses it.
    get_source_file_property(compiled_alone ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT compiled_alone)
      file(STRINGS ${source} wrapper REGEX "^ *namespace [a-z0-9_]+_test {")
      if(NOT wrapper)
        message(FATAL_ERROR "${source}: keep the file's names in a namespace named after it (docs/testing.md)")
      endif()
    endif()
    set(runner ${program})
    if(stem IN_LIST TESTS_ALONE)
      set(runner ${prefix}_${stem}_alone)
      add_executable(${runner})
      list(APPEND runners ${runner})
    endif()
    target_sources(${runner} PRIVATE ${source})
    add_test(NAME ${folder}/${stem} COMMAND ${runner} --source=${stem}.cpp)
    set_tests_properties(${folder}/${stem} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 300)
    if(runner STREQUAL program)
      set_tests_properties(${folder}/${stem} PROPERTIES LABELS file)
    endif()
  endforeach()
  foreach(runner IN LISTS runners)
    target_link_libraries(${runner} PRIVATE stratmig_testmain stratmig_${library} stratmig_testsupport GTest::gtest)
    target_precompile_headers(${runner} REUSE_FROM stratmig_testmain)
  endforeach()
  # The configuration keeper goes into the folder's program, not into the ALONE programs.
  target_link_libraries(${program} PRIVATE stratmig_testkeeper)
  set_target_properties(${program} PROPERTIES UNITY_BUILD ${stratmig_test_unity} UNITY_BUILD_BATCH_SIZE ${STRATMIG_TEST_UNITY_BATCH})
  # The folder's program run whole, in one process and in an order of GoogleTest's choosing
  # (the seed is printed first): CI runs this entry in place of the file entries it covers.
  # Its cost, the folder's count of files, makes CTest start the whole programs, the longest
  # entries, before the short ones, so that no long one is left running alone at the end.
  list(LENGTH tests files)
  add_test(NAME ${folder}/whole COMMAND ${program} --gtest_shuffle)
  set_tests_properties(${folder}/whole PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 1800 LABELS whole
                       COST ${files})
endfunction()

# stratmig_test_definitions(<folder> <name> <definition>...)
# Compiles tests/<folder>/<name>.cpp with the definitions; the file then compiles alone, outside
# its folder's unity batches, so that no other file sees them.
function(stratmig_test_definitions folder name)
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/tests/${folder}/${name}.cpp APPEND PROPERTY COMPILE_DEFINITIONS ${ARGN})
endfunction()

# stratmig_link_external(<name> <imported target>...)
# Adds system libraries to a subsystem library, whether it has sources yet or not.
function(stratmig_link_external name)
  get_target_property(kind stratmig_${name} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(stratmig_${name} INTERFACE ${ARGN})
  else()
    target_link_libraries(stratmig_${name} PUBLIC ${ARGN})
  endif()
endfunction()

# stratmig_class_file_headers(<target> [<hand-written source>...])
# Precompiles for target the headers that scripts/orbgen.py has each generated class file
# include (a header missing from this list only costs time), and those that the hand-written
# sources beside them share (stratmig_shared_headers).
function(stratmig_class_file_headers target)
  stratmig_shared_headers(shared ${ARGN})
  target_precompile_headers(${target} PRIVATE <typeinfo> [["base/RTTI.h"]] [["base/String.h"]]
    [["orb/BaseTypeStreams.h"]] [["orb/ClassRegistry.h"]] [["orb/ClassSlots.h"]] [["orb/HandleArgs.h"]]
    [["orb/ORB_Args.h"]] [["orb/ORB_HandleMembers.h"]] [["orb/ORB_HandleSequence.h"]] [["orb/PackedObject.h"]]
    [["orb/ValueArgs.h"]] ${shared})
endfunction()

# stratmig_generated_library(<target> <class files> <hand-written sources> [<library>...])
# The static library <target> of generated class files and the hand-written sources beside
# them, linking stratmig_<library> of each. Most of a debug build's time goes into compiling
# the generated class files; with line tables only (enough for the sanitizers' and debuggers'
# stack traces) they compile in about three quarters of the time. So they compile apart, in the
# object library <target>_classes (a unity build's batch takes one set of options), with the
# ORB headers that each of them includes precompiled, and in unity batches when the libraries
# have them: each class file keeps its helpers in a namespace named after its class. The
# hand-written sources are batches of their own; those that hold constants or helpers named as
# in another of them compile alone (stratmig_compiled_alone).
function(stratmig_generated_library target class_files sources)
  list(TRANSFORM ARGN PREPEND stratmig_)
  add_library(${target}_classes OBJECT ${class_files})
  target_include_directories(${target}_classes PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(${target}_classes PRIVATE $<$<CONFIG:Debug>:-g1>)
  target_link_libraries(${target}_classes PUBLIC ${ARGN})
  stratmig_class_file_headers(${target}_classes)
  stratmig_library_unity(${target}_classes)
  add_library(${target} STATIC $<TARGET_OBJECTS:${target}_classes> ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC ${ARGN})
  if(sources)
    stratmig_class_file_headers(${target} ${sources})
    stratmig_library_unity(${target})
  endif()
endfunction()

# stratmig_generate(<name> DESCRIPTIONS <file>... [SOURCES <file>...] [TEST_SOURCES <file>...]
#                   [IMPORTS <generated library>...] [LINK <library>...]
#                   [IMPLEMENTATIONS [TESTIMPL_SOURCES <file>...]])
# Runs the ORB generator (scripts/orbgen.py) on the class descriptions of one library. Its
# output goes to <build>/generated/<name>/ only: handle and marshaller headers (included as
# "<name>/X.h"), one class file per class and the registration functions <name>_registerClasses
# and <name>_destroyDispatchStatics. The class files compile with the implementation classes
# (SOURCES) into stratmig_<name>, which links stratmig_<library> of each LINK. Classes marked
# "tests" go with TEST_SOURCES into stratmig_<name>_tests (test builds only), whose functions
# are <name>_registerTestClasses and <name>_destroyTestDispatchStatics. IMPORTS names libraries
# generated before whose classes and types the descriptions use (stratmig_<import> is linked).
# IMPLEMENTATIONS also writes the
# implementation interfaces, the placeholders of classes without an implementation header and
# the test implementations: stratmig_<name>_testimpl (test builds only) is the library's class
# files over the test implementations, with TESTIMPL_SOURCES; it replaces stratmig_<name> in the
# tests that link it. stratmig_<name>_generated stands for the generated files alone (a lower
# library that compiles against the headers depends on it). The file list is read at
# configure time, so a changed description set reconfigures; any change of a description or of
# the scripts regenerates.
function(stratmig_generate name)
  cmake_parse_arguments(GEN "IMPLEMENTATIONS" "" "DESCRIPTIONS;SOURCES;TEST_SOURCES;TESTIMPL_SOURCES;IMPORTS;LINK" ${ARGN})
  set(script ${CMAKE_SOURCE_DIR}/scripts/orbgen.py)
  set(scripts ${script} ${CMAKE_SOURCE_DIR}/scripts/orbgen_descriptions.py
              ${CMAKE_SOURCE_DIR}/scripts/orbgen_checks.py ${CMAKE_SOURCE_DIR}/scripts/orbgen_writers.py
              ${CMAKE_SOURCE_DIR}/scripts/orbgen_services.py ${CMAKE_SOURCE_DIR}/scripts/orbgen_service_stubs.py
              ${CMAKE_SOURCE_DIR}/scripts/orbgen_repository.py ${CMAKE_SOURCE_DIR}/scripts/orbgen_rows.py)
  set(out ${CMAKE_BINARY_DIR}/generated)
  set_property(GLOBAL PROPERTY STRATMIG_DESCRIPTIONS_${name} ${GEN_DESCRIPTIONS})
  set(imports "")
  set(imported "")
  foreach(library IN LISTS GEN_IMPORTS)
    get_property(files GLOBAL PROPERTY STRATMIG_DESCRIPTIONS_${library})
    if(NOT files)
      message(FATAL_ERROR "${name} imports ${library}, which is not generated before it")
    endif()
    foreach(file IN LISTS files)
      list(APPEND imports --import ${library}=${file})
    endforeach()
    list(APPEND imported ${files})
  endforeach()
  set(options "")
  if(GEN_IMPLEMENTATIONS)
    set(options --implementations)
  endif()
  set(command ${Python3_EXECUTABLE} ${script} --library ${name} --output ${out} ${options} ${imports}
              ${GEN_DESCRIPTIONS})
  execute_process(COMMAND ${command} --list OUTPUT_VARIABLE listing ERROR_VARIABLE problems
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The descriptions of ${name} are refused:\n${problems}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${scripts} ${GEN_DESCRIPTIONS} ${imported})
  string(REPLACE "\n" ";" listing "${listing}")
  set(outputs "")
  set(program_files "")
  set(test_files "")
  set(testimpl_files "")
  foreach(line IN LISTS listing)
    if(line MATCHES "^([a-z]+) (.+)$")
      set(part ${CMAKE_MATCH_1})
      set(file ${CMAKE_MATCH_2})
      list(APPEND outputs ${file})
      if(part STREQUAL "program")
        list(APPEND program_files ${file})
      elseif(part STREQUAL "tests")
        list(APPEND test_files ${file})
      elseif(part STREQUAL "testimpl" AND file MATCHES "[.]cpp$")
        list(APPEND testimpl_files ${file})
      endif()
    endif()
  endforeach()
  add_custom_command(OUTPUT ${outputs}
                     COMMAND ${command}
                     DEPENDS ${scripts} ${GEN_DESCRIPTIONS} ${imported}
                     COMMENT "Generating the ORB classes of ${name}"
                     VERBATIM)
  set(target stratmig_${name})
  # The generated files as a target of their own, for a library below that needs the headers.
  add_custom_target(${target}_generated DEPENDS ${outputs})
  stratmig_generated_library(${target} "${program_files}" "${GEN_SOURCES}" ${GEN_IMPORTS} ${GEN_LINK})
  target_compile_options(${target} PRIVATE ${STRATMIG_LIBRARY_OPTIONS})
  target_compile_options(${target}_classes PRIVATE ${STRATMIG_LIBRARY_OPTIONS})
  if(test_files AND STRATMIG_TESTS)
    stratmig_generated_library(${target}_tests "${test_files}" "${GEN_TEST_SOURCES}" ${name})
  endif()
  if(testimpl_files AND STRATMIG_TESTS)
    set(testimpl_links ${GEN_LINK})
    foreach(dep IN LISTS GEN_IMPORTS)
      if(TARGET stratmig_${dep}_testimpl)
        list(APPEND testimpl_links ${dep}_testimpl)
      else()
        list(APPEND testimpl_links ${dep})
      endif()
    endforeach()
    stratmig_generated_library(${target}_testimpl "${testimpl_files}" "${GEN_TESTIMPL_SOURCES}" ${testimpl_links})
  endif()
endfunction()

# stratmig_message_headers(<library>)
# Runs the generator (scripts/orbgen.py --messages) on the message catalogue
# (home/etc/message/message.*): <build>/generated/messages/message/Messages<module>.h holds the
# named numbers of each module. stratmig_<library> and every library linking it include them as
# "message/Messages<module>.h"; a changed catalogue file regenerates them.
function(stratmig_message_headers library)
  file(GLOB catalogues CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/home/etc/message/message.*)
  set(script ${CMAKE_SOURCE_DIR}/scripts/orbgen.py)
  set(out ${CMAKE_BINARY_DIR}/generated/messages)
  set(command ${Python3_EXECUTABLE} ${script} --messages --output ${out} ${catalogues})
  execute_process(COMMAND ${command} --list OUTPUT_VARIABLE listing ERROR_VARIABLE problems
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The message catalogue's names are refused:\n${problems}")
  endif()
  string(REGEX REPLACE "header ([^\n]+)\n" "\\1;" headers "${listing}")
  add_custom_command(OUTPUT ${headers}
                     COMMAND ${command}
                     DEPENDS ${script} ${CMAKE_SOURCE_DIR}/scripts/orbgen_messages.py ${catalogues}
                     COMMENT "Generating the named message numbers"
                     VERBATIM)
  add_custom_target(stratmig_message_headers DEPENDS ${headers})
  add_dependencies(stratmig_${library} stratmig_message_headers)
  target_include_directories(stratmig_${library} PUBLIC ${out})
endfunction()
