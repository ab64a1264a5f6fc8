# The main program Halberon.exe: the entry and the conversion window's dialog
# resource on top of the app library and the layers below it. The entry
# lives in entry/ so that halberon_core's glob of *.cpp does not take it in.
# The dialog resources of the conversion engine's windows are compiled into
# the program through entry/Halberon.rc, which includes their scripts (a
# resource object in a static library would never be pulled in).
add_executable(Halberon WIN32
  ${CMAKE_CURRENT_SOURCE_DIR}/entry/Main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/entry/Halberon.rc)
target_include_directories(Halberon PRIVATE ${CMAKE_SOURCE_DIR}/conversion/windows
  ${CMAKE_CURRENT_SOURCE_DIR})
# The scripts it includes, and what they name, rebuild it when they change.
file(GLOB TRV_HALBERON_RC_INPUTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/conversion/windows/*.rc ${CMAKE_SOURCE_DIR}/conversion/windows/*.h
  ${CMAKE_SOURCE_DIR}/conversion/windows/res/*
  ${CMAKE_SOURCE_DIR}/media/*.rc ${CMAKE_SOURCE_DIR}/media/*_res.h
  ${CMAKE_SOURCE_DIR}/option_forms/*.rc ${CMAKE_SOURCE_DIR}/option_forms/*_res.h
  ${CMAKE_SOURCE_DIR}/option_forms/res/*
  ${CMAKE_CURRENT_SOURCE_DIR}/*.rc ${CMAKE_CURRENT_SOURCE_DIR}/*_res.h)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/entry/Halberon.rc PROPERTIES
  OBJECT_DEPENDS "${TRV_HALBERON_RC_INPUTS};${TRV_UI_RC_INPUTS};${CMAKE_CURRENT_SOURCE_DIR}/entry/Halberon.ico")
target_compile_options(Halberon PRIVATE -municode)
target_link_options(Halberon PRIVATE -municode)
target_link_libraries(Halberon PRIVATE halberon_core)

# The common controls, and the file dialogs that import them, are imported
# on their first call instead of with the program: loading the controls sets
# up the window system and its theme (about a tenth of a second under Wine),
# which a conversion started from the command line does only once its first
# jobs are out. The delay-import libraries made from entry/*.def are found
# before the system's under the same names.
set(TRV_DELAYLOAD_DIR ${CMAKE_CURRENT_BINARY_DIR}/delayload)
foreach(dll comctl32 comdlg32)
  set(lib ${TRV_DELAYLOAD_DIR}/lib${dll}.a)
  add_custom_command(OUTPUT ${lib}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TRV_DELAYLOAD_DIR}
    COMMAND ${CMAKE_DLLTOOL} -d ${CMAKE_CURRENT_SOURCE_DIR}/entry/${dll}.def -y ${lib}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/entry/${dll}.def)
  list(APPEND TRV_DELAYLOAD_LIBS ${lib})
endforeach()
add_custom_target(halberon_delayload DEPENDS ${TRV_DELAYLOAD_LIBS})
add_dependencies(Halberon halberon_delayload)
target_link_directories(Halberon BEFORE PRIVATE ${TRV_DELAYLOAD_DIR})
set_property(TARGET Halberon APPEND PROPERTY LINK_DEPENDS ${TRV_DELAYLOAD_LIBS})
