# What each fuzz target links besides its own source. Both builds that make programs of the
# targets read this: the libFuzzer build (fuzz/CMakeLists.txt) and the test build's replay
# programs (fuzz/replay/CMakeLists.txt). Each defines the libraries named here its own way:
#   vantrel_fuzz_support        the test helpers that need no GoogleTest, for the oracles
#   vantrel_fuzz_clients        the Qt-free client units that read outside text
#   vantrel_fuzz_sheet_server   the functions server's protocol and dispatch, without the binding
#   vantrel_fuzz_rdkit_plugins  the RDKit plug-ins' readers of PDB text and molfiles
#   vantrel_render_info         the renderers' readers of render-info text

# The sources of the targets, one program each.
file(GLOB vantrel_fuzz_target_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_fuzzer.cpp)

# Sets out to the libraries the target name (file name without .cpp) links.
function(vantrel_fuzz_target_libraries name out)
  if(name MATCHES "_render_info_fuzzer$")
    set(${out} vantrel_render_info PARENT_SCOPE)
    return()
  endif()
  set(libraries vantrel_fuzz_support vantrel_core_layers vantrel_fuzz_clients)
  if(name MATCHES "^sheet_(protocol|session)_fuzzer$")
    list(APPEND libraries vantrel_fuzz_sheet_server)
  elseif(name STREQUAL "rdkit_plugins_fuzzer")
    list(APPEND libraries vantrel_fuzz_rdkit_plugins)
  endif()
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()
