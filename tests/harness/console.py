"""What a run writes on its console and standard error, as the tests compare
it."""

DASHES = b"-" * 39
WARNING = b"quilar: warning: "


def mask_credits(stdout):
    """Standard output with the banner's nine credit lines, whose wording is
    free, replaced by "<credits>" (as the recorded runs keep them)."""
    lines = stdout.split(b"\n")
    if len(lines) > 21 and all(lines[i].rstrip(b"\r") == DASHES for i in (3, 10, 20)):
        for i in range(11, 20):
            lines[i] = b"<credits>\r"
    return b"\n".join(lines)


def warning_lines(stderr):
    """The lines of standard error that begin with "quilar: warning: "."""
    return [line for line in stderr.splitlines(keepends=True) if line.startswith(WARNING)]


def reported(stderr):
    """Standard error without its warning lines: what the program reports about
    how the run ended."""
    return b"".join(line for line in stderr.splitlines(keepends=True)
                    if not line.startswith(WARNING))


def first_difference(got, want, what):
    """The first line in which two outputs differ, as a test tells it."""
    got, want = got.split(b"\n"), want.split(b"\n")
    for i, (g, w) in enumerate(zip(got, want)):
        if g != w:
            return "%s line %d: %r, expected %r" % (what, i + 1, g[:200], w[:200])
    return "%s has %d lines, expected %d" % (what, len(got), len(want))
