# Read by CTest after the setup tests are discovered. These tests start a program named
# soffice.bin, or run an uninstaller that waits while one runs; so that no test sees another's
# office, they take the Calc tests' lock.
foreach(test IN ITEMS Uninstall.ARunningSpreadsheetIsReportedUntilTheUserChooses
                      InstallSequence.AnEarlierInstallIsRemovedByItsOwnUninstallerFirst
                      InstallSequence.LibreOfficeIsClosedBeforeAnEarlierInstallIsRemovedWithoutAWindow
                      InstallSequence.LibreOfficeLeftRunningIsAskedAboutOnce
                      CalcDetection.TheOfficeOfThisMachine)
  set_tests_properties(${test} PROPERTIES RESOURCE_LOCK calc_profile)
endforeach()
# The completed window's workbooks in real Calc.
set_tests_properties(SetupWindow.TheWorkbooksOfTheCompletedWindowComputeInCalcOnAFreshHome
                     PROPERTIES RESOURCE_LOCK calc_profile LABELS calc TIMEOUT 400)
