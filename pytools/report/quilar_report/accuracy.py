"""The grid accuracy line of the page: quilar-accuracy's one-line verdict on the
run's parameter file (the estimated error of its grid and the tolerance)."""

import subprocess

# quilar-accuracy's exit statuses that carry the verdict: within the tolerance,
# and not within it.
_VERDICT = (0, 4)


def estimate_accuracy(quilar_accuracy, parameter_file):
    """The verdict, or a line that says why there is none."""
    try:
        done = subprocess.run([quilar_accuracy, parameter_file, "--summary"],
                              capture_output=True, text=True, errors="replace")
    except OSError as error:
        return "no estimate: %s cannot be run (%s)" % (quilar_accuracy, error.strerror)
    if done.returncode in _VERDICT and done.stdout.strip():
        return done.stdout.strip().splitlines()[-1]
    why = (done.stderr.strip().splitlines() or ["exit status %d" % done.returncode])[-1]
    return "no estimate for %s: %s" % (parameter_file, why)
