# Shared CMake helpers of the project.

# Adds each listed sub-directory that has a CMakeLists.txt.
function(orvex_add_subdirs)
    foreach(dir IN LISTS ARGN)
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()

# The GoogleTest and GoogleMock libraries built from Debian's sources (/usr/src/googletest)
# for a target system that has none installed; they come with the names find_package(GTest)
# gives (GTest::gtest, GTest::gmock, GTest::gtest_main).
function(orvex_add_googletest)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    foreach(lib gtest gmock gtest_main)
        # Their own warnings are not ours to fix.
        target_compile_options(${lib} PRIVATE -w)
    endforeach()
endfunction()

# Paths handed to test programs as compile definitions. A Windows program under wine reads
# Unix paths as paths on its current drive; wine's drive Z: is the Unix root.
if(WIN32 AND CMAKE_CROSSCOMPILING)
    set(ORVEX_TEST_SOURCE_DIR "Z:${CMAKE_SOURCE_DIR}")
    set(ORVEX_TEST_BINARY_DIR "Z:${CMAKE_BINARY_DIR}")
else()
    set(ORVEX_TEST_SOURCE_DIR "${CMAKE_SOURCE_DIR}")
    set(ORVEX_TEST_BINARY_DIR "${CMAKE_BINARY_DIR}")
endif()

# orvex_test(<name> SOURCES <files...> LIBS <targets...> [GUI | GUI_FILTER <pattern>]
#            [PROPERTIES <ctest properties...>])
# Builds a GoogleTest executable and registers each of its tests with CTest.
# GUI tests start the real simulator's window or need port 50010: they share that port and so
# run one at a time, and Mesa's driver leaks a few bytes at unload, so leak detection is off for
# them only. GUI makes every test of the executable one; GUI_FILTER only those matching the
# GoogleTest filter pattern, the others (headless simulators on free ports) run in parallel.
function(orvex_test name)
    cmake_parse_arguments(T "GUI" "GUI_FILTER" "SOURCES;LIBS;PROPERTIES" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        ORVEX_SOURCE_DIR="${ORVEX_TEST_SOURCE_DIR}" ORVEX_BINARY_DIR="${ORVEX_TEST_BINARY_DIR}")
    set(props ${T_PROPERTIES})
    if(T_GUI_FILTER)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${T_GUI_FILTER}"
            PROPERTIES ${props} RESOURCE_LOCK port50010 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
        if(props)
            gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${T_GUI_FILTER}"
                PROPERTIES ${props})
        else()
            gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${T_GUI_FILTER}")
        endif()
        return()
    endif()
    if(T_GUI)
        list(APPEND props RESOURCE_LOCK port50010 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
    endif()
    if(props)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
    endif()
endfunction()

# orvex_bench(<name> SOURCES <files...> LIBS <targets...>): a Google Benchmark executable.
function(orvex_bench name)
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
    target_compile_definitions(${name} PRIVATE
        ORVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ORVEX_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()
