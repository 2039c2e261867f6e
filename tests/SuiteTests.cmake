# Read by ctest when it starts: lists the suites of one test program and adds one test per suite.
# A suite runs in one process, so a test costs no start of its own (under the sanitizers a start
# costs more than most tests). Set before this file is included: program, emulator, workdir,
# environment.
if(NOT EXISTS "${program}")
    add_test("${program}_NOT_BUILT" "${program}_NOT_BUILT")
    return()
endif()
execute_process(COMMAND ${emulator} "${program}" --gtest_list_tests
    WORKING_DIRECTORY "${workdir}"
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result
    TIMEOUT 600)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Couldn't list the tests of ${program} (${result}):\n${listing}\n${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
    # A suite's line is its name and a dot, unindented; its tests follow indented.
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
        set(suite "${CMAKE_MATCH_1}")
        add_test("${suite}" ${emulator} "${program}" "--gtest_filter=${suite}.*")
        set_tests_properties("${suite}" PROPERTIES
            WORKING_DIRECTORY "${workdir}"
            ENVIRONMENT "${environment}")
    endif()
endforeach()
