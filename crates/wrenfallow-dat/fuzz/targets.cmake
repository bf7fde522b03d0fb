# The fuzz targets, shared by the libFuzzer build (this directory) and the
# replay build (../fuzz_replay): each target is targets/<name>_fuzz.cpp (or,
# for a target kept beside the code it exercises, the file named by
# WRENFALLOW_FUZZ_SOURCE_<name>) defining fuzz_one, run by a driver
# (libFuzzer's entry point, or the replay program that feeds it the seeds and
# the regression inputs). Both may be in one build, so this file may be
# included twice.

set(WRENFALLOW_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(WRENFALLOW_FUZZ_TARGETS archive decompress records command_line)

set(WRENFALLOW_FUZZ_LIBS_archive wrenfallow_dat)
set(WRENFALLOW_FUZZ_LIBS_decompress wrenfallow_dat wrenfallow_dat_writer)
set(WRENFALLOW_FUZZ_LIBS_records wrenfallow_dat wrenfallow_dat_internals wrenfallow_dat_writer wrenfallow_utf8)
set(WRENFALLOW_FUZZ_LIBS_command_line case_runner)
set(WRENFALLOW_FUZZ_SOURCE_command_line ${PROJECT_SOURCE_DIR}/crates/case-runner/fuzz/command_line_fuzz.cpp)
set(WRENFALLOW_FUZZ_EXTRA_SOURCES_decompress ${WRENFALLOW_FUZZ_DIR}/oracles/plain_lrs_decoder.cpp)

# Adds `executable`: fuzz target `target` behind `driver`.
function(wrenfallow_add_fuzz_executable executable target driver)
  set(source ${WRENFALLOW_FUZZ_SOURCE_${target}})
  if(NOT source)
    set(source ${WRENFALLOW_FUZZ_DIR}/targets/${target}_fuzz.cpp)
  endif()
  add_executable(${executable} ${driver} ${source}
      ${WRENFALLOW_FUZZ_DIR}/fuzz_check.cpp
      ${WRENFALLOW_FUZZ_EXTRA_SOURCES_${target}})
  target_include_directories(${executable} PRIVATE ${WRENFALLOW_FUZZ_DIR})
  target_link_libraries(${executable} PRIVATE ${WRENFALLOW_FUZZ_LIBS_${target}} wrenfallow_build_flags)
endfunction()

# Writes every target's seed corpus: fuzz_make_seeds OUTPUT_DIR. Built once
# per build tree, always into <build>/fuzz_tools/, whichever directory
# defines it.
if(NOT TARGET fuzz_make_seeds)
  add_executable(fuzz_make_seeds ${WRENFALLOW_FUZZ_DIR}/make_seeds.cpp)
  target_link_libraries(fuzz_make_seeds PRIVATE wrenfallow_dat_writer wrenfallow_build_flags)
  set_target_properties(fuzz_make_seeds PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz_tools)
endif()
