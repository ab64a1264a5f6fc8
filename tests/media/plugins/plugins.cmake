# Test plug-in libraries and the stand-in ffprobe used by media_tests. They go
# to bin/media_fixtures, away from the test binary's own folder, so that the
# loader can only find them where a test puts copies.
set(TRV_MEDIA_FIXTURES ${CMAKE_BINARY_DIR}/bin/media_fixtures)
set(_trv_fx_src ${CMAKE_CURRENT_SOURCE_DIR}/plugins)

function(trv_media_fixture name src)
  add_library(${name} SHARED ${_trv_fx_src}/${src})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${TRV_MEDIA_FIXTURES}
    LIBRARY_OUTPUT_DIRECTORY ${TRV_MEDIA_FIXTURES}
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/media_fixtures)
  target_compile_definitions(${name} PRIVATE FIXTURE_NAME="${name}" ${ARGN})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
  add_dependencies(media_tests ${name})
endfunction()

trv_media_fixture(enc_full enc_fixture.cpp)
trv_media_fixture(enc_noremove enc_fixture.cpp FIXTURE_NO_REMOVE)
trv_media_fixture(enc_nocreate enc_fixture.cpp FIXTURE_CREATE_FAILS)
trv_media_fixture(trvdep dep_fixture.cpp)
trv_media_fixture(enc_withdep enc_fixture.cpp FIXTURE_WITH_DEP)
target_link_libraries(enc_withdep PRIVATE trvdep)
trv_media_fixture(dec_one dec_fixture.cpp FIXTURE_DEC_SET=1)
trv_media_fixture(dec_two dec_fixture.cpp FIXTURE_DEC_SET=2)
trv_media_fixture(dec_nodeletetag dec_fixture.cpp FIXTURE_DEC_SET=1 FIXTURE_NO_DELETETAG)
trv_media_fixture(dec_nocreate dec_fixture.cpp FIXTURE_DEC_SET=1 FIXTURE_CREATE_FAILS)
add_dependencies(media_tests dsp_fixture dsp_fixture_noafter)

add_executable(ffprobe_standin ${_trv_fx_src}/ffprobe_standin.cpp)
target_link_options(ffprobe_standin PRIVATE -municode)
set_target_properties(ffprobe_standin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TRV_MEDIA_FIXTURES})
target_include_directories(ffprobe_standin PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
add_dependencies(media_tests ffprobe_standin)
