# TrevaloVideoSetup.exe: the suite's installer, packed from the 64-bit
# tree's binaries (built first by scripts/setup.sh), the tools' ffmpeg and
# ffprobe and the setup script in suite/. The script decides on its own
# whether the package is out of date.
set(TRV_WIN64_BIN_DIR ${CMAKE_BINARY_DIR}/../win64/bin CACHE PATH
    "bin folder of the 64-bit tree whose binaries the suite's installer packs")
add_custom_target(TrevaloVideoSetup ALL
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/make-suite-package.sh ${TRV_WIN64_BIN_DIR}
          ${TRV_TOOLS_DIR} ${CMAKE_BINARY_DIR}/bin ${CMAKE_SOURCE_DIR}/installer
          ${CMAKE_BINARY_DIR}/bin/TrevaloVideoSetup.exe
  DEPENDS Brenlow BrenlowPack
  COMMENT "Packing the suite's installer"
  VERBATIM)
