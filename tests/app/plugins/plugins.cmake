# The test effect plug-in of app_tests and its icon. They go to
# bin/app_fixtures, away from the test binary's folder, so that a test finds
# them only where it lays out copies (a program folder's DSPs\).
set(TRV_APP_FIXTURES ${CMAKE_BINARY_DIR}/bin/app_fixtures)
add_library(effect_fixture SHARED ${CMAKE_CURRENT_SOURCE_DIR}/plugins/effect_fixture.cpp)
set_target_properties(effect_fixture PROPERTIES PREFIX "" OUTPUT_NAME effect_fixture
  RUNTIME_OUTPUT_DIRECTORY ${TRV_APP_FIXTURES}
  LIBRARY_OUTPUT_DIRECTORY ${TRV_APP_FIXTURES}
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/app_fixtures)
target_include_directories(effect_fixture PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
add_dependencies(app_tests effect_fixture)
configure_file(${TRV_UI_PROGRAM_ICON} ${TRV_APP_FIXTURES}/effect_fixture.ico COPYONLY)
