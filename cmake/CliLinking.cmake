# How storeconfig-cli is linked, for the program and for the floors its
# benchmark measures it against (bench/cli), so that they compare alike.
# Start-up is most of a run: the loader relocates what is linked, so the
# program links only the code it reaches, and its relative relocations
# packed where the linker and the C library know the packed form.
if(NOT WIN32)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" STORECONFIG_LINKER_PACKS_RELOCATIONS)
endif()

function(storeconfig_cli_linking target)
  if(NOT WIN32)
    target_link_options(${target} PRIVATE -Wl,--gc-sections
                        $<$<BOOL:${STORECONFIG_LINKER_PACKS_RELOCATIONS}>:-Wl,-z,pack-relative-relocs>)
  endif()
  if(STORECONFIG_CLI_STATIC_CXX_RUNTIME)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
