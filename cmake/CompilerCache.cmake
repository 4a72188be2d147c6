# ccache, when the machine has it, for every C and C++ compile of the project. Paths below the
# source folder are hashed relative to it and the working folder is left out of the hash, so a
# fresh clone in another folder (as CI makes) still hits the cache of an earlier build.
# A project nested in the source tree sets VELREC_CCACHE_BASEDIR to the tree's top first.
if(NOT VELREC_CCACHE_BASEDIR)
    set(VELREC_CCACHE_BASEDIR "${CMAKE_SOURCE_DIR}")
endif()
find_program(VELREC_CCACHE ccache)
if(VELREC_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(_velrec_launcher "${CMAKE_COMMAND}" -E env
        "CCACHE_BASEDIR=${VELREC_CCACHE_BASEDIR}" CCACHE_NOHASHDIR=1 "${VELREC_CCACHE}")
    set(CMAKE_C_COMPILER_LAUNCHER ${_velrec_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_velrec_launcher})
    message(STATUS "Compiler cache: ${VELREC_CCACHE}")
endif()
