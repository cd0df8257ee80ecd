"""quilar-sweep in a hostile folder and on a full disk: a symbolic link
planted where the sweep writes (a run folder, the lock, the summary's or the
store's names, a temporary name) is refused with a message naming it, and
nothing is written through it; a store or summary that cannot be written
(a file size limit, a full file system) is told in one line with its own
exit status, leaving nothing behind and the files of an earlier sweep as
they were; every --jobs the sweep takes runs, and one it cannot start is
told.
"""

import os
import resource
import subprocess

from sweep_testing import EXAMPLE, SWEEP, SweepTestCase, read_bytes, sweep, write

ROWS = "KM\n" + "".join("%.5f\n" % (0.0001 + 1e-5 * i) for i in range(1100))


class PlantedLinks(SweepTestCase):
    def setUp(self):
        super().setUp()
        self.table("KM,INC\n0.01,10\n0.02,5\n")
        self.victim = write(self.path("victim.txt"), "someone else's file\n")
        os.mkdir(self.path("elsewhere"))
        write(self.path("elsewhere", "precious.dat"), "keep me\n")

    def test_a_link_where_the_sweep_writes_is_refused_and_nothing_goes_through_it(self):
        cases = [
            ("run-0001", "elsewhere"),
            (".quilar-sweep.lock", "victim.txt"),
            ("summary.csv", "victim.txt"),
            ("summary.csv.tmp", "victim.txt"),
            ("sweep.nc", "victim.txt"),
            ("parts", "elsewhere"),
            (".sweep.nc.tmp-abcd1234", "victim.txt"),
            (os.path.join("parts", ".store.nc.tmp-abcd1234"), "victim.txt"),
            (os.path.join("parts", "part-000001-000002.nc"), "victim.txt"),
        ]
        for name, target in cases:
            with self.subTest(link=name):
                outdir = self.path("out-" + name.replace(os.sep, "-"))
                os.makedirs(os.path.dirname(os.path.join(outdir, name)), exist_ok=True)
                os.symlink(self.path(target), os.path.join(outdir, name))
                done = sweep(EXAMPLE, self.path("sweep.csv"), outdir, "--result-files")
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stderr, "quilar-sweep: %s is a symbolic link; quilar-sweep "
                                 "writes only files of its own in its folder and follows no link "
                                 "there: remove the link (or choose another output folder)\n"
                                 % os.path.join(outdir, name))
                self.assertEqual(read_bytes(self.victim), b"someone else's file\n")
                self.assertEqual(os.listdir(self.path("elsewhere")), ["precious.dat"])
                self.assertEqual(read_bytes(self.path("elsewhere", "precious.dat")), b"keep me\n")
                self.assertTrue(os.path.islink(os.path.join(outdir, name)))

    def test_a_link_among_a_run_folders_files_is_refused(self):
        self.assertEqual(sweep(EXAMPLE, "sweep.csv", "out", "--result-files", "--jobs", "1",
                               cwd=self.work).returncode, 0)
        # The next sweep (another table) writes the folders anew.
        os.remove(self.path("out", "sweep.nc"))
        os.remove(self.path("out", "run-0002", "stdout.txt"))
        os.symlink(self.victim, self.path("out", "run-0002", "stdout.txt"))
        done = sweep(EXAMPLE, "sweep.csv", "out", "--result-files", "--jobs", "1", cwd=self.work)
        self.assertEqual(done.returncode, 3, done.stderr)
        self.assertEqual(done.stderr, "quilar-sweep: out/run-0002/stdout.txt is a symbolic link; "
                         "quilar-sweep writes only files of its own in its folder and follows no "
                         "link there: remove the link (or choose another output folder)\n")
        self.assertEqual(read_bytes(self.victim), b"someone else's file\n")


class FullDisk(SweepTestCase):
    def entries(self, outdir):
        found = []
        for folder, _, files in os.walk(outdir):
            found += [os.path.relpath(os.path.join(folder, f), outdir) for f in files]
        return sorted(found)

    def limited(self, limit, *arguments):
        def before():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        return sweep(*arguments, preexec_fn=before)

    def test_a_store_beyond_the_file_size_limit(self):
        table = self.table(ROWS)
        done = self.limited(64 * 1024, EXAMPLE, table, self.path("out"))
        self.assertEqual((done.returncode, done.stderr),
                         (3, "quilar-sweep: cannot write %s: File too large\n"
                          % self.path("out", "sweep.nc")))
        self.assertEqual(self.entries(self.path("out")), [".quilar-sweep.lock"])

    def test_a_summary_beyond_the_limit_leaves_the_earlier_one_whole(self):
        table = self.table(ROWS)
        first = sweep(EXAMPLE, table, self.path("out"), "--keep", "TOTRT", "--times", "1d")
        self.assertEqual(first.returncode, 0, first.stderr)
        summary = read_bytes(self.path("out", "summary.csv"))
        store = read_bytes(self.path("out", "sweep.nc"))
        self.assertGreater(len(summary), 20000)
        done = self.limited(20000, EXAMPLE, table, self.path("out"), "--keep", "TOTRT",
                            "--times", "1d")
        self.assertEqual((done.returncode, done.stderr),
                         (3, "quilar-sweep: cannot write %s: File too large\n"
                          % self.path("out", "summary.csv")))
        self.assertEqual(read_bytes(self.path("out", "summary.csv")), summary)
        self.assertEqual(read_bytes(self.path("out", "sweep.nc")), store)
        self.assertEqual(self.entries(self.path("out")),
                         [".quilar-sweep.lock", "summary.csv", "sweep.nc"])

    def test_a_full_file_system(self):
        """A small tmpfs in a mount namespace of its own (skipped where none can be made)."""
        for unshare in (["unshare", "--mount"], ["unshare", "--mount", "--map-root-user"]):
            try:
                if subprocess.run(unshare + ["true"], capture_output=True).returncode == 0:
                    break
            except FileNotFoundError:
                self.skipTest("no unshare")
        else:
            self.skipTest("no mount namespace")
        table = self.table(ROWS)
        disk = self.path("disk")
        os.mkdir(disk)
        script = ('mount -t tmpfs -o size=128k tmpfs "$1" || exit 77; "$2" "$3" "$4" "$1/out"; '
                  'echo "status $?"; find "$1/out" -type f | sort')
        done = subprocess.run(unshare + ["sh", "-c", script, "sh", disk, SWEEP, EXAMPLE, table],
                              capture_output=True, text=True, timeout=120)
        if done.returncode == 77:
            self.skipTest("tmpfs cannot be mounted here")
        self.assertEqual(done.stderr, "quilar-sweep: cannot write %s/out/sweep.nc: No space left "
                         "on device\n" % disk)
        self.assertEqual(done.stdout, "status 3\n%s/out/.quilar-sweep.lock\n" % disk)


class Jobs(SweepTestCase):
    def test_every_jobs_the_sweep_takes_runs_and_others_are_refused_at_once(self):
        table = self.table(ROWS)
        for jobs in ("0", "1025", "-3", "many"):
            with self.subTest(jobs=jobs):
                done = sweep(EXAMPLE, table, self.path("out"), "--jobs", jobs)
                self.assertEqual(done.returncode, 2)
                self.assertTrue(done.stderr.startswith(
                    'quilar-sweep: --jobs takes a whole number from 1 to 1024, not "%s"\n' % jobs),
                    done.stderr)
                self.assertFalse(os.path.exists(self.path("out")))
        done = sweep(EXAMPLE, table, self.path("out"), "--jobs", "1024", "--keep", "TOTRT")
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertEqual(read_bytes(self.path("out", "summary.csv")).count(b",0,"), 1100)

    def test_threads_that_cannot_be_started_are_told(self):
        def small():
            resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))
        if sweep("--version", preexec_fn=small).returncode != 0:
            self.skipTest("the program cannot start in so little memory (a sanitizer's build)")
        table = self.table(ROWS)
        done = sweep(EXAMPLE, table, self.path("out"), "--jobs", "1024", preexec_fn=small)
        self.assertEqual(done.returncode, 2)
        # Where the memory runs out first depends on the machine's cores: the
        # threads' stacks, or the buffers of the runs on their way.
        self.assertIn(done.stderr, ("quilar-sweep: cannot start the threads of the runs "
                                    "(Resource temporarily unavailable); give fewer --jobs\n",
                                    "quilar-sweep: out of memory\n"))
        # Told before anything was written, or at the start of the runs.
        if os.path.exists(self.path("out")):
            self.assertEqual(os.listdir(self.path("out")), [".quilar-sweep.lock"])

