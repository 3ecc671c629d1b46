# The libFuzzer targets. Not part of the normal build: scripts/fuzz configures the project with
# clang and passes this file as CMAKE_PROJECT_Tessaryn_INCLUDE; the targets are added once the
# project's libraries exist.
function(tsr_add_fuzz_target name)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/fuzz/${name}.cc)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src
                             ${CMAKE_SOURCE_DIR}/tests)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  tsr_link_whole(${name} ${ARGN})
endfunction()

function(tsr_add_fuzz_targets)
  # The container readers.
  foreach(name text_reader_fuzz tbin_reader_fuzz)
    tsr_add_fuzz_target(${name} tsr_formats tsr_reflection tsr_entity)
  endforeach()
  # A script instance reading its members.
  tsr_add_fuzz_target(instance_deserialize_fuzz tsr_script)
  # Script values read from a serializer file.
  tsr_add_fuzz_target(script_serializer_fuzz tsr_script)
  # File-name wildcards and the script path rule.
  tsr_add_fuzz_target(file_path_fuzz tsr_script)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tsr_add_fuzz_targets)
