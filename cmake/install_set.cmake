# What "cmake --install" stages: the home <prefix>/lib/vantrel-desktop-5/ with bin/ (the
# programs, and links under the names users type), lib/ (the core library, the InChI library it
# loads from its own folder, the plug-ins and the Calc extension), db/ (the shipped modification
# database), doc/ (with the user's guide and the release notes) and uninstall/; the links <prefix>/bin/<name>; and under <prefix>/share the
# desktop entries, icons and the "text/x-hvk" type. The setup program copies this same tree.
# Programs that are not part of this build are left out.
set(vantrel_home lib/vantrel-desktop-5)
set(vantrel_desktop_files ${PROJECT_SOURCE_DIR}/data/desktop)

install(TARGETS vantrel_desktop LIBRARY DESTINATION ${vantrel_home}/lib NAMELINK_SKIP)
find_file(VANTREL_INCHI_LIBRARY libinchi.so.1.07
          PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib /usr/local/lib)
if(VANTREL_INCHI_LIBRARY)
  # The core library looks for it in its own folder first.
  install(FILES ${VANTREL_INCHI_LIBRARY} DESTINATION ${vantrel_home}/lib)
endif()
install(FILES ${PROJECT_BINARY_DIR}/data/vantrel_desktop_mod_db.database
        DESTINATION ${vantrel_home}/db)
install(FILES ${vantrel_desktop_files}/LICENSE.TXT DESTINATION ${vantrel_home})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/ARCHITECTURE.md
        ${VANTREL_DOCUMENTS} DESTINATION ${vantrel_home}/doc)
install(DIRECTORY DESTINATION ${vantrel_home}/uninstall)

# Program target, the name it is typed by (a link in bin/ and in <prefix>/bin), and its
# desktop entry, when it has one.
set(vantrel_programs
    "VantrelAdmin|vantrel-admin|vantrel-admin"
    "HvkEditor|hvk-editor|hvk-editor"
    "GlimpseTool|glimpse-tool|glimpse-tool"
    "Setup_VantrelForSpreadsheets|vantrel-setup|vantrel-setup"
    "VantrelComServer||"
    "schema_gauge||")
foreach(program IN LISTS vantrel_programs)
  string(REPLACE "|" ";" fields "${program}")
  list(GET fields 0 target)
  list(GET fields 1 link)
  list(GET fields 2 entry)
  if(NOT TARGET ${target})
    continue()
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${vantrel_home}/bin)
  if(link)
    install(CODE "
      set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
      file(MAKE_DIRECTORY \"\${root}/bin\")
      file(CREATE_LINK ${target} \"\${root}/${vantrel_home}/bin/${link}\" SYMBOLIC)
      file(CREATE_LINK ../${vantrel_home}/bin/${link} \"\${root}/bin/${link}\" SYMBOLIC)")
  endif()
  if(entry)
    install(FILES ${vantrel_desktop_files}/${entry}.desktop DESTINATION share/applications)
    install(FILES ${vantrel_desktop_files}/${entry}.svg
            DESTINATION share/icons/hicolor/scalable/apps)
  endif()
endforeach()
if(TARGET HvkEditor)
  install(FILES ${vantrel_desktop_files}/vantrel-hvk.xml DESTINATION share/mime/packages)
endif()

# Plug-ins, loaded by absolute path from the home: the functions server's from lib/, the
# administration program's from lib/plugins/.
set(vantrel_plugins "vantrel_for_spreadsheets_rdkit|lib" "vantrel_plugin_sss_rdkit|lib/plugins")
foreach(plugin IN LISTS vantrel_plugins)
  string(REPLACE "|" ";" fields "${plugin}")
  list(GET fields 0 target)
  list(GET fields 1 folder)
  if(TARGET ${target})
    install(TARGETS ${target} LIBRARY DESTINATION ${vantrel_home}/${folder}
            RUNTIME DESTINATION ${vantrel_home}/${folder})
  endif()
endforeach()

# The Calc extension, packed by its target, which names its file.
if(TARGET vantrel_calc_oxt)
  get_target_property(vantrel_calc_oxt_file vantrel_calc_oxt OXT_FILE)
  install(FILES ${vantrel_calc_oxt_file} DESTINATION ${vantrel_home}/lib
          RENAME vantrel-calc.oxt)
endif()
