# The build tree has the shape of the installed program folder:
#   bin/            the programs and the shared libraries they link
#   bin/plugins/    libraries loaded at run time
#   Resources/      data beside bin/, with Resources/qml/ for the QML modules
# so every lookup relative to the program folder works the same in both.
set(VELREC_BIN_DIR "${CMAKE_BINARY_DIR}/bin")
set(VELREC_PLUGIN_DIR "${VELREC_BIN_DIR}/plugins")
set(VELREC_RESOURCES_DIR "${CMAKE_BINARY_DIR}/Resources")
set(VELREC_QML_DIR "${VELREC_RESOURCES_DIR}/qml")

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${VELREC_BIN_DIR}")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${VELREC_BIN_DIR}")
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib")

# Programs find their libraries beside themselves, in the build tree and once installed.
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_SKIP_BUILD_RPATH OFF)
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_INSTALL_RPATH "$ORIGIN")

# Sets the run-time search path of a library that lies below the program folder, so that it
# finds the libraries in bin/ from where it is.
function(velrec_rpath_to_bin target dir)
    file(RELATIVE_PATH rel "${dir}" "${VELREC_BIN_DIR}")
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${rel}")
endfunction()

include(GNUInstallDirs)
set(VELREC_INSTALL_BIN bin)
set(VELREC_INSTALL_PLUGINS bin/plugins)
set(VELREC_INSTALL_QML Resources/qml)
