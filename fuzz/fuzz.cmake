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
  # The user interface through the program host: the console's editing, layout files, and the
  # widget tree under handlers. The widget libraries come whole for their class registrators.
  foreach(name console_edit_fuzz edit_box_fuzz layout_fuzz widget_tree_fuzz)
    tsr_add_fuzz_target(${name} tsr_host tsr_config tsr_widgets tsr_widgets_library
                        tsr_widgets_text tsr_widgets_console tsr_widgets_dbgui)
    target_compile_definitions(${name} PRIVATE TSR_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
  endforeach()
  # Marked-up texts scanned into runs, and texts wrapped and fitted.
  tsr_add_fuzz_target(text_markup_fuzz tsr_widgets_text)
  # Marked-up texts parsed and laid out by the rich-text widget.
  tsr_add_fuzz_target(rich_text_layout_fuzz tsr_widgets_text)
  # Font files opened, measured and drawn. The target empties cairo's font caches after each
  # input, so it calls cairo itself.
  tsr_add_fuzz_target(font_file_fuzz tsr_platform_font)
  pkg_check_modules(FUZZ_CAIRO REQUIRED IMPORTED_TARGET cairo)
  target_link_libraries(font_file_fuzz PRIVATE PkgConfig::FUZZ_CAIRO)
  # PNG and JPEG texture files decoded.
  tsr_add_fuzz_target(texture_image_fuzz tsr_platform_render)
  # Video files opened and decoded as the video widget plays them.
  tsr_add_fuzz_target(video_decoder_fuzz tsr_platform_video)
  # Canvas draw commands built as scripts build them, nested and cycling.
  tsr_add_fuzz_target(canvas_commands_fuzz tsr_widgets_library tsr_widgets)
  # Tiled image draws of any size and clip.
  tsr_add_fuzz_target(draw_tiled_fuzz tsr_widgets)
  # Generated script modules run by the interpreter.
  tsr_add_fuzz_target(interpreter_fuzz tsr_script)
  target_sources(interpreter_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/script_fuzz_world.cc
                 ${CMAKE_SOURCE_DIR}/fuzz/script_module_generator.cc)
  # A world of entities whose handlers change it while they run.
  tsr_add_fuzz_target(entity_world_fuzz tsr_entity_runtime)
  # Voice command pages run and mixed by the voice engine.
  tsr_add_fuzz_target(voice_commands_fuzz tsr_audio)
  # Signal project files read, then played through an audio system.
  tsr_add_fuzz_target(audio_project_fuzz tsr_audio)
  # Chunked model files and the BSP trees in them.
  tsr_add_fuzz_target(iff_bsp_fuzz tsr_visual)
  # XOB model files loaded, their LODs read at once and through their load jobs.
  tsr_add_fuzz_target(xob_loader_fuzz tsr_visual)
  # Material files read into runtime materials.
  tsr_add_fuzz_target(material_text_fuzz tsr_visual tsr_formats)
  # Particle effect files read into effects, upgraded and written back.
  tsr_add_fuzz_target(particle_effect_fuzz tsr_visual tsr_formats)
  # Animation expression texts, compiled and run.
  tsr_add_fuzz_target(anim_expr_fuzz tsr_animation)
  # Animation graphs, graph files and anim sets read from a container file, then compiled.
  tsr_add_fuzz_target(anim_definition_fuzz tsr_animation tsr_formats)
  target_compile_definitions(anim_definition_fuzz PRIVATE
                             TSR_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
  # File-name wildcards and the script path rule.
  tsr_add_fuzz_target(file_path_fuzz tsr_script)
  # Physics settings and geometry definitions read from a container file, then traced.
  tsr_add_fuzz_target(physics_data_fuzz tsr_physics tsr_formats)
  target_link_libraries(physics_data_fuzz PRIVATE PkgConfig::BULLET)
  # A model's COLL chunk read by the physics library's collision builder.
  tsr_add_fuzz_target(model_collision_fuzz tsr_physics)
  target_link_libraries(model_collision_fuzz PRIVATE PkgConfig::BULLET)
  # A peer's packet through the replication wire decodings.
  tsr_add_fuzz_target(replication_wire_fuzz tsr_replication)
  # Text files a script parses with FileIO.BeginParse, includes and all.
  tsr_add_fuzz_target(parse_text_fuzz tsr_formats)
  # File contents read by the script file natives, buffered and plain.
  tsr_add_fuzz_target(script_file_read_fuzz tsr_scriptapi)
  # The crash reporter's input text, and the AMD dump search it may start.
  tsr_add_fuzz_target(crash_input_fuzz tsr_crashreporter)
  # Response header blocks of the HTTP client.
  tsr_add_fuzz_target(http_header_fuzz tsr_http)
  # Configuration files read into their own classes.
  tsr_add_fuzz_target(config_file_fuzz tsr_config tsr_formats)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tsr_add_fuzz_targets)
