# Read by ctest when it starts: lists the suites of one test program and adds one test per suite.
# A suite runs in one process, so a test costs no start of its own (under the sanitizers a start
# costs more than most tests). Where each test starts a program of its own anyway (`each_test`),
# every test is one, so that ctest's time limit holds for one such start and the tests of a long
# suite run side by side. Set before this file is included: program, emulator, workdir,
# environment, each_test.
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
        if(each_test)
            continue()
        endif()
        set(name "${suite}")
        set(filter "${suite}.*")
    elseif(each_test AND line MATCHES "^  ([A-Za-z0-9_/]+)")
        set(name "${suite}.${CMAKE_MATCH_1}")
        set(filter "${name}")
    else()
        continue()
    endif()
    # Each test's report names what it skipped, and why (scripts/skipped-tests lists them).
    string(REPLACE "/" "_" report "${name}")
    add_test("${name}" ${emulator} "${program}" "--gtest_filter=${filter}"
        "--gtest_output=xml:${workdir}/test-reports/${report}.xml")
    set_tests_properties("${name}" PROPERTIES
        WORKING_DIRECTORY "${workdir}"
        ENVIRONMENT "${environment}")
endforeach()
