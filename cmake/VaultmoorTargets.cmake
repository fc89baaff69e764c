# One library per source folder. Every .cpp of the folder (not of its
# subfolders) belongs to it, so a later change only adds files; a main.cpp
# is the entry of a program and stays out.
function(vaultmoor_library name)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE vaultmoor_options)
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  endif()
endfunction()

# A folder of widget libraries; the fuzz build, which has no widgets,
# leaves it out.
function(vaultmoor_widgets_subdirectory dir)
  if(NOT VAULTMOOR_FUZZ)
    add_subdirectory(${dir})
  endif()
endfunction()

# One GoogleTest program per test folder, each test registered with ctest.
function(vaultmoor_test_folder name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vaultmoor_test_support
    GTest::gtest GTest::gmock GTest::gtest_main vaultmoor_options)
  # Tests build rows from short brace lists and leave the rest at default.
  target_compile_options(${name} PRIVATE -Wno-missing-field-initializers)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
