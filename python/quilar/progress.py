"""What a run sees of its caller while it goes on: a progress bar or a function
that follows it, and an event that cancels it.

The run calls its watch every 50 ms (from the run's own thread, with the
interpreter's lock held) with the passes so far, the simulated time TIME and the
final time FINSEC, both in seconds; a true answer stops the run.
"""

SECONDS_PER_DAY = 86400.0


class ProgressBar:
    """A tqdm bar of the simulated time in days, in a terminal or a notebook
    (tqdm.auto chooses)."""

    def __init__(self, label=None):
        self._label = label
        self._bar = None

    def __call__(self, passes, time, final_time):
        if self._bar is None:
            from tqdm.auto import tqdm

            self._bar = tqdm(total=final_time / SECONDS_PER_DAY, desc=self._label or "quilar",
                             unit="d", bar_format="{l_bar}{bar}| {n:.3g}/{total:.3g} days "
                             "[{elapsed}<{remaining}{postfix}]")
        self._bar.n = min(time, final_time) / SECONDS_PER_DAY
        self._bar.set_postfix_str(f"{passes} passes", refresh=False)
        self._bar.refresh()

    def close(self, finished):
        if self._bar is None:
            return
        if finished:
            self._bar.n = self._bar.total
            self._bar.refresh()
        self._bar.close()


class Watch:
    """The run's watch: follows it with `progress` (True for a progress bar, or a
    function of passes, time and final time) and stops it once `cancel` (a
    threading.Event) is set."""

    def __init__(self, progress=False, cancel=None, label=None):
        self._cancel = cancel
        self._bar = ProgressBar(label) if progress is True else None
        self._follow = self._bar or (progress if callable(progress) else None)

    def __call__(self, passes, time, final_time):
        if self._cancel is not None and self._cancel.is_set():
            return True
        if self._follow is not None:
            self._follow(passes, time, final_time)
        return False

    def close(self, finished):
        if self._bar is not None:
            self._bar.close(finished)
