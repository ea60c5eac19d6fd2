#!/usr/bin/env python3
"""Runs the program's quit path on the heavier desktops and prints what it measured.

Each desktop runs in a session of its own: Xvfb, a session bus, the desktop's window manager,
panel and icon manager, a fresh home whose desktop holds the program's shortcut (a red picture,
so that it can be found on the screen). The program is started, the game is opened through the
launcher's "jumpto" command, the game page's balloon through "showTip", and the game window's
cross is clicked and the quit box confirmed. Measured: the tray icon (XEmbed window or
StatusNotifier item), the showing of the desktop, where the bubble stands against the icon on a
first run and after the icon was dragged, and the exit code.

Usage: scripts/desktop_matrix.py BUILD_DIR [DESKTOP...]   (run it inside scripts/private-network.sh)
Each session's X display is the first free one from KORVALIN_DISPLAY_BASE (200 unless set) on,
as scripts/xsession.sh takes them.
"""
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEMO_PORT = 18631
TIP_SIZE = (350, 133)
LAUNCHER_SIZE = (1280, 768)
DISPLAY_BASE = int(os.environ.get("KORVALIN_DISPLAY_BASE", "200"))
DISPLAYS = 100


def wait_for(condition, timeout=20.0, step=0.1):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(step)


def run(args, env, timeout=10):
    try:
        return subprocess.run(args, env=env, capture_output=True, text=True, timeout=timeout).stdout
    except (subprocess.TimeoutExpired, OSError):
        return ""


def red_png(path):
    import struct
    import zlib
    raw = b"".join(b"\x00" + b"\xff\x00\x00" * 48 for _ in range(48))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 48, 48, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class Session:
    """Xvfb, a session bus and the processes of one desktop, all ended with the session."""

    def __init__(self, name, screen="1920x1080", scale=1, lang=None, files=1):
        self.dir = tempfile.mkdtemp(prefix="korvalin-matrix-")
        self.name = name
        self.screen = screen
        # The program's QT_SCALE_FACTOR: its windows' sizes in the screen's pixels are its own
        # sizes times this.
        self.scale = scale
        self.procs = []
        home = os.path.join(self.dir, "home")
        runtime = os.path.join(self.dir, "runtime")
        os.makedirs(os.path.join(home, "Desktop"))
        os.makedirs(runtime, mode=0o700)
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("XDG_", "DBUS_", "WAYLAND", "DISPLAY", "KORVALIN"))}
        self.env.update(HOME=home, XDG_RUNTIME_DIR=runtime, QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu")
        # As root the program runs only with the engine's sandbox turned off, as Qt's switch says.
        if os.geteuid() == 0:
            self.env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        if scale != 1:
            self.env["QT_SCALE_FACTOR"] = str(scale)
        # The session's locale, for every category, where one is asked for.
        if lang:
            self.env = {k: v for k, v in self.env.items() if not k.startswith(("LC_", "LANG"))}
            self.env["LANG"] = lang
        # How many files the desktop holds, the program's shortcut among them.
        self.files = files
        self.home = home
        self.log = open(os.path.join(self.dir, "session.log"), "w")

    def size(self, size):
        """A size of the program's own in the screen's pixels."""
        return tuple(int(v * self.scale) for v in size)

    def start(self, args, env=None, **kwargs):
        p = subprocess.Popen(args, env=env or self.env, stdout=self.log, stderr=self.log,
                             start_new_session=True, **kwargs)
        self.procs.append(p)
        return p

    def start_x(self):
        self.env["DISPLAY"] = ":" + self.free_display()
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               env=self.env, stdout=subprocess.PIPE, stderr=self.log,
                               start_new_session=True, text=True)
        self.procs.append(bus)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()

    def free_display(self):
        """Xvfb on the first display from DISPLAY_BASE on that no other X server holds: one
        that another takes meanwhile, Xvfb refuses (its socket), and the next is tried. It does
        not reset when its last client leaves: a reset drops a connection still being set up,
        such as a window manager's that starts as a probe ends."""
        for number in range(DISPLAY_BASE, DISPLAY_BASE + DISPLAYS):
            if (os.path.exists(f"/tmp/.X{number}-lock")
                    or os.path.exists(f"/tmp/.X11-unix/X{number}")):
                continue
            r, w = os.pipe()
            p = subprocess.Popen(["Xvfb", f":{number}", "-displayfd", str(w), "-screen", "0",
                                  self.screen + "x24", "-nolisten", "tcp", "-noreset"],
                                 pass_fds=(w,),
                                 stderr=subprocess.DEVNULL, start_new_session=True)
            os.close(w)
            # The number once it listens; nothing, and the pipe closed, when it is taken.
            ready, _, _ = select.select([r], [], [], 20)
            display = os.read(r, 16).decode().strip() if ready else ""
            os.close(r)
            if display:
                self.procs.append(p)
                return display
            p.kill()
            p.wait()
        raise RuntimeError(f"no free X display from :{DISPLAY_BASE} to "
                           f":{DISPLAY_BASE + DISPLAYS - 1}")

    def wm_running(self):
        return "window id" in run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], self.env)

    def root_property(self, name):
        out = run(["xprop", "-root", name], self.env)
        return out.split("=", 1)[1].strip() if "=" in out else ""

    def close(self):
        for p in reversed(self.procs):
            try:
                os.killpg(p.pid, signal.SIGTERM)
            except (ProcessLookupError, PermissionError):
                pass
        for p in reversed(self.procs):
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(p.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                p.wait()
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def windows_of(session, pid):
    """The viewable windows of a process: (id, x, y, width, height, name)."""
    out = run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "."], session.env)
    result = []
    for wid in out.split():
        if run(["xdotool", "getwindowpid", wid], session.env).strip() != str(pid):
            continue
        info = run(["xwininfo", "-id", wid], session.env)
        m = {k: int(v) for k, v in re.findall(r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", info)}
        if "Map State: IsViewable" not in info or len(m) < 4:
            continue
        name = run(["xdotool", "getwindowname", wid], session.env).strip()
        result.append((int(wid), m["Absolute upper-left X"], m["Absolute upper-left Y"],
                       m["Width"], m["Height"], name))
    return result


def visible_windows(session):
    return run(["xdotool", "search", "--onlyvisible", "--class", "."], session.env).split()


def red_box(session):
    """The box around the screen's pure red pixels: (left, top, right, bottom), or None."""
    shot = os.path.join(session.dir, "shot.png")
    run(["import", "-window", "root", shot], session.env, timeout=20)
    out = run(["convert", shot, "-fill", "black", "+opaque", "#FF0000", "-trim", "info:-"], session.env)
    m = re.search(r" (\d+)x(\d+) \d+x\d+\+(\d+)\+(\d+)", out)
    if not m or int(m.group(1)) < 24 or int(m.group(2)) < 24:
        return None
    w, h, x, y = map(int, m.groups())
    return (x, y, x + w - 1, y + h - 1)


def settled_red_box(session, timeout=30):
    last = [None]

    def settled():
        box = red_box(session)
        same = box is not None and box == last[0]
        last[0] = box
        return same
    return last[0] if wait_for(settled, timeout, 0.5) else None


def keep(session, step):
    """A screenshot of the step, when MATRIX_SHOTS names a folder for them."""
    folder = os.environ.get("MATRIX_SHOTS")
    if folder:
        os.makedirs(folder, exist_ok=True)
        run(["import", "-window", "root", os.path.join(folder, "%s-%s.png" % (session.name, step))],
            session.env, timeout=20)


def listening_port(session, pid, first):
    out = run(["ss", "-ltnpH"], session.env)
    ports = [int(m.group(1)) for m in re.finditer(r"127\.0\.0\.1:(\d+)\s.*pid=%d," % pid, out)]
    ports = [p for p in ports if p >= first]
    return min(ports) if ports else None


def send(port, text):
    with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
        s.sendall(text.encode("utf-16-le"))
        time.sleep(0.3)


def tray_kind(session, pid):
    items = run(["gdbus", "call", "--session", "-d", "org.kde.StatusNotifierWatcher", "-o",
                 "/StatusNotifierWatcher", "-m", "org.freedesktop.DBus.Properties.Get",
                 "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems"], session.env)
    if "StatusNotifierItem" in items or re.search(r":1\.\d+", items):
        return "StatusNotifier item"
    # An X tray under load embeds the icon some seconds after the program shows it.
    if wait_for(lambda: tray_icons(session, pid), 10, 0.5):
        return "XEmbed icon"
    return "no icon"


def tray_icons(session, pid):
    return [w for w in windows_of(session, pid)
            if w[3] <= 48 * session.scale and w[4] <= 48 * session.scale]


def program_items(session, pid):
    """The StatusNotifier items of the process: (service, path) each."""
    out = run(["gdbus", "call", "--session", "-d", "org.kde.StatusNotifierWatcher", "-o",
               "/StatusNotifierWatcher", "-m", "org.freedesktop.DBus.Properties.Get",
               "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems"], session.env)
    items = []
    # "SERVICE", "SERVICE/PATH", or as GNOME Shell's AppIndicator extension lists them,
    # "SERVICE@/PATH".
    for entry in re.findall(r"'([^']+)'", out):
        service, path = re.match(r"([^/@]*)@?(/.*)?$", entry).groups()
        path = path or "/StatusNotifierItem"
        owner = run(["gdbus", "call", "--session", "-d", "org.freedesktop.DBus", "-o",
                     "/org/freedesktop/DBus", "-m",
                     "org.freedesktop.DBus.GetConnectionUnixProcessID", service], session.env)
        if re.search(r"uint32 %d\b" % pid, owner):
            items.append((service, path))
    return items


def game_windows(session, pid):
    """The game's window where it is on the screen: a compositing window manager (mutter) keeps
    a minimised window mapped, marked hidden."""
    return [w for w in windows_of(session, pid)
            if w[5] == "Korvalin" and w[3] > session.size(LAUNCHER_SIZE)[0]
            and "_NET_WM_STATE_HIDDEN" not in run(["xprop", "-id", str(w[0]), "_NET_WM_STATE"],
                                                  session.env)]


def f9_and_back(session, pid, game):
    """F9 on the game, then back the way the player would come: from the task list where it
    was minimised, else by the icon (a StatusNotifier item asked to activate itself, as its host
    does on a click; an X tray icon clicked)."""
    wid = str(game[0])
    run(["xdotool", "windowactivate", "--sync", wid], session.env)
    # A click on the title bar's free part too: some window managers (budgie-wm) refuse an
    # activation that no input came with, and a key sent to a window without the focus is sent
    # as an event that the program does not take.
    k = session.scale
    run(["xdotool", "mousemove", str(game[1] + int(300 * k)), str(game[2] + int(12 * k)), "click", "1"],
        session.env)
    # F9 pressed and released as a keyboard does, into the window that has the focus (given to
    # it where the click did not: i3 with PCManFM's desktop). xdotool's "key --window" presses
    # through the X server's test extension while the window has the focus and sends the
    # release as an event to the window once it has lost it (hidden at the press): the server
    # then holds F9 down, and its key repeat hides the game again as soon as it comes back with
    # the focus (seen on i3).
    if not wait_for(lambda: run(["xdotool", "getactivewindow"], session.env).strip() == wid, 3):
        run(["xdotool", "windowfocus", "--sync", wid], session.env)
    run(["xdotool", "key", "F9"], session.env)
    if not wait_for(lambda: not game_windows(session, pid), 5):
        return "F9 did not hide the game"
    time.sleep(1)
    if "_NET_WM_STATE_HIDDEN" in run(["xprop", "-id", wid, "_NET_WM_STATE"], session.env):
        way = "minimised"
        run(["xdotool", "windowactivate", wid], session.env)
    else:
        way = "hidden to the tray"
        items = program_items(session, pid)
        icons = [] if items else wait_for(lambda: tray_icons(session, pid), 10, 0.5)
        if items:
            service, path = items[0]
            run(["gdbus", "call", "--session", "-d", service, "-o", path, "-m",
                 "org.kde.StatusNotifierItem.Activate", "0", "0"], session.env)
        elif icons:
            i = icons[0]
            run(["xdotool", "mousemove", str(i[1] + i[3] // 2), str(i[2] + i[4] // 2), "click", "1"],
                session.env)
    back = wait_for(lambda: game_windows(session, pid), 10, 0.5)
    if not back:
        return way + ", not back"
    # Where it settles: some window managers maximise a window they map again, and the program
    # takes that back a moment later (GNOME Shell's mutter).
    last = [back[0][1:5]]

    def settled():
        now = (game_windows(session, pid) or [(None,) * 5])[0][1:5]
        same = now == last[0]
        last[0] = now
        return same
    wait_for(settled, 5, 0.5)
    b = last[0]
    if b[0] is None:
        return way + ", back and gone again"
    return way + (", back as it was" if b == game[1:5] else
                  ", back at %d,%d %dx%d (was %d,%d %dx%d)" % (b + game[1:5]))


def drag(session, box):
    frm = ((box[0] + box[2]) // 2, (box[1] + box[3]) // 2)
    to = (700, 500)
    run(["xdotool", "mousemove", str(frm[0]), str(frm[1])], session.env)
    time.sleep(0.3)
    run(["xdotool", "mousedown", "1"], session.env)
    time.sleep(0.3)
    for step in range(1, 11):
        run(["xdotool", "mousemove", str(frm[0] + (to[0] - frm[0]) * step // 10),
             str(frm[1] + (to[1] - frm[1]) * step // 10)], session.env)
        time.sleep(0.05)
    run(["xdotool", "mouseup", "1"], session.env)

    def moved():
        run(["xdotool", "mousemove", "1500", "950", "click", "1"], session.env)
        box2 = red_box(session)
        return box2 if box2 and box2[1] > frm[1] + 100 else None
    return wait_for(moved, 15, 0.5) and settled_red_box(session, 15)


def quit_path(session, build, box):
    """Starts the program, opens the game, quits; the cells measured."""
    cells = {}
    demo = session.start([sys.executable, os.path.join(SOURCE, "demo", "serve.py"), "--port",
                          str(DEMO_PORT), "--log", os.path.join(session.dir, "demo.log")])
    wait_for(lambda: listening_port(session, demo.pid, DEMO_PORT), 20)
    program = session.start([os.path.join(build, "bin", "korvalin")])
    launcher = wait_for(lambda: [w for w in windows_of(session, program.pid)
                                 if (w[3], w[4]) == session.size(LAUNCHER_SIZE)], 60, 0.5)
    port = wait_for(lambda: listening_port(session, program.pid, 3581), 30)
    if not launcher or not port:
        return {"tray": "program did not start", "exit": "-"}
    send(port, "jumpto#" + "x" * 18 + "client://loadgame|http://127.0.0.1:%d/game/index.html?server=1" % DEMO_PORT)
    game = wait_for(lambda: game_windows(session, program.pid), 60, 0.5)
    if not game:
        print(windows_of(session, program.pid), file=sys.stderr)
        return {"tray": "the game did not open", "exit": "-"}
    g = game[0]
    time.sleep(3)
    cells["tray"] = tray_kind(session, program.pid)
    cells["f9"] = f9_and_back(session, program.pid, g)
    g = (game_windows(session, program.pid) or [g])[0]
    game_port = wait_for(lambda: listening_port(session, program.pid, 10803), 10)
    # The balloon is the program's own window on an XEmbed tray, and a notification server's on
    # a StatusNotifier one: any new window counts.
    before = set(visible_windows(session))
    if game_port:
        send(game_port, "showTip#星辰试炼#欢迎来到一区#1")
        balloon = wait_for(lambda: set(visible_windows(session)) - before, 5)
        cells["tray"] += "; balloon shown" if balloon else "; no balloon seen"
    # The cross, GraphicButton1 at (380, 2) on Panel3, 422 wide at the right of the title bar.
    k = session.scale
    cross = (g[1] + g[3] - int((2 + 422 - 380 - 16) * k), g[2] + int((2 + 2 + 13) * k))
    run(["xdotool", "mousemove", str(cross[0]), str(cross[1])], session.env)
    time.sleep(0.5)
    run(["xdotool", "click", "1"], session.env)
    keep(session, "cross")
    box_window = wait_for(lambda: [w for w in windows_of(session, program.pid)
                                   if w[5].startswith("呜呜呜")], 10)
    if not box_window:
        cells["exit"] = "no quit box"
        return cells
    wid = str(box_window[0][0])
    run(["xdotool", "windowactivate", "--sync", wid], session.env)
    # Yes by its mnemonic: Return answers No on some of these desktops (the button order of the
    # platform theme), which the matrix does not measure here.
    run(["xdotool", "key", "--window", wid, "alt+y"], session.env)
    cells["show"] = "yes" if wait_for(lambda: session.root_property("_NET_SHOWING_DESKTOP") == "1", 5) else "no"
    tip_size = session.size(TIP_SIZE)
    tip = wait_for(lambda: [w for w in windows_of(session, program.pid) if (w[3], w[4]) == tip_size], 6)
    if not tip:
        cells["bubble"] = "not shown"
    else:
        t = tip[0]
        corners = [(t[1], t[2]), (t[1] + tip_size[0], t[2]), (t[1], t[2] + tip_size[1]),
                   (t[1] + tip_size[0], t[2] + tip_size[1])]
        at_icon = box and any(box[0] <= x <= box[2] and box[1] <= y <= box[3] + 24 for x, y in corners)
        if at_icon:
            cells["bubble"] = "yes"
        elif box:
            cells["bubble"] = "no: at %d,%d, icon at %d,%d" % (t[1], t[2], box[0], box[1])
        else:
            cells["bubble"] = "at %d,%d (no icon drawn)" % (t[1], t[2])
    try:
        code = program.wait(20)
        cells["exit"] = "yes" if code == 0 else "no (%d)" % code
    except subprocess.TimeoutExpired:
        cells["exit"] = "no (still running)"
    return cells


# The other files of a desktop that holds more than the shortcut, the first ones first: names
# whose order differs between code points, a Latin collation and a Chinese one.
OTHER_FILES = ["Zeta.txt", "alpha.txt", "10.txt", "游戏.txt", "2.txt", "Émile.txt", "beta.txt",
               "中文.txt", "Korvalin notes.txt", "kappa.txt", "_under.txt", "Apple.txt",
               "apple2.txt", "émigré.txt", "Lima.txt", "mike.txt", "0zero.txt", "Zulu.txt",
               "knife.txt"]


def shortcut(session, build):
    for name in OTHER_FILES[:session.files - 1]:
        with open(os.path.join(session.home, "Desktop", name), "w") as f:
            f.write("a file beside the shortcut\n")
    path = os.path.join(session.home, "Desktop", "korvalin.desktop")
    icon = os.path.join(session.dir, "red.png")
    red_png(icon)
    program = os.path.realpath(os.path.join(build, "bin", "korvalin"))
    with open(path, "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=korvalin\nExec=\"%s\"\nIcon=%s\n" % (program, icon))
    os.chmod(path, 0o755)
    run(["gio", "set", path, "metadata::trusted", "true"], session.env)


def bus_name_owned(session, name):
    return "true" in run(["gdbus", "call", "--session", "-d", "org.freedesktop.DBus", "-o",
                          "/org/freedesktop/DBus", "-m", "org.freedesktop.DBus.NameHasOwner", name],
                         session.env)


def kde(s, accessible=False):
    s.env.update(XDG_CURRENT_DESKTOP="KDE", KDE_FULL_SESSION="true", KDE_SESSION_VERSION="5")
    s.start(["kwin_x11"])
    wait_for(s.wm_running, 40)
    if accessible:
        # As with a screen reader: the accessibility bus runs, is named on the root window (set
        # once the window manager is up) and the screen reader is on, all before plasmashell
        # starts. Without the root window's name,
        # plasmashell's Qt 5 asks for the bus's address too late and never registers.
        address = re.search(r"'([^']+)'", run(["gdbus", "call", "--session", "-d", "org.a11y.Bus",
                                               "-o", "/org/a11y/bus", "-m",
                                               "org.a11y.Bus.GetAddress"], s.env))
        if address:
            run(["xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS",
                 address.group(1)], s.env)
        run(["gdbus", "call", "--session", "-d", "org.a11y.Bus", "-o", "/org/a11y/bus", "-m",
             "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "ScreenReaderEnabled",
             "<true>"], s.env)
    # As Plasma's session does: kded5 hosts the StatusNotifier watcher, and plasmashell's tray
    # and notifications applets register with it.
    s.start(["kded5"])
    wait_for(lambda: bus_name_owned(s, "org.kde.StatusNotifierWatcher"), 20)
    s.start(["plasmashell"])


def xfce(s):
    s.env.update(XDG_CURRENT_DESKTOP="XFCE")
    s.start(["xfconfd"]) if shutil.which("xfconfd") else None
    s.start(["xfwm4"])
    wait_for(s.wm_running)
    s.start(["xfce4-panel"])
    s.start(["xfdesktop"])


def mate(s):
    s.env.update(XDG_CURRENT_DESKTOP="MATE")
    s.start(["marco", "--no-composite"])
    wait_for(s.wm_running)
    s.start(["mate-panel"])
    s.start(["caja", "-n", "--force-desktop"])


def system_bus(s):
    """A system bus of the session's own: GNOME Shell and Cinnamon stop at start without one."""
    path = os.path.join(s.dir, "system_bus_socket")
    s.start(["dbus-daemon", "--config-file=/usr/share/dbus-1/session.conf", "--nofork",
             "--address=unix:path=" + path])
    wait_for(lambda: os.path.exists(path), 10)
    s.env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + path


def without_logind(args):
    """The command in a mount namespace of its own with /run/systemd hidden: where the machine
    has /run/systemd/seats, GNOME Shell and Cinnamon take logind, which the session's own system
    bus does not have, and stop at start."""
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
            'mount -t tmpfs none /run/systemd && exec "$@"', "sh"] + args


def gnome(s, tray=True):
    s.env.update(XDG_CURRENT_DESKTOP="GNOME", XDG_SESSION_DESKTOP="gnome", XDG_SESSION_TYPE="x11",
                 LIBGL_ALWAYS_SOFTWARE="1")
    system_bus(s)
    run(["gsettings", "set", "org.gnome.shell", "enabled-extensions",
         "['ding@rastersoft.com'%s]" % (", 'ubuntu-appindicators@ubuntu.com'" if tray else "")],
        s.env)
    s.start(without_logind(["gnome-shell", "--x11", "--replace"]))
    wait_for(s.wm_running, 40)
    # The shell starts in the overview, over the desktop and its icons.
    wait_for(lambda: "true" in run(["gdbus", "call", "--session", "-d", "org.gnome.Shell", "-o",
                                    "/org/gnome/Shell", "-m", "org.freedesktop.DBus.Properties.Get",
                                    "org.gnome.Shell", "OverviewActive"], s.env), 20)
    run(["gdbus", "call", "--session", "-d", "org.gnome.Shell", "-o", "/org/gnome/Shell", "-m",
         "org.freedesktop.DBus.Properties.Set", "org.gnome.Shell", "OverviewActive", "<false>"], s.env)


def cinnamon(s):
    s.env.update(XDG_CURRENT_DESKTOP="X-Cinnamon", XDG_SESSION_DESKTOP="cinnamon",
                 XDG_SESSION_TYPE="x11", LIBGL_ALWAYS_SOFTWARE="1")
    system_bus(s)
    s.start(without_logind(["cinnamon", "--replace"]))
    wait_for(s.wm_running, 40)
    nemo_desktop(s)


def nemo_desktop(s):
    # nemo-desktop refuses to run as root unless told otherwise.
    if os.geteuid() == 0:
        run(["gsettings", "set", "org.nemo.preferences", "treat-root-as-normal", "true"], s.env)
    s.start(["nemo-desktop"])


def enlightenment(s):
    """Enlightenment with its standard profile, given in the fresh home: without one, it starts
    in its first-run wizard."""
    s.env.update(XDG_CURRENT_DESKTOP="Enlightenment", E_CONF_PROFILE="standard")
    config = os.path.join(s.home, ".e", "e", "config")
    os.makedirs(config)
    shutil.copytree("/usr/share/enlightenment/data/config/standard", os.path.join(config, "standard"))
    s.start(["enlightenment_start"])


def lxde(s):
    s.env.update(XDG_CURRENT_DESKTOP="LXDE")
    s.start(["openbox"])
    wait_for(s.wm_running)
    s.start(["lxpanel"])
    s.start(["pcmanfm", "--desktop"])


def budgie(s):
    s.env.update(XDG_CURRENT_DESKTOP="Budgie:GNOME", XDG_SESSION_DESKTOP="budgie-desktop",
                 LIBGL_ALWAYS_SOFTWARE="1")
    # budgie-panel's power applet ends the panel (SIGSEGV) where it finds no system bus.
    system_bus(s)
    s.start(["budgie-wm", "--x11", "--replace"])
    wait_for(s.wm_running, 40)
    s.start(["budgie-daemon"])
    s.start(["budgie-panel", "--replace"])
    if shutil.which("nemo-desktop"):
        nemo_desktop(s)
    else:
        s.start(["pcmanfm", "--desktop"])


def ukui(s):
    s.env.update(XDG_CURRENT_DESKTOP="UKUI", XDG_SESSION_TYPE="x11", LIBGL_ALWAYS_SOFTWARE="1")
    s.start(["ukwm", "--replace"])
    wait_for(s.wm_running)
    s.start(["ukui-panel"])
    s.start(["peony-qt-desktop"])


def i3(s):
    """i3 with its bar and the bar's tray (an X tray), and PCManFM for the desktop's icons. i3
    reads a configuration without its version line as an old one and shows only an error bar;
    "tray_output primary" would show no tray, as Xvfb names no screen primary. i3 floats
    PCManFM's desktop window over everything, the bar and the game's tile too; tiled, in a
    tabbed workspace, the desktop is a tab behind the game's."""
    config = os.path.join(s.dir, "i3.config")
    with open(config, "w") as f:
        f.write("# i3 config file (v4)\nfont pango:monospace 8\nworkspace_layout tabbed\n"
                "for_window [class=\"Pcmanfm\"] floating disable, border none\n"
                "bar {\n}\n")
    s.start(["i3", "-c", config])
    wait_for(s.wm_running)
    s.start(["pcmanfm", "--desktop"])


DESKTOPS = {"gnome": ("GNOME Shell 43 on X11 (desktop-icons-ng, AppIndicator)", gnome),
            "gnome-no-tray": ("GNOME Shell 43 on X11 (desktop-icons-ng, no tray)",
                              lambda s: gnome(s, False)),
            "cinnamon": ("Cinnamon 5.6", cinnamon),
            "kde": ("KDE Plasma 5.27", kde),
            "kde-accessible": ("KDE Plasma 5.27, screen reader on", lambda s: kde(s, True)),
            "xfce": ("Xfce 4.18", xfce), "mate": ("MATE 1.26", mate),
            "enlightenment": ("Enlightenment 0.25", enlightenment),
            "lxde": ("LXDE (openbox, lxpanel, PCManFM)", lxde),
            "budgie": ("Budgie 10.7 (budgie-wm, budgie-panel)", budgie),
            "ukui": ("UKUI 3.0 (ukwm, ukui-panel, peony)", ukui),
            "i3": ("i3 4.22 with i3bar", i3),
            "lxde-scaled": ("LXDE at 3840 x 2160, the program at QT_SCALE_FACTOR=2", lxde,
                            {"screen": "3840x2160", "scale": 2})}
# Plasma's first run with 1, 5 and 20 files on the desktop under three locales: where the bubble
# stands when Plasma has stored nothing and no screen reader runs.
for _files in (1, 5, 20):
    for _lang in ("C", "en_US.UTF-8", "zh_CN.UTF-8"):
        DESKTOPS["kde-first-%d-%s" % (_files, _lang.split(".")[0])] = (
            "KDE Plasma 5.27, first run, %d file%s, LANG=%s" % (_files, "s" if _files > 1 else "",
                                                                _lang),
            kde, {"lang": _lang, "files": _files, "first_only": True})


def measure(build, key):
    title, start, *options = DESKTOPS[key]
    row = {"desktop": title}
    session_options = dict(options[0]) if options else {}
    rounds = (False,) if session_options.pop("first_only", False) else (False, True)
    for drag_first in rounds:
        s = Session(key, **session_options)
        try:
            s.start_x()
            shortcut(s, build)
            start(s)
            if not wait_for(s.wm_running, 40):
                row["drag" if drag_first else "tray"] = "no window manager"
                break
            box = settled_red_box(s, 40)
            if drag_first:
                box = drag(s, box) if box else None
                cells = quit_path(s, build, box)
                row["drag"] = cells.get("bubble", "-") if box else "icon not dragged"
            else:
                cells = quit_path(s, build, box)
                row.update(tray=cells.get("tray", "-"), f9=cells.get("f9", "-"),
                           show=cells.get("show", "-"),
                           first=cells.get("bubble", "-"), exit=cells.get("exit", "-"))
        finally:
            s.close()
    return row


def main():
    build = os.path.abspath(sys.argv[1])
    keys = sys.argv[2:] or list(DESKTOPS)
    print("| desktop | tray and balloon | F9 | show desktop | bubble at the icon on a first run | after a drag | exit 0 |")
    print("|---|---|---|---|---|---|---|")
    for key in keys:
        r = measure(build, key)
        print("| %s | %s | %s | %s | %s | %s | %s |" % (r["desktop"], r.get("tray", "-"), r.get("f9", "-"),
                                                   r.get("show", "-"),
                                                   r.get("first", "-"), r.get("drag", "-"), r.get("exit", "-")),
              flush=True)


if __name__ == "__main__":
    main()
