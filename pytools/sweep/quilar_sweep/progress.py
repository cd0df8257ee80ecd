"""A progress bar on the terminal: one line, redrawn as runs finish. Nothing at
all when the stream is not a terminal, so that logs stay free of it."""

import time

BAR_WIDTH = 30


class Progress:
    def __init__(self, stream, total, finished=0, failed=0):
        self.stream = stream
        self.shown = stream.isatty()
        self.total = total
        self.finished = finished
        self.failed = failed
        self.started = time.monotonic()
        self._draw()

    def run_ended(self, status):
        self.finished += 1
        if status != 0:
            self.failed += 1
        self._draw()

    def close(self):
        if self.shown:
            self.stream.write("\n")
            self.stream.flush()

    def _draw(self):
        if not self.shown:
            return
        filled = BAR_WIDTH * self.finished // self.total if self.total else BAR_WIDTH
        elapsed = int(time.monotonic() - self.started)
        self.stream.write("\r[%s%s] %d/%d runs, %d failed, %d:%02d " % (
            "#" * filled, "." * (BAR_WIDTH - filled), self.finished, self.total,
            self.failed, elapsed // 60, elapsed % 60))
        self.stream.flush()
