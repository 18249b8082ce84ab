# Install layout and the Debian package.
#
#   bin/                  OrvexSimulator, OrvexInterpreter
#   lib/orvex/            OrvexModule.so (found by the interpreter's load_module)
#   share/orvex/          the shipped track (Data/Track/), robot outlines (data/Robot/), examples/
#   share/doc/orvex/      README.md and docs/
#   share/man/man1/       a man page for each program
#
# The programs find share/orvex and lib/orvex from their own location (<prefix>/bin/..), see
# util/DataPaths.h. The build tree mirrors that layout: build/share/orvex links to the shipped
# data, so the programs in build/bin find it in the same way.

set(ORVEX_DATA_SUBDIR share/orvex)
set(ORVEX_MODULE_SUBDIR lib/orvex)

install(TARGETS OrvexSimulator OrvexInterpreter RUNTIME DESTINATION bin)
install(TARGETS OrvexModule LIBRARY DESTINATION ${ORVEX_MODULE_SUBDIR})
install(DIRECTORY assets/Data assets/data DESTINATION ${ORVEX_DATA_SUBDIR})
install(DIRECTORY examples DESTINATION ${ORVEX_DATA_SUBDIR})
install(FILES README.md DESTINATION share/doc/orvex)
install(DIRECTORY docs/ DESTINATION share/doc/orvex/docs PATTERN man EXCLUDE)
install(FILES docs/man/OrvexSimulator.1 docs/man/OrvexInterpreter.1 DESTINATION share/man/man1)

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/${ORVEX_DATA_SUBDIR})
foreach(entry Data data)
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/assets/${entry}
        ${CMAKE_BINARY_DIR}/${ORVEX_DATA_SUBDIR}/${entry} SYMBOLIC)
endforeach()
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/examples ${CMAKE_BINARY_DIR}/${ORVEX_DATA_SUBDIR}/examples
    SYMBOLIC)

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
    "Disc-shaped robots with sensors drive over a flat track; students steer them with scripts in a small command language. OrvexSimulator shows and simulates the robots and serves controllers over TCP, OrvexInterpreter runs the scripts, and OrvexModule.so is the robot command library for load_module.")
set(CPACK_PACKAGE_CONTACT "Orvex developers <orvex@localhost>")
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE ORVEX_DEB_ARCH
    OUTPUT_STRIP_TRAILING_WHITESPACE)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ORVEX_DEB_ARCH})
set(ORVEX_DEB_FILE ${CMAKE_BINARY_DIR}/orvex_${PROJECT_VERSION}_${ORVEX_DEB_ARCH}.deb)
set(CPACK_DEBIAN_FILE_NAME orvex_${PROJECT_VERSION}_${ORVEX_DEB_ARCH}.deb)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Only what install() above names goes into the package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Orvex;ALL;/")
set(CPACK_STRIP_FILES ON)
include(CPack)
