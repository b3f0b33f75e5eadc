/* For the live tests: prints "grabbed=G cursor=C" for the X display in $DISPLAY, G 1 when some
 * client holds the pointer grab, C 1 when the cursor now shown has a visible pixel (XFixes). With
 * "window" as its argument it instead opens a plain window named "other window" and keeps it
 * until killed, to take the focus away from the game. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static int OtherWindow(Display* display) {
    const int screen = DefaultScreen(display);
    Window w = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 200, 150, 0,
                                   BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, w, "other window");
    XSelectInput(display, w, ExposureMask);
    XMapWindow(display, w);
    XFlush(display);
    for (;;) {
        XEvent e;
        XNextEvent(display, &e);
    }
    return 0;
}

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "pointer_state: cannot open the display\n");
        return 1;
    }
    if (argc > 1 && strcmp(argv[1], "window") == 0) return OtherWindow(display);
    int eventBase = 0, errorBase = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase)) {
        fprintf(stderr, "pointer_state: no XFixes\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const int status = XGrabPointer(display, root, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (status == GrabSuccess) XUngrabPointer(display, CurrentTime);
    int visible = 0;
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (image != NULL) {
        for (int i = 0; i < image->width * image->height; ++i)
            if ((image->pixels[i] >> 24) & 0xFF) visible = 1;
        XFree(image);
    }
    printf("grabbed=%d cursor=%d\n", status == AlreadyGrabbed ? 1 : 0, visible);
    XCloseDisplay(display);
    return 0;
}
