# zen_library(<target> [DEPS <targets>...] [PKG <pkg-config modules>...])
# A shared library made of every .cpp in the calling folder; headers are
# included from the repository root.
function(zen_library target)
  cmake_parse_arguments(Z "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} SHARED ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${Z_DEPS} ${Z_LIBS})
endfunction()

# zen_test(<name> DEPS <targets>...): one GoogleTest program made of every
# .cpp in the calling folder.
function(zen_test name)
  cmake_parse_arguments(Z "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${Z_DEPS} zen_testsupport GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ZEN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             ZEN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
