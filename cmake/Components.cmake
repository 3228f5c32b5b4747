# Each folder of sources is one component: an object library built from every .cpp in it.
# The control's shared library is made of all components; tests link the components they need,
# so a component can be built and tested on its own.

set(VYN_WARNINGS -Wall -Wextra -Werror -Wno-error=deprecated-declarations)
# GCC 12 and 13 warn of overlapping copies inside std::string's own concatenation at -O2 and
# above (a known false alarm of their -Wrestrict, raised in the library's headers on lines such as
# "text" + s): off for those versions, so that Release builds as cleanly as the others.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 14)
  list(APPEND VYN_WARNINGS -Wno-restrict)
endif()

# vyn_component(<name> DIR <folder> [DEPS <component>...] [LIBS <library>...])
function(vyn_component name)
  cmake_parse_arguments(C "" "DIR" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${C_DIR}/*.cpp)
  if(NOT srcs)  # a component not written yet still links
    set(srcs ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    # Written only when missing or different: rewriting it at every configure would rebuild it
    # and relink everything made of it.
    file(CONFIGURE OUTPUT ${srcs} CONTENT "// no sources yet\n")
  endif()
  add_library(${name} OBJECT ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VYN_WARNINGS})
  target_link_libraries(${name} PUBLIC ${C_DEPS} ${C_LIBS})
  set_property(GLOBAL APPEND PROPERTY VYN_COMPONENTS ${name})
  set_property(GLOBAL APPEND PROPERTY VYN_EXTERNAL_LIBS ${C_LIBS})
endfunction()

# vyn_test(<name> DIR <folder> COMPONENTS <component>... [LIBS <library>...])
# One GoogleTest executable from every .cpp in the folder, registered with CTest test by test, or
# in VYN_TEST_SHARDS shares.
function(vyn_test name)
  cmake_parse_arguments(T "" "DIR" "COMPONENTS;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${T_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${VYN_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  # Object libraries link their objects only into direct dependents, so list every component.
  target_link_libraries(${name} PRIVATE ${T_COMPONENTS} ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE VYN_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
                             VYN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(VYN_TEST_SHARDS GREATER 0)
    math(EXPR last "${VYN_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}.${shard} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(${name}.${shard} PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${VYN_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
