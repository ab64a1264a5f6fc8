# The test effect plug-in of the effect area's tests and its icon. They go to
# bin/option_forms_fixtures, away from the test binary's folder, so that a
# test finds them only where it lays out copies (a program folder's DSPs\).
set(TRV_OPTION_FORMS_FIXTURES ${CMAKE_BINARY_DIR}/bin/option_forms_fixtures)
add_library(effect_fixture SHARED ${CMAKE_CURRENT_SOURCE_DIR}/plugins/effect_fixture.cpp)
set_target_properties(effect_fixture PROPERTIES PREFIX "" OUTPUT_NAME effect_fixture
  RUNTIME_OUTPUT_DIRECTORY ${TRV_OPTION_FORMS_FIXTURES}
  LIBRARY_OUTPUT_DIRECTORY ${TRV_OPTION_FORMS_FIXTURES}
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/option_forms_fixtures)
target_include_directories(effect_fixture PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
add_dependencies(option_forms_tests effect_fixture)
configure_file(${TRV_UI_PROGRAM_ICON} ${TRV_OPTION_FORMS_FIXTURES}/effect_fixture.ico COPYONLY)
