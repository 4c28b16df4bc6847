// Drops a file on a window the way a file manager does, through the X drag
// and drop protocol (XDND): enter, position, drop, then hands the file's URI
// over through the XdndSelection and waits for the target to say it has
// finished. xdotool moves the pointer but cannot carry a file.
// Usage: xdnd_drop WINDOW_ID PATH
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Highest XDND version this tool speaks; the version sent is the lower of this and the target's.
constexpr long XDND_VERSION = 5;
constexpr int WAIT_SECONDS = 20;

// Set once in main and then read by atom and send_to_target.
Display* display;
Window source;
Window target;

Atom atom(const char* name) { return XInternAtom(display, name, False); }

// Sends a 32-bit XDND client message whose first long is always the source window, followed by the
// four given values. It is flushed at once because the loop below waits for the target's replies.
void send_to_target(const char* type, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = atom(type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)source;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

// file:// and the path with every byte but the unreserved ones and '/' escaped.
std::string file_uri(const char* path) {
    std::string uri = "file://";
    for (const unsigned char* p = (const unsigned char*)path; *p; ++p) {
        if (std::isalnum(*p) || std::strchr("/-._~", *p)) {
            uri += (char)*p;
        } else {
            char escaped[4];
            // %%%02X writes three characters plus the terminator, which fills the four-byte buffer
            // exactly.
            std::snprintf(escaped, sizeof escaped, "%%%02X", *p);
            uri += escaped;
        }
    }
    // CRLF ends each line of a text/uri-list.
    return uri + "\r\n";
}

int fail(const char* what) {
    std::fprintf(stderr, "xdnd_drop: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: xdnd_drop WINDOW_ID PATH\n");
        return 2;
    }
    display = XOpenDisplay(nullptr);
    if (!display) return fail("cannot open the display");
    // Base 0 takes the window id either in decimal or with a 0x prefix.
    target = (Window)std::strtoul(argv[1], nullptr, 0);
    const std::string uri = file_uri(argv[2]);

    // The target must say it takes drops.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, target, atom("XdndAware"), 0, 1, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) != Success ||
        count == 0)
        return fail("the window has no XdndAware property: it takes no drops");
    // The first item of XdndAware is the highest version the target supports.
    const long version = std::min<long>(XDND_VERSION, (long)*(Atom*)data);
    XFree(data);

    source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // Owning XdndSelection before the drag starts lets the target's SelectionRequest for the data
    // reach this process.
    XSetSelectionOwner(display, atom("XdndSelection"), source, CurrentTime);
    const Atom uri_list = atom("text/uri-list");

    // Over the middle of the target.
    XWindowAttributes attributes;
    XGetWindowAttributes(display, target, &attributes);
    int x = 0, y = 0;
    Window child;
    // XdndPosition carries root-window coordinates, so the middle of the target is translated to
    // the root.
    XTranslateCoordinates(display, target, DefaultRootWindow(display), attributes.width / 2,
                          attributes.height / 2, &x, &y, &child);

    // The version goes in the top byte of l[1]. Bit 0 left clear says the offered types are the
    // ones in l[2] to l[4], here text/uri-list only.
    send_to_target("XdndEnter", version << 24, (long)uri_list, None, None);
    // Root x goes in the high 16 bits and y in the low: x 320, y 240 gives 0x014000F0.
    send_to_target("XdndPosition", 0, (long)((x << 16) | (y & 0xFFFF)), CurrentTime,
                   (long)atom("XdndActionCopy"));

    bool accepted = false, dropped = false;
    const time_t deadline = std::time(nullptr) + WAIT_SECONDS;
    while (std::time(nullptr) < deadline) {
        // Polls with a 20 ms sleep so the deadline is checked even when no events arrive.
        if (!XPending(display)) {
            struct timespec pause = {0, 20 * 1000 * 1000};
            nanosleep(&pause, nullptr);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && event.xclient.message_type == atom("XdndStatus")) {
            // Bit 0 of l[1] in XdndStatus is the target's acceptance; a refusal ends the run.
            if (!(event.xclient.data.l[1] & 1)) return fail("the window refused the drop");
            // Only the first accepting status sends the drop; later status messages change
            // nothing.
            if (!accepted) {
                accepted = true;
                send_to_target("XdndDrop", 0, CurrentTime, 0, 0);
                dropped = true;
            }
        } else if (event.type == SelectionRequest) {
            // The target asks for the data: the URI list, into its property.
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            reply.xselection.property = None;
            // Any other requested type is answered with property None, which tells the requestor
            // the conversion failed.
            if (request.target == uri_list) {
                XChangeProperty(display, request.requestor, request.property, uri_list, 8,
                                PropModeReplace, (const unsigned char*)uri.data(), (int)uri.size());
                reply.xselection.property = request.property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
        } else if (event.type == ClientMessage &&
                   event.xclient.message_type == atom("XdndFinished")) {
            // XdndFinished ends the exchange, and exit status 0 means the target took the file.
            XCloseDisplay(display);
            return 0;
        }
    }
    // The message tells whether the time ran out before or after the drop was sent.
    return fail(dropped ? "the window never finished taking the drop"
                        : "the window never answered the drag");
}
