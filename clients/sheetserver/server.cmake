# VantrelComServer: the spreadsheet functions server. Its sources are listed by name, since
# this folder holds other libraries of the spreadsheet edition as well.
set(sheetserver_dir ${CMAKE_CURRENT_LIST_DIR})

# The protocol codec needs only the UTF-8 check of the shared units (no Qt, no binding): the
# fuzz build compiles the two sources on their own.
add_library(vantrel_sheet_protocol STATIC ${sheetserver_dir}/sheet_protocol.cpp)
target_link_libraries(vantrel_sheet_protocol PUBLIC vantrel_client_shared)

add_library(vantrel_sheet_server STATIC
  ${sheetserver_dir}/cell_renderer_object.cpp
  ${sheetserver_dir}/command_line.cpp
  ${sheetserver_dir}/core_calls.cpp
  ${sheetserver_dir}/error_text.cpp
  ${sheetserver_dir}/method_table.cpp
  ${sheetserver_dir}/method_table_json.cpp
  ${sheetserver_dir}/ini_file.cpp
  ${sheetserver_dir}/protocol_server.cpp
  ${sheetserver_dir}/rdkit_plugin.cpp
  ${sheetserver_dir}/server_client.cpp
  ${sheetserver_dir}/server_files.cpp
  ${sheetserver_dir}/server_memory.cpp
  ${sheetserver_dir}/server_methods.cpp
  ${sheetserver_dir}/value_text.cpp
  ${sheetserver_dir}/vantrel_functions.cpp)
target_link_libraries(vantrel_sheet_server PUBLIC vantrel_sheet_protocol vantrel_sd_files
                                                   vantrel_client_rendering)

add_executable(VantrelComServer ${sheetserver_dir}/main.cpp)
if(VANTREL_SANITIZE)
  # The server draws cell pictures; the font library's lifetime memory is no leak.
  target_sources(VantrelComServer PRIVATE ${VANTREL_LEAK_SUPPRESSIONS})
endif()
target_link_libraries(VantrelComServer PRIVATE vantrel_sheet_server)

if(BUILD_TESTING)
  add_library(fake_rdkit_plugin MODULE ${sheetserver_dir}/fake_rdkit_plugin.cpp)
  add_executable(sheetserver_tests
    ${sheetserver_dir}/method_table_test.cpp
    ${sheetserver_dir}/sheet_protocol_test.cpp
    ${sheetserver_dir}/vantrel_functions_test.cpp
    ${sheetserver_dir}/core_results_test.cpp
    ${sheetserver_dir}/server_methods_test.cpp
    ${sheetserver_dir}/server_process_test.cpp)
  target_link_libraries(sheetserver_tests PRIVATE vantrel_sheet_server vantrel_testlib
                        GTest::gtest GTest::gtest_main)
  add_dependencies(sheetserver_tests VantrelComServer client_test_home fake_rdkit_plugin)
  target_compile_definitions(sheetserver_tests PRIVATE
    VANTREL_COM_SERVER="$<TARGET_FILE:VantrelComServer>"
    FAKE_RDKIT_PLUGIN="$<TARGET_FILE:fake_rdkit_plugin>"
    VANTREL_CLIENT_TEST_HOME="${VANTREL_CLIENT_TEST_HOME}")
  gtest_discover_tests(sheetserver_tests WORKING_DIRECTORY ${sheetserver_dir}
                       DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  # RDKit reads the molfiles of peptides whose crosslinks are drawn apart: the same molecules.
  add_test(NAME crosslink_molfiles_rdkit
           COMMAND /usr/bin/python3 ${sheetserver_dir}/crosslink_molfiles_test.py
                   $<TARGET_FILE:VantrelComServer> ${VANTREL_CLIENT_TEST_HOME}
                   ${sheetserver_dir}/testdata/crosslink_molfiles.tsv)
  set_tests_properties(crosslink_molfiles_rdkit PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
