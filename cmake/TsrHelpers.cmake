# tsr_add_library(NAME DIR [DEPS libs...] [EXCLUDE files...])
# A static library from every .cc file of DIR (not recursing into
# subfolders, which hold their own subsystems). Headers are included as
# "dir/file.h" relative to src/.
function(tsr_add_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cc)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${dir}/${excluded})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    # A subsystem that is only headers so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Links a subsystem library whole, so that static registrator objects the
# program never names still reach it.
function(tsr_link_whole target)
  foreach(lib ${ARGN})
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      target_link_libraries(${target} PRIVATE ${lib})
    else()
      # Whole in front of everything, then once more as a plain library for its dependencies.
      # Static libraries that name each other reach the link line several times; only this
      # first mention is whole, so no object file is linked twice.
      target_link_libraries(${target} PRIVATE ${lib})
      # SHELL: keeps each group whole; plain options would be de-duplicated across libraries.
      target_link_options(${target} PRIVATE
        "SHELL:-Wl,--whole-archive $<TARGET_FILE:${lib}> -Wl,--no-whole-archive")
    endif()
  endforeach()
endfunction()

# tsr_add_test_suite(NAME DIR LIBS...): one GoogleTest program from the
# .cc files of tests/DIR, registered with CTest.
function(tsr_add_test_suite name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cc)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  tsr_link_whole(${name} ${ARGN})
  target_compile_definitions(${name} PRIVATE
    TSR_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    TSR_CRASHREPORTER_EXE="$<TARGET_FILE:crashreporter>")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "TSR_TEST_DATA_DIR=${CMAKE_SOURCE_DIR}/tests/data")
endfunction()
