"""The module as Python users install it: pip installs ./python offline into a
fresh venv (numpy and pandas from the system's site), and a run from that venv,
outside the repository, gives the command-line program's result file byte for
byte.

    venv_install.py PYTHON SOURCE QUILAR
"""

import os
import shutil
import subprocess
import sys
import tempfile

PYTHON, SOURCE, QUILAR = sys.argv[1:4]

RUN = """
import os, sys
import quilar
p = quilar.example()
run = quilar.run(p)
run.write_result_file()
print(os.path.dirname(quilar.__file__))
print(run.outcome, run.result_name)
"""


def main():
    work = tempfile.mkdtemp(prefix="quilar-venv-")
    try:
        venv = os.path.join(work, "venv")
        subprocess.run([PYTHON, "-m", "venv", "--system-site-packages", venv], check=True)
        python = os.path.join(venv, "bin", "python")
        # No index, no configuration of the user's, no cache: what pip builds
        # comes from the repository and the system alone.
        env = dict(os.environ, PIP_CONFIG_FILE=os.devnull, PIP_NO_INPUT="1",
                   PIP_DISABLE_PIP_VERSION_CHECK="1")
        env.pop("PYTHONPATH", None)
        subprocess.run([python, "-m", "pip", "install", "--quiet", "--no-build-isolation",
                        "--no-index", "--no-cache-dir", os.path.join(SOURCE, "python")],
                       check=True, env=env, cwd=work)

        runs = os.path.join(work, "runs")
        os.makedirs(os.path.join(runs, "module"))
        os.makedirs(os.path.join(runs, "program"))
        done = subprocess.run([python, "-c", RUN], cwd=os.path.join(runs, "module"), env=env,
                              capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(f"the run from the venv failed:\n{done.stderr}")
        package, outcome = done.stdout.splitlines()
        site = subprocess.run(
            [python, "-c", "import sysconfig; print(sysconfig.get_path('platlib'))"],
            check=True, capture_output=True, text=True).stdout.strip()
        assert package == os.path.join(site, "quilar"), (package, site)
        assert outcome == "normal end potassium.r", outcome

        shutil.copyfile(os.path.join(package, "examples", "potassium", "Quifile.dat"),
                        os.path.join(runs, "program", "Quifile.dat"))
        subprocess.run([QUILAR], cwd=os.path.join(runs, "program"), check=True,
                       stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        with open(os.path.join(runs, "module", "potassium.r"), "rb") as f:
            module = f.read()
        with open(os.path.join(runs, "program", "potassium.r"), "rb") as f:
            program = f.read()
        assert module == program, "the venv's module wrote another result file than quilar"
        # Nothing was built into the repository.
        leftovers = [name for name in os.listdir(os.path.join(SOURCE, "python"))
                     if name == "build" or name.endswith(".egg-info")]
        assert not leftovers, leftovers
        print("pip installed quilar into a fresh venv offline; its run matches quilar's")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
