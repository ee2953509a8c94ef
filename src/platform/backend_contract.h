// What a back end provides: the checklist for a port.
//
// The core (startup/, saver/, preview/, settings_dialog/, platform/) calls the
// operating system and the window system only through the Backend below and the
// services it hands out. A back end lives in src/backends/<name>/ (or, for a
// desktop, is a set of such folders), implements Backend, and in its program
// entry builds one and calls Run_Program (startup/program.h). The core then
// runs the instance test, reads the switch, builds the mode's form (Tolvi_A,
// Tolvi_P, the preview) over the window the back end opens for it, wires it
// and runs it. Nothing in the core includes a file from src/backends/.
//
// Event model, for every service: one thread. Handlers run from the back end's
// event loop; timers tick, input arrives and windows repaint only through that
// loop, so they run either from it or nested inside a yield or a present.
//
// Backend
//  - capabilities(): what of the optional part the back end offers. A mode it
//    does not offer ends at once with status 0, as an unknown switch does: the
//    preview (/p), the hosted show (a screen-saver host's window: X11's --root,
//    --window-id and XSCREENSAVER_WINDOW). Without the desktop snapshot the
//    saver window's capture_desktop() says false and the show starts from its
//    background; with several outputs the show is on the primary one and the
//    others show the background.
//  - reachable(): whether the window system can be reached at all; when not, the
//    back end has said why in one line on standard error and the program ends
//    with status 1.
//  - services(): the bundle below, one for the whole run.
//  - instance_running(caption): whether another instance shows a top-level
//    window with this caption (the saver's "Tolvi_AA", the dialog's "Tolviの設定")
//    or holds its claim; any process of the user, on the whole display.
//    claim_instance(caption): the saver and the dialog claim their caption as they
//    start; false when another process claimed it first (the mode then ends at
//    once with status 0). A claim lasts until the process ends.
//  - hide_cursor(): for the saver started by /s; the display counter (ShowCursor).
//  - saver_window(), dialog_window(), preview_host(), hosted_window(): the window
//    a mode runs in, opened for it, or none and the status to end with (the back
//    end said why). Each runs its loop until the process is to end.
//
// Window system
//  - SaverWindow (saver/saver_host.h): the saver window, a SaverHost with the
//    loop its events come from.
//     - screen size (the primary monitor's, or a host's window's, which may
//       change: the back end then calls Screen_Resized); the desktop snapshot,
//       taken before the window is shown;
//     - window background; where Display lies in the window;
//     - present: puts Display on the screen as one whole frame, never part of
//       one. Paced at most 60 frames a second (by the display's frame clock where
//       the back end follows one); it may block until the next frame is due, but
//       runs pending events (timer ticks, input, paints) while it waits, and
//       those may call present again;
//     - present_rows (optional): as present, told which rows changed since the
//       frame before; a back end that shows Display from its own pixels may send
//       only those (the X11 ones do), the others send the whole frame;
//     - yield: runs every pending event and returns at once; cheap enough to call
//       once per band of a frame (a few microseconds when nothing is pending);
//     - timers: Timer1 (1 ms) and Timer2 (1000 ms), ticking only through the loop;
//     - showing the window topmost (the core shows it before the first picture
//       loads, in the background colour, and after the desktop snapshot); the
//       cursor's display counter (ShowCursor);
//     - keys and buttons to KeyDown and MouseDown, closing to Unload;
//     - ending the process at once with status 0, no event running after it.
//    The hosted show is a SaverWindow too: no window, cursor or input of its own,
//    the host window's size as the screen's, ending silently with status 0 when
//    the host ends it.
//  - DialogWindow (settings_dialog/form_host.h): realises the dialog's form table
//    (settings_dialog/form_layout.h) with native controls and forwards their
//    events to Tolvi_P; picture boxes, captions, the sorted list, the scroll bar,
//    pointers, the colour chooser, the folder browser, the message box, opening a
//    link, the zooms, yield and ending the process; its modal display.
//  - PreviewHost (preview/preview_host.h): the host's pane by handle, its layout
//    units, decoding the sample, and a child window in the pane showing the
//    preview's picture until the pane goes.
//
// Services (platform/services.h, one bundle from Main to each mode)
//  - FileSystem (platform/file_system.h): listing a folder by wildcard pattern
//    (the Windows rules: "*.*" is everything, letters match without regard to
//    case, "*.jpg" takes ".jpeg"), a file's attribute word (the Windows bits; a
//    POSIX system forms them as its back end says), the text of the last failure,
//    and the path convention.
//  - PathConvention (platform/path_convention.h): the separator and whether ':'
//    ends a drive name; every path the core forms uses it.
//  - SettingsStorage (platform/settings_storage.h): reads the settings file whole;
//    replaces it whole so that no crash or kill leaves it half written or leaves a
//    temporary file behind, reporting the platform's error text when that fails. A
//    link is followed and its target replaced; a file the user may not write, or a
//    read-only one, is not replaced; where the folder refuses a new file the file is
//    rewritten in place.
//  - SettingsLocation (platform/settings_location.h): the settings file's path,
//    formed anew on each call (beside the program, else the user's settings folder).
//  - TextEncoding (platform/code_page.h): code page 932 <-> UTF-8.
//  - PictureLoader (platform/picture_loader.h): BMP, GIF, JPEG, WMF into a
//    surface at the picture's own size, or fitted into a box (the saver's size modes
//    0, 1, 3 and the thumbnail), pixel for pixel as fitting the whole picture; a
//    failure leaves the surface unchanged. No picture may take the program down: a
//    decoder's crash, hang, leak or noise, a special file (a FIFO, a device) or a file
//    over the size cap is a failed load, and a fitted load costs the caller only the
//    fitted pixels (the Linux back end decodes in a short-lived process with limits).
//    A part load (load_part) gives only the part of the picture, fitted or not, that
//    a screen can show (platform/picture_view.h): the saver keeps no more than that of
//    any picture, and a loader that decodes elsewhere should cut it there, so that no
//    more reaches the caller. While a load waits it calls the function given by
//    set_wait, so the saver and the dialog keep handling input, and gives the load up
//    (a failure) once the function given by set_give_up says so.
//  - Clock (platform/clock.h): seconds since local midnight, seeding the random
//    generator.
//
// Pixels
//  - Surface (platform/surface.h): 32-bit pixels 0x00RRGGBB in memory order B, G,
//    R, X, the layout of cairo's RGB24 and of a 32-bit DIB; a back end shows one
//    without converting it.
//  - PixelStorage (platform/pixel_storage.h): where surfaces keep their pixels. A
//    back end may set the process's default once at start-up, before any surface
//    is made, and may give one surface storage of its own (memory the display
//    server reads, a DIB section) with Surface::set_storage.
//
// For programs without a window of their own (developer tools, benchmarks), each
// back end also defines the two functions below; such programs link the build's
// `tolvi_backend` target and name no back end.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/picture_loader.h"
#include "platform/pixel_storage.h"
#include "platform/services.h"

namespace tolvi {

class SaverWindow;    // saver/saver_host.h
class DialogWindow;   // settings_dialog/form_host.h
class PreviewHost;    // preview/preview_host.h
struct HostedTarget;  // startup/hosted_call.h
struct Settings;      // startup/settings.h

// The optional part of the contract.
struct Capabilities {
  bool preview = false;           // /p: a child window in a host's pane
  bool hosted_show = false;       // the show in a screen-saver host's window
  bool desktop_snapshot = false;  // the screen as it was, for a folder without pictures
  bool several_outputs = false;   // the show on the primary output, background on the rest
};

// What a back end opened for a mode: the window, or none and the exit status
// the mode then ends with.
template <typename Window>
struct Opened {
  std::unique_ptr<Window> window;
  int end_status = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  virtual Capabilities capabilities() const = 0;
  virtual bool reachable() = 0;
  virtual const Services& services() = 0;

  // The single-instance test.
  virtual bool instance_running(std::string_view caption) = 0;
  virtual bool claim_instance(std::string_view caption) = 0;

  virtual int32_t hide_cursor() = 0;
  // The saver's window for these settings (its background colour, whether the
  // folder has pictures or the desktop is shown).
  virtual Opened<SaverWindow> saver_window(const Settings& settings, bool cursor_hidden) = 0;
  virtual Opened<DialogWindow> dialog_window() = 0;
  // Asked only of a back end whose capabilities offer them.
  virtual Opened<PreviewHost> preview_host();
  virtual Opened<SaverWindow> hosted_window(const HostedTarget& target);
};

// The back end's picture loader.
std::unique_ptr<PictureLoader> make_picture_loader();

// The pixel storage the back end makes its process's default.
PixelStorage& backend_pixel_storage();

}  // namespace tolvi
