# ccache, when the machine has it, for every C and C++ compile of the project.
find_program(VELREC_CCACHE ccache)
if(VELREC_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER "${VELREC_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${VELREC_CCACHE}")
    message(STATUS "Compiler cache: ${VELREC_CCACHE}")
endif()
