# The zip for Windows: the programs, the folders the program expects beside
# itself, the fonts the report falls back on, and the licences of what is
# linked in or shipped. KORVEL_QT_LICENSES and KORVEL_GIF_LICENSES name
# folders with the licence texts and a file "debian-version" with the source
# package's version; KORVEL_FONTS one with the font files in "fonts" and
# their licence in "licenses", the same way.

set(KORVEL_QT_LICENSES "" CACHE PATH "Qt's licence texts")
set(KORVEL_GIF_LICENSES "" CACHE PATH "giflib's licence texts")
set(KORVEL_XLSXWRITER_LICENSES "" CACHE PATH "libxlsxwriter's licence texts, zlib's in zlib/")
set(KORVEL_FONTS "" CACHE PATH "the Liberation fonts for the zip and their licence")

set(korvel_package_name ${PROJECT_NAME}-${PROJECT_VERSION}-windows-x64)
set(korvel_package_stage ${PROJECT_BINARY_DIR}/package/${korvel_package_name})
set(korvel_package_zip ${PROJECT_BINARY_DIR}/${korvel_package_name}.zip)

function(korvel_read_version folder out)
    set(version "unknown")
    if(EXISTS ${folder}/debian-version)
        file(STRINGS ${folder}/debian-version version LIMIT_COUNT 1)
    endif()
    set(${out} ${version} PARENT_SCOPE)
endfunction()

# After every folder is read, so that korvel360-report counts wherever it is
# added.
function(korvel_add_windows_package)
    set(programs korvel360)
    if(TARGET korvel360-report)
        list(APPEND programs korvel360-report)
        # It draws on the Windows platform; the offscreen one stays at hand
        # for QT_QPA_PLATFORM, which a static Qt links only when told.
        qt_import_plugins(korvel360-report INCLUDE Qt6::QOffscreenIntegrationPlugin)
    endif()
    korvel_read_version("${KORVEL_QT_LICENSES}" qt_source)
    korvel_read_version("${KORVEL_GIF_LICENSES}" gif_source)
    korvel_read_version("${KORVEL_FONTS}/licenses" fonts_package)
    korvel_read_version("${KORVEL_XLSXWRITER_LICENSES}" xlsx_source)
    korvel_read_version("${KORVEL_XLSXWRITER_LICENSES}/zlib" zlib_source)
    set(notice ${PROJECT_BINARY_DIR}/package/LICENSES.txt)
    file(WRITE ${notice}
        "KORVEL.360 for Windows links these libraries statically and brings these fonts:\r\n\r\n"
        "Qt ${Qt6_VERSION} (Core, Gui, Widgets, Concurrent and the Windows platform plugin), "
        "under the GNU Lesser General Public License version 3: Qt/LGPL-3.0-only.txt, "
        "with the GNU General Public License version 3 it builds on: Qt/GPL-3.0-only.txt.\r\n"
        "Source: Debian source package qt6-base ${qt_source}, "
        "https://deb.debian.org/debian/pool/main/q/qt6-base/ (upstream: https://download.qt.io/archive/qt/).\r\n\r\n"
        "giflib, under the MIT licence: giflib/COPYING.\r\n"
        "Source: Debian source package giflib ${gif_source}, "
        "https://deb.debian.org/debian/pool/main/g/giflib/ (upstream: https://sourceforge.net/projects/giflib/).\r\n\r\n"
        "libxlsxwriter with its minizip, tmpfileplus and md5, under the FreeBSD licence and theirs: "
        "libxlsxwriter/License.txt.\r\n"
        "Source: Debian source package libxlsxwriter ${xlsx_source}, "
        "https://deb.debian.org/debian/pool/main/libx/libxlsxwriter/ "
        "(upstream: https://github.com/jmcnamara/libxlsxwriter).\r\n\r\n"
        "zlib, under the zlib licence: libxlsxwriter/zlib/debian-copyright.\r\n"
        "Source: Debian source package zlib ${zlib_source}, "
        "https://deb.debian.org/debian/pool/main/z/zlib/ (upstream: https://zlib.net/).\r\n\r\n"
        "The fonts in fonts/ (Liberation Serif and Liberation Mono, version 2), "
        "under the SIL Open Font License version 1.1: Liberation/debian-copyright.\r\n"
        "Source: Debian package fonts-liberation2 ${fonts_package}, "
        "https://deb.debian.org/debian/pool/main/f/fonts-liberation2/ "
        "(upstream: https://github.com/liberationfonts/liberation-fonts).\r\n\r\n"
        "Qt/debian-copyright lists the licences of the libraries Qt carries inside itself "
        "(FreeType, HarfBuzz, libpng, libjpeg, PCRE2, zlib and others).\r\n"
        "KORVEL.360 itself is built from its sources with scripts/build-windows.sh, which can "
        "be pointed at a modified Qt to relink the program.\r\n")

    set(commands
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${korvel_package_stage} ${korvel_package_zip}
        COMMAND ${CMAKE_COMMAND} -E make_directory
            ${korvel_package_stage}/Данные ${korvel_package_stage}/Результаты
            ${korvel_package_stage}/licenses/Qt ${korvel_package_stage}/licenses/giflib
            ${korvel_package_stage}/licenses/Liberation ${korvel_package_stage}/licenses/libxlsxwriter
            ${korvel_package_stage}/fonts)
    foreach(program ${programs})
        list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${program}> ${korvel_package_stage}/)
    endforeach()
    if(NOT IS_DIRECTORY "${KORVEL_QT_LICENSES}" OR NOT IS_DIRECTORY "${KORVEL_GIF_LICENSES}"
        OR NOT IS_DIRECTORY "${KORVEL_XLSXWRITER_LICENSES}")
        message(STATUS "No licence folders of Qt, giflib and libxlsxwriter given: no Windows zip")
        return()
    endif()
    if(NOT IS_DIRECTORY "${KORVEL_FONTS}/fonts" OR NOT IS_DIRECTORY "${KORVEL_FONTS}/licenses")
        message(STATUS "No folder of fonts given (KORVEL_FONTS): no Windows zip")
        return()
    endif()
    find_program(KORVEL_ZIP zip)
    if(NOT KORVEL_ZIP)
        message(STATUS "zip not found: no Windows zip")
        return()
    endif()
    list(APPEND commands
        COMMAND ${CMAKE_COMMAND} -E copy ${notice} ${korvel_package_stage}/licenses/
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${KORVEL_QT_LICENSES} ${korvel_package_stage}/licenses/Qt
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${KORVEL_GIF_LICENSES} ${korvel_package_stage}/licenses/giflib
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${KORVEL_FONTS}/licenses ${korvel_package_stage}/licenses/Liberation
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${KORVEL_XLSXWRITER_LICENSES}
            ${korvel_package_stage}/licenses/libxlsxwriter
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${KORVEL_FONTS}/fonts ${korvel_package_stage}/fonts
        COMMAND ${CMAKE_COMMAND} -E rm -f ${korvel_package_stage}/licenses/Qt/debian-version
            ${korvel_package_stage}/licenses/giflib/debian-version
            ${korvel_package_stage}/licenses/Liberation/debian-version
            ${korvel_package_stage}/licenses/libxlsxwriter/debian-version
            ${korvel_package_stage}/licenses/libxlsxwriter/zlib/debian-version)
    # UTF-8 names in the zip, for "Данные" and "Результаты".
    list(APPEND commands
        COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${KORVEL_ZIP} -q -r -X ${korvel_package_zip} ${korvel_package_name}
        WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/package)
    add_custom_target(korvel_windows_zip ${commands}
        DEPENDS ${programs}
        BYPRODUCTS ${korvel_package_zip}
        COMMENT "Packing ${korvel_package_name}.zip"
        VERBATIM)
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL korvel_add_windows_package)
