// SPDX-License-Identifier: Apache-2.0
/*
 * A seat for weston's headless back end, driven through a FIFO, so that the
 * viewer's Wayland test can press keys and drag the mouse the way a user
 * does: the events go through the compositor's own input path (focus,
 * serials, the selection of the data device) like those of a real mouse and
 * keyboard. The headless back end has no seat of its own, and without one no
 * client can use the clipboard either.
 *
 * Loaded with: weston --backend=headless-backend.so --modules=/path/weston_input.so
 * with VELOMIRA_WESTON_INPUT naming a FIFO made beforehand. One command a line:
 *   move X Y        pointer to (X, Y) of the screen
 *   down / up       left button pressed / released
 *   key CODE...     keys pressed in order, then released in reverse order
 *                   (evdev key codes: "key 29 45" is Ctrl+X)
 *   state           logs the active window: window "TITLE" WIDTHxHEIGHT+X+Y
 * What a command did (or why it could not) goes to weston's log, each line
 * starting with "weston-input:".
 */
#include <errno.h>
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <libweston-desktop/libweston-desktop.h>
#include <libweston/libweston.h>
#include <wayland-server-core.h>

/* Exported by libweston 10 but declared only in its private back-end header. */
void weston_seat_init(struct weston_seat *seat, struct weston_compositor *ec, const char *seat_name);
int weston_seat_init_pointer(struct weston_seat *seat);
int weston_seat_init_keyboard(struct weston_seat *seat, struct xkb_keymap *keymap);
void weston_seat_release(struct weston_seat *seat);
void notify_motion_absolute(struct weston_seat *seat, const struct timespec *time, double x, double y);
void notify_button(struct weston_seat *seat, const struct timespec *time, int32_t button,
		   enum wl_pointer_button_state state);
void notify_pointer_frame(struct weston_seat *seat);
void notify_key(struct weston_seat *seat, const struct timespec *time, uint32_t key,
		enum wl_keyboard_key_state state, enum weston_key_state_update update_state);

struct input {
	struct weston_compositor *compositor;
	struct weston_seat seat;
	int fd;
	struct wl_event_source *source;
	struct wl_listener destroy;
	char line[512];
	size_t used;
};

/* The view of the window that has the keyboard focus, or NULL. */
static struct weston_view *
active_view(struct input *in)
{
	struct weston_keyboard *keyboard = weston_seat_get_keyboard(&in->seat);
	struct weston_view *view;

	if (!keyboard || !keyboard->focus)
		return NULL;
	wl_list_for_each(view, &keyboard->focus->views, surface_link)
		return view;
	return NULL;
}

static void
log_state(struct input *in)
{
	struct weston_view *view = active_view(in);
	struct weston_desktop_surface *desktop;
	const char *title = NULL;
	float x, y;

	if (!view) {
		weston_log("weston-input: no active window\n");
		return;
	}
	if (weston_surface_is_desktop_surface(view->surface)) {
		desktop = weston_surface_get_desktop_surface(view->surface);
		title = weston_desktop_surface_get_title(desktop);
	}
	weston_view_to_global_float(view, 0, 0, &x, &y);
	weston_log("weston-input: window \"%s\" %dx%d%+d%+d\n", title ? title : "", view->surface->width,
		   view->surface->height, (int)x, (int)y);
}

static void
run_command(struct input *in, char *command)
{
	struct timespec now;
	float x, y;
	char *word, *rest;
	int codes[8], n = 0, i;

	weston_compositor_get_time(&now);
	if (sscanf(command, "move %f %f", &x, &y) == 2) {
		notify_motion_absolute(&in->seat, &now, x, y);
		notify_pointer_frame(&in->seat);
	} else if (strcmp(command, "down") == 0 || strcmp(command, "up") == 0) {
		notify_button(&in->seat, &now, BTN_LEFT,
			      command[0] == 'd' ? WL_POINTER_BUTTON_STATE_PRESSED
						: WL_POINTER_BUTTON_STATE_RELEASED);
		notify_pointer_frame(&in->seat);
	} else if (strncmp(command, "key ", 4) == 0) {
		for (word = strtok_r(command + 4, " ", &rest); word && n < 8; word = strtok_r(NULL, " ", &rest))
			codes[n++] = atoi(word);
		for (i = 0; i < n; ++i)
			notify_key(&in->seat, &now, codes[i], WL_KEYBOARD_KEY_STATE_PRESSED, STATE_UPDATE_AUTOMATIC);
		for (i = n - 1; i >= 0; --i)
			notify_key(&in->seat, &now, codes[i], WL_KEYBOARD_KEY_STATE_RELEASED, STATE_UPDATE_AUTOMATIC);
	} else if (strcmp(command, "state") == 0) {
		log_state(in);
	} else if (command[0]) {
		weston_log("weston-input: unknown command \"%s\"\n", command);
	}
}

static int
on_readable(int fd, uint32_t mask __attribute__((unused)), void *data)
{
	struct input *in = data;
	ssize_t got;
	char *end;
	size_t length;

	got = read(fd, in->line + in->used, sizeof(in->line) - 1 - in->used);
	if (got <= 0)
		return 0;
	in->used += (size_t)got;
	while ((end = memchr(in->line, '\n', in->used))) {
		*end = '\0';
		run_command(in, in->line);
		length = (size_t)(end + 1 - in->line);
		memmove(in->line, end + 1, in->used - length);
		in->used -= length;
	}
	if (in->used == sizeof(in->line) - 1)
		in->used = 0; /* a line too long for any command */
	return 0;
}

static void
on_compositor_destroy(struct wl_listener *listener, void *data __attribute__((unused)))
{
	struct input *in = wl_container_of(listener, in, destroy);

	wl_list_remove(&in->destroy.link);
	wl_event_source_remove(in->source);
	close(in->fd);
	weston_seat_release(&in->seat);
	free(in);
}

WL_EXPORT int
wet_module_init(struct weston_compositor *compositor, int *argc __attribute__((unused)),
		char *argv[] __attribute__((unused)))
{
	const char *path = getenv("VELOMIRA_WESTON_INPUT");
	struct input *in;

	if (!path || !path[0]) {
		weston_log("weston-input: VELOMIRA_WESTON_INPUT names no FIFO\n");
		return -1;
	}
	in = calloc(1, sizeof(*in));
	if (!in)
		return -1;
	/* Opened for writing too, so that the FIFO never reads as closed between writers. */
	in->fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
	if (in->fd < 0) {
		weston_log("weston-input: %s: %s\n", path, strerror(errno));
		free(in);
		return -1;
	}
	in->compositor = compositor;
	weston_seat_init(&in->seat, compositor, "default");
	if (weston_seat_init_pointer(&in->seat) < 0 || weston_seat_init_keyboard(&in->seat, NULL) < 0) {
		weston_log("weston-input: the seat could not be made\n");
		weston_seat_release(&in->seat);
		close(in->fd);
		free(in);
		return -1;
	}
	in->source = wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display), in->fd,
					  WL_EVENT_READABLE, on_readable, in);
	in->destroy.notify = on_compositor_destroy;
	wl_signal_add(&compositor->destroy_signal, &in->destroy);
	weston_log("weston-input: reading commands from %s\n", path);
	return 0;
}
