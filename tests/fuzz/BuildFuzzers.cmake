# Configures and builds the fuzz targets in FUZZ_BINARY_DIR with CLANGXX; run by ctest as
# `cmake -DFUZZ_SOURCE_DIR=… -DFUZZ_BINARY_DIR=… -DCLANGXX=… [-DLAUNCHER=…] -P BuildFuzzers.cmake`.
set(configure ${CMAKE_COMMAND} -S ${FUZZ_SOURCE_DIR} -B ${FUZZ_BINARY_DIR} -G Ninja
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=${CLANGXX})
if(LAUNCHER)
    list(APPEND configure -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()
execute_process(COMMAND ${configure} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "the fuzz targets could not be configured")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${FUZZ_BINARY_DIR} --parallel 3 RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "the fuzz targets could not be built")
endif()
# New inputs the fuzzers find go here, never into the checked-in seeds.
file(MAKE_DIRECTORY ${FUZZ_BINARY_DIR}/found/cube ${FUZZ_BINARY_DIR}/found/ase)
