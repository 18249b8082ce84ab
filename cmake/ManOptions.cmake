# Replaces the OPTIONS section of a man page with the one a program prints from its option
# table, so that the page and the program's --help always list the same options:
#
#   cmake -DPROGRAM=build/bin/OrvexSimulator -DPAGE=docs/man/OrvexSimulator.1 -P cmake/ManOptions.cmake
#
# The section runs from its ".SH OPTIONS" line to the next ".SH" line; the rest of the page is
# kept as it is. `cmake --build --preset default --target man_pages` does this for every page.

execute_process(COMMAND ${PROGRAM} --man-options OUTPUT_VARIABLE section RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --man-options ended with ${status}")
endif()
file(READ ${PAGE} page)
string(FIND "${page}" "\n.SH OPTIONS\n" begin)
if(begin EQUAL -1)
    message(FATAL_ERROR "${PAGE} has no OPTIONS section")
endif()
math(EXPR begin "${begin} + 1")
string(SUBSTRING "${page}" ${begin} -1 tail)
string(FIND "${tail}" "\n.SH " end)
if(end EQUAL -1)
    set(after "")
else()
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${tail}" ${end} -1 after)
endif()
string(SUBSTRING "${page}" 0 ${begin} before)
set(updated "${before}${section}${after}")
if(NOT updated STREQUAL page)
    file(WRITE ${PAGE} "${updated}")
    message(STATUS "Updated the options of ${PAGE}")
endif()
