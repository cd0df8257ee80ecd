"""A page's screenshot in a real headless browser (Debian's chromium, a fresh
profile, nothing that reaches the network), and where each colour shows on
it: what the tests of the tools' pages share."""

import os
import shutil
import subprocess

# Antialiased edges blend a line's colour with white; its core keeps the colour.
TOLERANCE = 10


def hex_rgb(color):
    return tuple(int(color[i:i + 2], 16) for i in (1, 3, 5))


def color_spans(image, colors):
    """For each colour: how many pixels have it, and the leftmost and rightmost
    column where one does."""
    wanted = [(color, hex_rgb(color)) for color in colors]
    spans = {color: [0, image.size[0], -1] for color in colors}
    width = image.size[0]
    white = (255, 255, 255)
    for position, pixel in enumerate(image.getdata()):
        if pixel == white:
            continue
        for color, rgb in wanted:
            if all(abs(pixel[i] - rgb[i]) <= TOLERANCE for i in range(3)):
                span = spans[color]
                x = position % width
                span[0] += 1
                span[1] = min(span[1], x)
                span[2] = max(span[2], x)
    return spans


def browser_flags(profile):
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--user-data-dir=" + profile]
    # The sandbox needs user namespaces that root in a container does not get;
    # anyone else keeps it.
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    return flags


def screenshot(page, png, home, window):
    """The page's screenshot at png, in a window of (width, height) pixels;
    home holds the browser's profile."""
    chromium = shutil.which("chromium")
    if chromium is None:
        raise RuntimeError("chromium is missing: scripts/setup.sh installs it")
    environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home, XDG_CACHE_HOME=home)
    command = [chromium] + browser_flags(os.path.join(home, "profile")) + [
        "--window-size=%d,%d" % window, "--screenshot=" + png, "file://" + page]
    subprocess.run(command, env=environment, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120, check=True)
