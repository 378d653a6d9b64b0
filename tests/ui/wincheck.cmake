# The Windows shell layer is built only on Windows; keep it compiling here with
# Debian's mingw-w64 cross compiler. A missing compiler fails the check, it
# does not skip it.
if(NOT WIN32)
    find_program(KORVEL_MINGW_CXX x86_64-w64-mingw32-g++)
    set(korvel_wincheck_source ${PROJECT_SOURCE_DIR}/ui/ShellWindows.cpp)
    set(korvel_wincheck_flags -fsyntax-only -std=c++20 -Wall -Wextra -Wpedantic -Werror -finput-charset=UTF-8
        -DUNICODE -D_UNICODE)
    if(KORVEL_MINGW_CXX)
        # The Win32 part alone, without Qt.
        add_test(NAME ui_shell_windows_win32
            COMMAND ${KORVEL_MINGW_CXX} ${korvel_wincheck_flags} -DKORVEL_SHELL_WIN32_ONLY ${korvel_wincheck_source})
        # The whole file, Qt glue included, against this machine's Qt headers:
        # not Qt for Windows, but the same API, which is what the glue uses.
        # Their dllimport declarations are Windows-only noise.
        # Only Qt's own folders: the host's system headers must stay out of a
        # Windows compile.
        set(korvel_qt_headers ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_HEADERS})
        set(korvel_qt_includes)
        foreach(folder "" QtCore QtGui QtWidgets)
            list(APPEND korvel_qt_includes -isystem ${korvel_qt_headers}/${folder})
        endforeach()
        add_test(NAME ui_shell_windows_glue
            COMMAND ${KORVEL_MINGW_CXX} ${korvel_wincheck_flags} -Wno-attributes
                -DQT_NO_CAST_FROM_ASCII -DQT_NO_CAST_TO_ASCII -DQT_NO_KEYWORDS
                -I${PROJECT_SOURCE_DIR} ${korvel_qt_includes} ${korvel_wincheck_source})
    else()
        message(WARNING "x86_64-w64-mingw32-g++ not found (package g++-mingw-w64-x86-64): "
            "the Windows shell check will fail")
        add_test(NAME ui_shell_windows_win32 COMMAND ${CMAKE_COMMAND} -E false)
    endif()
endif()
