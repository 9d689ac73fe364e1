"""The configure finds an interpreter that imports numpy past one that does not (the first
python3 on the PATH may be such a one), says which it took, and with KVO2ASCII_PYTHON=ON stops
with a clear message when none imports numpy."""

import os
import re
import subprocess

from conftest import SOURCE_DIR

CMAKE = os.environ["KVO2ASCII_CMAKE"]


def configure(build, *options, path=None):
    environment = dict(os.environ, PATH=path or os.environ["PATH"])
    return subprocess.run([CMAKE, "-S", SOURCE_DIR, "-B", build, "-DKVO2ASCII_TESTS=OFF",
                           *options], capture_output=True, text=True, env=environment)


def no_numpy_interpreter(folder):
    """A python3 that, like a bare interpreter of its own, cannot import numpy."""
    folder.mkdir()
    interpreter = folder / "python3"
    interpreter.write_text("#!/bin/sh\necho 'ModuleNotFoundError: numpy' >&2\nexit 1\n")
    interpreter.chmod(0o755)
    return interpreter


def test_an_interpreter_without_numpy_first_on_the_path_is_passed_over(tmp_path):
    fake = no_numpy_interpreter(tmp_path / "bin")
    run = configure(tmp_path / "build", path=f"{fake.parent}:{os.environ['PATH']}")
    assert run.returncode == 0, run.stderr
    assert f"Python module kvo: passed over {fake}" in run.stdout
    taken = re.search(r"Python module kvo: built for (\S+) \(Python", run.stdout)
    assert taken, run.stdout
    assert subprocess.run([taken.group(1), "-c", "import numpy"]).returncode == 0


def test_on_stops_the_configure_when_no_interpreter_imports_numpy(tmp_path):
    fake = no_numpy_interpreter(tmp_path / "bin")
    run = configure(tmp_path / "build", "-DKVO2ASCII_PYTHON=ON", f"-DPython3_EXECUTABLE={fake}")
    assert run.returncode != 0
    message = " ".join(run.stderr.split())
    assert f"KVO2ASCII_PYTHON is ON, but no interpreter with numpy was found (tried {fake}" in message
