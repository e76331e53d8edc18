// Destroys the windows of another program from outside, as another X client
// can: x_destroy_window PID destroys every mapped top-level window whose
// _NET_WM_PID is PID, waiting up to ten seconds for one to appear. Exit 0
// when it destroyed one, 1 when there was none.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Only the root's direct children, the top-level windows, are checked. It returns how many windows
// it asked the server to destroy. A failed tree query counts as none, so the caller just tries
// again on its next pass.
int destroyWindowsOf(xcb_connection_t* c, xcb_window_t root, xcb_atom_t pidAtom, unsigned pid)
{
    int destroyed = 0;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t* attributes
            = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        // A window whose attributes can't be read, or that is not viewable, is skipped. Its reply
        // is freed before the continue so the loop leaks nothing.
        const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (!mapped)
            continue;
        // Asks for one 32-bit CARDINAL item at offset 0 without deleting the property. A missing
        // reply, or a value that is not exactly 4 bytes (no property, another type), leaves the
        // window alone.
        xcb_get_property_reply_t* property
            = xcb_get_property_reply(c, xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        if (property && xcb_get_property_value_length(property) == 4
            && *static_cast<const unsigned*>(xcb_get_property_value(property)) == pid) {
            xcb_destroy_window(c, children[i]);
            ++destroyed;
        }
        std::free(property);
    }
    std::free(tree);
    // The destroy requests are only buffered until this flush sends them to the server.
    xcb_flush(c);
    return destroyed;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: x_destroy_window PID\n");
        return 2;
    }
    // strtoul gives 0, with no error, for text that is not a number, and the search then runs for
    // pid 0.
    const unsigned pid = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "x_destroy_window: no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char name[] = "_NET_WM_PID";
    // only_if_exists is 1, so the atom is never created. If no client has interned it, pidAtom is
    // NONE and no window can match.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::strlen(name), name), nullptr);
    const xcb_atom_t pidAtom = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atom);

    int destroyed = 0;
    // 100 passes, 100 ms apart, give the ten-second wait. The loop ends after the first pass that
    // destroys anything, so windows mapped after that pass are left.
    for (int attempt = 0; attempt < 100 && destroyed == 0; ++attempt) {
        destroyed = destroyWindowsOf(c, root, pidAtom, pid);
        if (destroyed == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    xcb_disconnect(c);
    std::printf("destroyed %d\n", destroyed);
    // Usage or display errors return 2 above, so 0, 1 and 2 tell the three outcomes apart.
    return destroyed > 0 ? 0 : 1;
}
