"""A design's runs on a cluster: the rows of the design go to quilar-sweep as
its table (DIR/runs/design.csv), which --emit writes out for SLURM or GNU
parallel in chunks of rows; started again without --emit, the command has
quilar-sweep merge what the tasks wrote (and run what is missing, here), and
takes the values from its store (DIR/runs/sweep.nc)."""

import os
import subprocess

from quilar_analysis.command import EXIT_INPUT, CommandError

RUNS = "runs"
TABLE = "design.csv"


class Emitted(Exception):
    """The design is written out for a cluster: nothing to compute yet."""


def _table_text(rows):
    """The rows as quilar-sweep's table: each value by the shortest text that
    reads back as the double itself, so the sweep writes what was planned."""
    lines = [",".join(rows.columns)]
    lines += [",".join(repr(float(v)) for v in row) for row in rows.itertuples(index=False)]
    return "\n".join(lines) + "\n"


def _seconds(times):
    return ",".join(repr(float(t)) for t in times)


class StoredDesign:
    """Makes a design's runs through quilar-sweep in DIR/runs: `emit` (slurm or
    parallel, with its options) writes them out, else the runs there are
    merged, finished and read. `collect` is whether there is a design to
    collect (an earlier --emit)."""

    def __init__(self, program, command_path, base, out, emit=None, emit_options=(), jobs=None):
        self.program = program
        self.sweep = os.path.join(os.path.dirname(os.path.realpath(command_path)), "quilar-sweep")
        self.base = base
        self.folder = os.path.join(out, RUNS)
        self.emit = emit
        self.emit_options = list(emit_options)
        self.jobs = jobs

    def collect(self):
        return os.path.isfile(os.path.join(self.folder, TABLE))

    def _sweep(self, table, outputs, times, more):
        if not os.access(self.sweep, os.X_OK):
            raise CommandError("quilar-sweep is missing beside %s: it makes the runs of "
                               "--emit" % self.program, EXIT_INPUT)
        command = [self.sweep, self.base, table, self.folder, "--times", _seconds(times)]
        for output in outputs:
            command += ["--keep", output]
        if self.jobs:
            command += ["--jobs", str(self.jobs)]
        done = subprocess.run(command + more, capture_output=True, text=True)
        return done

    def __call__(self, rows, outputs, times):
        from quilar.design_runs import stored_runs

        os.makedirs(self.folder, exist_ok=True)
        table = os.path.join(self.folder, TABLE)
        text = _table_text(rows)
        if self.emit is None:
            with open(table, encoding="utf-8") as f:
                if f.read() != text:
                    raise CommandError("%s holds the runs of another design: give the same "
                                       "arguments as the --emit that made it, or another --out"
                                       % self.folder, EXIT_INPUT)
        else:
            with open(table + ".tmp", "w", encoding="utf-8") as f:
                f.write(text)
            os.replace(table + ".tmp", table)
        more = ["--emit", self.emit] + self.emit_options if self.emit else []
        done = self._sweep(table, outputs, times, more)
        if done.returncode not in (0, 1) or (self.emit and done.returncode != 0):
            raise CommandError("quilar-sweep of the design failed: %s"
                               % (done.stderr.strip() or "exit status %d" % done.returncode),
                               EXIT_INPUT)
        if self.emit:
            # quilar-sweep's last line sends the user back to itself; here the
            # same command without --emit does that.
            lines = [line for line in done.stdout.strip().splitlines()
                     if not line.startswith("then run this quilar-sweep again")]
            raise Emitted("\n".join(lines))
        return stored_runs(os.path.join(self.folder, "sweep.nc"), len(rows), outputs, times)
