# Helpers shared by the subsystem folders.

find_package(PkgConfig REQUIRED)

# stratmig_library(<name> <folder> [<dependency>...])
# Builds every .cpp in <folder> into the static library stratmig_<name>, which links the
# libraries it names (lower layers only). Sources are globbed so that adding a file needs
# no edit here; CONFIGURE_DEPENDS makes the build notice new files.
function(stratmig_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  set(target stratmig_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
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

# stratmig_tests(<folder> <library>)
# Every tests/<folder>/*_test.cpp becomes one GoogleTest executable linked with
# stratmig_<library>, registered with CTest under <folder>/<name>.
function(stratmig_tests folder library)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*_test.cpp)
  foreach(source IN LISTS tests)
    get_filename_component(stem ${source} NAME_WE)
    string(REPLACE "/" "_" prefix ${folder})
    set(target ${prefix}_${stem})
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE stratmig_${library} stratmig_testsupport GTest::gtest GTest::gtest_main)
    add_test(NAME ${folder}/${stem} COMMAND ${target})
    set_tests_properties(${folder}/${stem} PROPERTIES
      ENVIRONMENT "ZQ_HOME=${CMAKE_SOURCE_DIR}/home;STRATMIG_SOURCE_DIR=${CMAKE_SOURCE_DIR};STRATMIG_BINARY_DIR=${CMAKE_BINARY_DIR}"
      TIMEOUT 300)
  endforeach()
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
