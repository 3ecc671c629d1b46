# Compiles a target's sources in batches of TSR_UNITY_BATCH_SIZE files (one object per batch) when
# TSR_UNITY_BUILD is on. The files of a library or a suite include mostly the same headers, and
# parsing those (with the templates they instantiate) costs more than most files' own code: a
# batch parses them once. Files with their own compile definitions or options stay out of the
# batches (CMake leaves them out by itself).
function(tsr_unity_build target)
  if(TSR_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${TSR_UNITY_BATCH_SIZE})
  endif()
endfunction()

# tsr_add_library(NAME [RECURSE] [DIRS dir...] [EXCLUDE_DIRS dir...] [EXCLUDE file...]
#                 [PUBLIC libs...] [PRIVATE libs...])
# A static library from the .cc files of DIRS (default: the calling folder), relative to the
# calling folder. RECURSE takes the subfolders too, except EXCLUDE_DIRS (folders that are
# libraries of their own). Headers are included as "folder/file.h" relative to src/.
function(tsr_add_library name)
  cmake_parse_arguments(ARG "RECURSE" "" "DIRS;EXCLUDE_DIRS;EXCLUDE;PUBLIC;PRIVATE" ${ARGN})
  if(NOT ARG_DIRS)
    set(ARG_DIRS .)
  endif()
  set(sources)
  foreach(dir ${ARG_DIRS})
    cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    string(REGEX REPLACE "/$" "" dir "${dir}")
    if(ARG_RECURSE)
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cc)
    else()
      file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cc)
    endif()
    list(APPEND sources ${found})
  endforeach()
  foreach(dir ${ARG_EXCLUDE_DIRS})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${dir}/")
  endforeach()
  foreach(file ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    tsr_unity_build(${name})
    # A registrators file stays an object of its own: a program that does not link the library
    # whole gets its classes only when it names them, never because a neighbour in a batch was
    # named.
    foreach(source ${sources})
      if(source MATCHES "_registrators\\.cc$")
        set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  else()
    # A subsystem that is only headers so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC})
  endif()
endfunction()

# Links subsystem libraries whole, so that static registrator objects the program never names
# still reach it. Each library is whole once, in front of everything, and then a plain library
# for the libraries it needs. A program may be declared before the libraries it carries (the
# crash reporter sits low in the layer table), so the archives are added once every folder is
# read.
function(tsr_link_whole target)
  target_link_libraries(${target} PRIVATE ${ARGN})
  # Deferred arguments are read when the call runs: the names are written into the call now.
  string(REPLACE ";" " " libs "${ARGN}")
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]]
                              CALL tsr_link_whole_archives ${target} ${libs})")
endfunction()

function(tsr_link_whole_archives target)
  foreach(lib ${ARGN})
    get_target_property(type ${lib} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      # SHELL: keeps each group whole; plain options would be de-duplicated across libraries.
      target_link_options(${target} PRIVATE
        "SHELL:-Wl,--whole-archive $<TARGET_FILE:${lib}> -Wl,--no-whole-archive")
    endif()
  endforeach()
endfunction()

# tsr_add_test_suite(NAME [RECURSE] [EXCLUDE_DIRS dir...] LIBS libs...): one GoogleTest program
# from the .cc files of the calling folder (and its subfolders with RECURSE, except
# EXCLUDE_DIRS), linked whole with LIBS and the shared test support; CTest lists each test on
# its own.
function(tsr_add_test_suite name)
  cmake_parse_arguments(ARG "RECURSE" "" "EXCLUDE_DIRS;LIBS" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  endif()
  foreach(dir ${ARG_EXCLUDE_DIRS})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${dir}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  tsr_unity_build(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE tsr_test_support GTest::gtest GTest::gmock
                        GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${TSR_TEST_COMPILE_OPTIONS})
  # Every test file (or batch) parses the test framework's header, which costs more than most
  # tests' own code: parse it once per suite. Precompiling costs about two parses, so a suite
  # that compiles in fewer than four batches parses it in each.
  list(LENGTH sources objects)
  if(TSR_UNITY_BUILD)
    math(EXPR objects "(${objects} + ${TSR_UNITY_BATCH_SIZE} - 1) / ${TSR_UNITY_BATCH_SIZE}")
  endif()
  if(TSR_TEST_PRECOMPILED_HEADER AND objects GREATER_EQUAL 4)
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
  endif()
  # Each test runs in a process of its own: a position-dependent program starts without the
  # loader's near million relocations of the sanitizers' and the suites' tables.
  target_link_options(${name} PRIVATE -no-pie)
  tsr_link_whole(${name} ${ARG_LIBS})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TSR_TEST_DATA_DIR=${PROJECT_SOURCE_DIR}/tests/data")
endfunction()

# Reads cmake/layers.txt: the folders under src/ in build order, the layers with their areas
# (the indented rows) where the table lists them.
function(tsr_read_layers out)
  file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/layers.txt rows REGEX "^[ \t]*[a-z_/]+:")
  set(folders)
  foreach(row ${rows})
    string(REGEX REPLACE ":.*" "" folder "${row}")
    string(STRIP "${folder}" folder)
    list(APPEND folders ${folder})
  endforeach()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()
