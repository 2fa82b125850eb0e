# Writes OUTPUT, a C++ source holding every RESIDUE_DIR/<Xxx>.mol as a string constant
# named by its three-letter code. Run as: cmake -DRESIDUE_DIR=... -DOUTPUT=... -P <this file>
file(GLOB molfile_paths "${RESIDUE_DIR}/*.mol")
list(SORT molfile_paths)
if(NOT molfile_paths)
  message(FATAL_ERROR "No residue molfiles in ${RESIDUE_DIR}")
endif()

set(entries "")
foreach(path IN LISTS molfile_paths)
  get_filename_component(code "${path}" NAME_WE)
  file(READ "${path}" text)
  if(text MATCHES "\\)molfile\"")
    message(FATAL_ERROR "${path} holds the raw-string delimiter")
  endif()
  string(APPEND entries "    {\"${code}\", R\"molfile(${text})molfile\"},\n")
endforeach()

file(WRITE "${OUTPUT}"
"// Generated from core/protein/residues/*.mol by embed_residue_molfiles.cmake; do not edit.
#include \"core/protein/residues/residue_molfiles.h\"

namespace quorvane {

const std::vector<EmbeddedMolfile> embedded_residue_molfiles = {
${entries}};

}  // namespace quorvane
")
