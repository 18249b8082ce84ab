# Install layout and the Debian package.
#
#   bin/                  OrvexSimulator, OrvexInterpreter, OrvexGrader (not on Windows)
#   lib/orvex/            OrvexModule.so (found by the interpreter's load_module)
#   lib/python3/dist-packages/orvex/
#                         the Python client, where Debian's python3 finds it
#   share/orvex/          the shipped track (Data/Track/), robot outlines (data/Robot/),
#                         examples/ (examples/python/ too) and exercises/
#   share/doc/orvex/      README.md and docs/
#   share/man/man1/       a man page for each program
#
# The programs find share/orvex and lib/orvex from their own location (<prefix>/bin/..), see
# util/DataPaths.h. The build tree mirrors that layout: build/share/orvex links to the shipped
# data, so the programs in build/bin find it in the same way.

set(ORVEX_DATA_SUBDIR share/orvex)
set(ORVEX_MODULE_SUBDIR lib/orvex)

set(ORVEX_PYTHON_SUBDIR lib/python3/dist-packages)

# Installing (and so packing) needs only the targets named here, not the tests and
# benchmarks of `all`: ./orvex package builds just these.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS OrvexSimulator OrvexInterpreter RUNTIME DESTINATION bin)
install(TARGETS OrvexModule LIBRARY DESTINATION ${ORVEX_MODULE_SUBDIR})
set(ORVEX_MAN_PAGES docs/man/OrvexSimulator.1 docs/man/OrvexInterpreter.1)
if(TARGET OrvexGrader)
    install(TARGETS OrvexGrader RUNTIME DESTINATION bin)
    list(APPEND ORVEX_MAN_PAGES docs/man/OrvexGrader.1)
endif()
install(DIRECTORY assets/Data assets/data DESTINATION ${ORVEX_DATA_SUBDIR})
install(DIRECTORY examples exercises DESTINATION ${ORVEX_DATA_SUBDIR}
    PATTERN __pycache__ EXCLUDE)
install(DIRECTORY clients/python/src/orvex DESTINATION ${ORVEX_PYTHON_SUBDIR}
    PATTERN __pycache__ EXCLUDE)
install(FILES README.md DESTINATION share/doc/orvex)
install(DIRECTORY docs/ DESTINATION share/doc/orvex/docs PATTERN man EXCLUDE)
install(FILES ${ORVEX_MAN_PAGES} DESTINATION share/man/man1)

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/${ORVEX_DATA_SUBDIR})
foreach(entry assets/Data assets/data examples exercises)
    get_filename_component(name ${entry} NAME)
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${entry} ${CMAKE_BINARY_DIR}/${ORVEX_DATA_SUBDIR}/${name}
        SYMBOLIC)
endforeach()

# The .deb: build/orvex_<version>_<arch>.deb, written by `cpack` in the build folder (or
# `./orvex package`). Its dependencies are worked out by dpkg-shlibdeps from the programs' and
# the module's shared libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "robot simulator for programming exercises")
set(CPACK_PACKAGE_DESCRIPTION
    "Disc-shaped robots with sensors drive over a flat track; students steer them with scripts in a small command language. OrvexSimulator shows and simulates the robots and serves controllers over TCP, OrvexInterpreter runs the scripts, OrvexModule.so is the robot command library for load_module, and OrvexGrader grades scripts against the exercises in /usr/share/orvex/exercises. The Python package orvex drives robots from python3.")
set(CPACK_PACKAGE_CONTACT "Orvex developers <orvex@localhost>")
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE ORVEX_DEB_ARCH
    OUTPUT_STRIP_TRAILING_WHITESPACE)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ORVEX_DEB_ARCH})
set(ORVEX_DEB_FILE ${CMAKE_BINARY_DIR}/orvex_${PROJECT_VERSION}_${ORVEX_DEB_ARCH}.deb)
set(CPACK_DEBIAN_FILE_NAME orvex_${PROJECT_VERSION}_${ORVEX_DEB_ARCH}.deb)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Python client (pure Python, 3.9 or newer) needs python3, the programs do not; the grader
# confines the scripts it grades with bubblewrap and refuses to grade without it (or
# --unconfined).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3, bubblewrap")
# Only what install() above names goes into the package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Orvex;ALL;/")
set(CPACK_STRIP_FILES ON)
include(CPack)
