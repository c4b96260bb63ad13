// "close-window ID" asks the X window ID to close with WM_DELETE_WINDOW, the message a window
// manager's close button sends: the application closes it its own way, as for a user.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    // The zero asks the server to create the atom if it does not exist yet, so XCB_ATOM_NONE
    // stands for a failed request.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

} // namespace

// Exits with 2 for a bad argument, 1 when there is no display or the server refuses the message,
// and 0 once it is accepted, without waiting for the window to close.
int main(int argc, char **argv)
{
    char *end = nullptr;
    const unsigned long id = argc == 2 ? std::strtoul(argv[1], &end, 0) : 0;
    // A wrong argument count also gives id 0, which ends the test before the null end pointer is
    // read. Base 0 takes decimal or hex: 0x1f is 31, while 12x is refused at the x.
    if (id == 0 || *end != '\0') {
        std::fprintf(stderr, "usage: close-window WINDOW_ID\n");
        return 2;
    }
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "close-window: no X display\n");
        return 1;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(id);
    event.type = atom(c, "WM_PROTOCOLS");
    event.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // An empty event mask sends the event to the client that created the window. The checked form
    // keeps an error for xcb_request_check, which waits until the server has handled the request.
    const xcb_void_cookie_t sent = xcb_send_event_checked(
        c, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_generic_error_t *error = xcb_request_check(c, sent);
    const int status = error ? 1 : 0;
    if (error) {
        std::fprintf(stderr, "close-window: no window 0x%lx\n", id);
    }
    std::free(error);
    xcb_disconnect(c);
    return status;
}
