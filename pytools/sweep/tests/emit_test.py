#!/usr/bin/python3
"""End to end: the files quilar-sweep writes for GNU parallel and SLURM run
exactly the sweep's runs, whatever the folder is called, and carry the sbatch
options they are given; a path or option that no such file can hold is
refused before anything is written.

sbatch is not at hand, so the SLURM script is read the way sbatch reads it
(its #SBATCH lines up to the first command) and its array tasks are run one
after the other, each in the folder and with the log file the script asks for.

Usage: emit_test.py QUILAR QUILAR_SWEEP QUILAR_FIELD EXAMPLE_QUIFILE
"""

import csv
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

QUILAR, SWEEP, FIELD, EXAMPLE = [os.path.abspath(p) for p in sys.argv[1:5]]
INJECTED = "INJECTED"


def write(path, text, mode=None):
    with open(path, "w", newline="") as f:
        f.write(text)
    if mode:
        os.chmod(path, mode)
    return path


def sbatch_words(line):
    """The words of an #SBATCH line as sbatch takes them apart: blanks split,
    quotes group, a backslash takes the next character as it is, and a #
    outside quotes begins a comment."""
    words, word, quote, escaped, started = [], "", None, False, False
    for c in line:
        if escaped:
            word, escaped, started = word + c, False, True
        elif c == "\\":
            escaped = True
        elif quote:
            if c == quote:
                quote = None
            else:
                word += c
        elif c in "'\"":
            quote, started = c, True
        elif c == "#":
            break
        elif c.isspace():
            if started:
                words.append(word)
            word, started = "", False
        else:
            word, started = word + c, True
    if quote:
        raise AssertionError("unmatched %s in %r" % (quote, line))
    if started:
        words.append(word)
    return words


def sbatch_options(script):
    """The options of the #SBATCH lines of a job script."""
    options = []
    with open(script) as f:
        lines = f.read().split("\n")
    for line in lines[1:]:
        if line.startswith("#SBATCH"):
            options += sbatch_words(line[len("#SBATCH"):])
        elif line.strip() and not line.startswith("#"):
            break
    return options


def fake_sbatch(script, cwd):
    """Runs every task of the job array the script describes, as SLURM would
    (job number 7); gives the options."""
    options = sbatch_options(script)
    named = dict(o[2:].split("=", 1) for o in options if o.startswith("--") and "=" in o)
    folder = os.path.join(cwd, named.get("chdir", cwd))
    tasks = [None]
    if "array" in named:
        first, last = named["array"].split("%")[0].split("-")
        tasks = range(int(first), int(last) + 1)
    for task in tasks:
        env = dict(os.environ, SLURM_ARRAY_JOB_ID="7")
        output = named.get("output", "slurm-%A_%a.out").replace("%A", "7")
        if task is not None:
            env["SLURM_ARRAY_TASK_ID"] = str(task)
            output = output.replace("%a", str(task))
        with open(os.path.join(folder, output), "w") as log:
            subprocess.run(["/bin/sh", script], cwd=folder, env=env, stdout=log, stderr=log)
    return options


def summary_statuses(outdir):
    with open(os.path.join(outdir, "summary.csv"), newline="") as f:
        return [row["exit_status"] for row in csv.DictReader(f)]


class EmitTestCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="quilar-emit-test-")
        self.work = os.path.realpath(self.folder.name)
        self.addCleanup(self.folder.cleanup)
        self.table = write(self.path("sweep.csv"), "KM\n0.01\n0.02\n")

    def path(self, *names):
        return os.path.join(self.work, *names)

    def sweep(self, *arguments):
        return subprocess.run([SWEEP] + list(arguments), capture_output=True, text=True,
                              cwd=self.work)

    def run_as_documented(self, mode, outdir):
        """What the README says to do with the emitted file, from the folder
        the user is in."""
        if mode == "parallel":
            with open(os.path.join(outdir, "parallel-commands.txt")) as f:
                subprocess.run(["parallel", "--will-cite", "--jobs", "2"], stdin=f,
                               cwd=self.work, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=120)
        else:
            fake_sbatch(os.path.join(outdir, "slurm-array.sh"), self.work)


class Paths(EmitTestCase):
    def test_a_folder_whose_name_holds_a_line_end_is_refused(self):
        for mode in ("parallel", "slurm"):
            outdir = self.path("nl-%s\ntouch %s\n" % (mode, INJECTED))
            done = self.sweep(EXAMPLE, self.table, outdir, "--quilar", QUILAR, "--emit", mode)
            if done.returncode == 0:
                self.run_as_documented(mode, outdir)
            self.assertFalse(os.path.exists(self.path(INJECTED)), "%s ran a command" % mode)
            self.assertEqual(done.returncode, 2, mode)
            self.assertIn("OUTDIR %r holds a control character ('\\n')" % outdir, done.stderr)
            self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
            self.assertFalse(os.path.exists(outdir))

    def test_a_quilar_whose_path_holds_a_line_end_is_refused(self):
        odd = self.path("bin\ntouch %s" % INJECTED)
        os.makedirs(odd)
        shutil.copy(QUILAR, os.path.join(odd, "quilar"))
        done = self.sweep(EXAMPLE, self.table, self.path("out"), "--quilar",
                          os.path.join(odd, "quilar"), "--emit", "slurm")
        self.assertEqual(done.returncode, 2)
        self.assertIn("holds a control character", done.stderr)
        self.assertFalse(os.path.exists(self.path("out")))

    def test_blanks_quotes_percent_and_hash_run_as_written(self):
        for mode in ("parallel", "slurm"):
            outdir = self.path("it's 100%% a #1 dir (%s)" % mode)
            done = self.sweep(EXAMPLE, self.table, outdir, "--quilar", QUILAR, "--emit", mode)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.run_as_documented(mode, outdir)
            collected = self.sweep(EXAMPLE, self.table, outdir, "--quilar", "/bin/false")
            self.assertEqual(collected.returncode, 0, collected.stderr)
            self.assertEqual(summary_statuses(outdir), ["0", "0"], mode)
        logs = sorted(os.listdir(self.path("it's 100% a #1 dir (slurm)", "slurm-logs")))
        self.assertEqual(logs, ["7_1.log", "7_2.log"])


class SlurmOptions(EmitTestCase):
    def test_go_into_the_sbatch_lines_as_given(self):
        done = self.sweep(EXAMPLE, self.table, self.path("out"), "--quilar", QUILAR, "--emit",
                          "slurm", "--slurm-option", "--time=01:00:00",
                          "--slurm-option=--mem=4G", "--slurm-option", "--comment=KM sweep #1",
                          "--slurm-option", "-pshort")
        self.assertEqual(done.returncode, 0, done.stderr)
        script = self.path("out", "slurm-array.sh")
        with open(script) as f:
            text = f.read()
        self.assertIn("#SBATCH --time=01:00:00\n#SBATCH --mem=4G\n"
                      "#SBATCH '--comment=KM sweep #1'\n#SBATCH -pshort\n", text)
        options = sbatch_options(script)
        self.assertEqual(options[-4:], ["--time=01:00:00", "--mem=4G", "--comment=KM sweep #1",
                                        "-pshort"])
        self.assertEqual(subprocess.run(["bash", "-n", script]).returncode, 0)

    def test_that_no_sbatch_line_can_hold_are_refused(self):
        rows = [
            ("--time=1\n#SBATCH --chdir=/", "holds a control character"),
            ("time=01:00:00", "give an option of sbatch, such as --time=01:00:00"),
            ("--time 01:00:00", "write the option and its value as one word with ="),
            ("--comment=a'b\"c", "both kinds of quotes"),
            ("--comment=a\\b", "a backslash"),
        ]
        for option, message in rows:
            done = self.sweep(EXAMPLE, self.table, self.path("out"), "--quilar", QUILAR,
                              "--emit", "slurm", "--slurm-option", option)
            self.assertEqual(done.returncode, 2, option)
            self.assertIn(message, done.stderr, option)
            self.assertFalse(os.path.exists(self.path("out")), option)
        odd = self.sweep(EXAMPLE, self.table, self.path("back\\slash"), "--quilar", QUILAR,
                         "--emit", "slurm")
        self.assertEqual(odd.returncode, 2)
        self.assertIn("holds a backslash or both kinds of quotes", odd.stderr)
        self.assertFalse(os.path.exists(self.path("back\\slash")))
        alone = self.sweep(EXAMPLE, self.table, self.path("out"), "--slurm-option", "--time=1")
        self.assertEqual(alone.returncode, 2)
        self.assertIn("--slurm-option goes with --emit slurm", alone.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
