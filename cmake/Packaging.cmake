# The program installed as a desktop program, and its Debian package:
#   cmake --build build && (cd build && cpack -G DEB)
# gives build/korvel360_<version>_amd64.deb with everything the project
# installs. A tool gets into the package by its own install(TARGETS ...).

include(GNUInstallDirs)

set(korvel_resources ${PROJECT_SOURCE_DIR}/resources)
install(FILES ${korvel_resources}/korvel360.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The pictures resources/make_images.py draws: 32 is also the window's icon.
foreach(size 32 48 256)
    if(size EQUAL 32)
        set(icon ${korvel_resources}/korvel360.png)
    else()
        set(icon ${korvel_resources}/korvel360-${size}.png)
    endif()
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME korvel360.png)
endforeach()
install(FILES ${korvel_resources}/ru.korvel.korvel360.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian's doc folder (the copyright, the changelog) and the manual page,
# compressed without a time stamp, so the same sources give the same package.
install(FILES ${korvel_resources}/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvel360)
set(korvel_compressed)
foreach(file changelog korvel360.1)
    set(packed ${PROJECT_BINARY_DIR}/package/${file}.gz)
    add_custom_command(OUTPUT ${packed}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/package
        COMMAND gzip -9nc ${korvel_resources}/debian/${file} > ${packed}
        DEPENDS ${korvel_resources}/debian/${file}
        VERBATIM)
    list(APPEND korvel_compressed ${packed})
endforeach()
add_custom_target(korvel_package_files ALL DEPENDS ${korvel_compressed})
install(FILES ${PROJECT_BINARY_DIR}/package/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvel360)
install(FILES ${PROJECT_BINARY_DIR}/package/korvel360.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvel360)
set(CPACK_PACKAGE_VENDOR KORVEL)
set(CPACK_PACKAGE_CONTACT "KORVEL.360 developers <korvel360@korvel.ru>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "360-degree assessment of managers' competencies")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "A questionnaire for the 360-degree assessment of managers, with a Russian\n"
    "interface. An assessor rates 16 competencies on a behavioural scale and\n"
    "leaves an enciphered record; an analyst opens records, sees a radar chart\n"
    "of the ratings with the statements behind them and saves it as a GIF\n"
    "picture.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so shlibdeps cannot see them: the metric twins of the
# window's fonts, and the Russian texts of Qt's own dialogs. The workbook's
# library is linked shared: named here as well, shlibdeps adds its version.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, libxlsxwriter4")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
