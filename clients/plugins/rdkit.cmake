# RDKit's C++ library as Debian's librdkit-dev installs it (no CMake package): sets
# RDKIT_INCLUDE_DIR and rdkit_libraries, and RDKIT_FOUND.
find_path(RDKIT_INCLUDE_DIR GraphMol/RWMol.h PATH_SUFFIXES rdkit)
set(rdkit_libraries)
foreach(component FileParsers Depictor SubstructMatch SmilesParse GraphMol RDGeometryLib RDGeneral)
  find_library(RDKIT_${component}_LIBRARY RDKit${component})
  list(APPEND rdkit_libraries ${RDKIT_${component}_LIBRARY})
endforeach()
if(RDKIT_INCLUDE_DIR AND RDKIT_GraphMol_LIBRARY)
  set(RDKIT_FOUND TRUE)
else()
  set(RDKIT_FOUND FALSE)
endif()
