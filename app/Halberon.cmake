# The main program Halberon.exe: the entry and the conversion window's dialog
# resource on top of the app library and the layers below it. The entry
# lives in entry/ so that halberon_core's glob of *.cpp does not take it in.
# The dialog resources of the conversion engine's windows are compiled into
# the program through entry/Halberon.rc, which includes their scripts (a
# resource object in a static library would never be pulled in).
add_executable(Halberon WIN32
  ${CMAKE_CURRENT_SOURCE_DIR}/entry/Main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/entry/Halberon.rc)
target_include_directories(Halberon PRIVATE ${CMAKE_SOURCE_DIR}/conversion
  ${CMAKE_SOURCE_DIR}/ui/res ${CMAKE_CURRENT_SOURCE_DIR})
# The scripts it includes, and what they name, rebuild it when they change.
file(GLOB TRV_HALBERON_RC_INPUTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/conversion/*.rc ${CMAKE_SOURCE_DIR}/conversion/*.h
  ${CMAKE_SOURCE_DIR}/conversion/res/* ${CMAKE_SOURCE_DIR}/ui/res/*
  ${CMAKE_SOURCE_DIR}/media/*.rc ${CMAKE_SOURCE_DIR}/media/*_res.h
  ${CMAKE_SOURCE_DIR}/ui/FrameworkImages.h ${CMAKE_CURRENT_SOURCE_DIR}/*.rc
  ${CMAKE_CURRENT_SOURCE_DIR}/*_res.h ${CMAKE_CURRENT_SOURCE_DIR}/res/*)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/entry/Halberon.rc PROPERTIES
  OBJECT_DEPENDS "${TRV_HALBERON_RC_INPUTS};${CMAKE_CURRENT_SOURCE_DIR}/entry/Halberon.ico")
target_compile_options(Halberon PRIVATE -municode)
target_link_options(Halberon PRIVATE -municode)
target_link_libraries(Halberon PRIVATE halberon_core)
