// The smoke test's hands on the X display: lists the titles of the windows
// that are on screen, and closes one the way a window manager's close button
// does (WM_DELETE_WINDOW), so the program ends through its own close path.
//
//   x11window titles         one "id<TAB>title" line per viewable top-level window
//   x11window close ID       asks window ID (hex, as listed) to close

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Replies from xcb are allocated with malloc and belong to the caller. The deleter has to be
// passed at each construction, and a null reply is never handed to it.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Waits for the server's answer. The 0 asks for the atom to be created if it is unknown, so
// XCB_ATOM_NONE comes back only when the request fails.
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::string textProperty(
    xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), nullptr),
        &std::free);
    // A property that is absent or has another type gives an empty string, which lets the caller
    // try a different one.
    if (!reply || reply->type != type)
        return {};
    // The value is not null-terminated, so its length is taken from the reply. The request above
    // counts in 32-bit units, so at most 4096 bytes arrive.
    return std::string(static_cast<const char *>(xcb_get_property_value(reply.get())),
        static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

// Looks only at direct children of the root window. Returns the exit code for main.
int listTitles(xcb_connection_t *connection, xcb_window_t root)
{
    const xcb_atom_t netWmName = atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
    if (!tree)
        return 1;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, children[i]), nullptr),
            &std::free);
        // A window can vanish between the tree query and this one, which gives a null reply and is
        // skipped like a hidden window.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        // The UTF-8 title is preferred, with the older WM_NAME as fallback. A window with neither
        // is still listed, with an empty title.
        std::string title = textProperty(connection, children[i], netWmName, utf8);
        if (title.empty())
            title = textProperty(connection, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        std::printf("%x\t%s\n", children[i], title.c_str());
    }
    return 0;
}

// Success means the server accepted the message, not that the window has closed, so a caller must
// wait for that itself.
int closeWindow(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the event goes to the client that created the window. The checked
    // variant reports an ID that no longer exists.
    xcb_void_cookie_t cookie = xcb_send_event_checked(
        connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    Reply<xcb_generic_error_t> error(xcb_request_check(connection, cookie), &std::free);
    return error ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (!(command == "titles" && argc == 2) && !(command == "close" && argc == 3)) {
        std::fprintf(stderr, "usage: %s titles | close WINDOW-ID\n", argv[0]);
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "%s: cannot connect to the X display\n", argv[0]);
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Moves on to the screen that the display name selected as default.
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);

    // IDs are parsed as hexadecimal because listTitles prints them with %x.
    const int result = command == "titles"
        ? listTitles(connection, screens.data->root)
        : closeWindow(connection, static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 16)));
    xcb_flush(connection);
    xcb_disconnect(connection);
    return result;
}
