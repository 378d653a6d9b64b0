# The built program on a virtual X display: its main window appears with its
# caption, and closing it ends the program cleanly.
if(NOT WIN32 AND TARGET korvel360)
    find_package(X11 REQUIRED)
    add_executable(x11window ${CMAKE_CURRENT_LIST_DIR}/x11window.cpp)
    target_link_libraries(x11window PRIVATE X11::xcb)
    add_test(NAME ui_smoke
        COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/smoke.sh $<TARGET_FILE:korvel360> $<TARGET_FILE:x11window>)
    set_tests_properties(ui_smoke PROPERTIES TIMEOUT 120)
endif()
