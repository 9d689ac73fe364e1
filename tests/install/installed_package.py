"""The checks of an installed package kvo, wherever an install put it (cmake --install, pip, the
wheel, the Debian package): the interpreter it is for imports it from there, finds its metadata
beside it with the project's version (KVO2ASCII_VERSION, CMake's PROJECT_VERSION) and exactly
its entry points, reads the example as the golden dump lists it and writes it as miniSEED; and
the command kvo is a script of that interpreter that runs kvo.cli's main."""

import json
import os
import pathlib
import subprocess

SOURCE_DIR = pathlib.Path(os.environ["KVO2ASCII_SOURCE_DIR"])
VERSION = os.environ["KVO2ASCII_VERSION"]
PROBE = pathlib.Path(__file__).with_name("package_probe.py")
GOLDEN = SOURCE_DIR / "tests" / "golden" / "synthetic_event_both.txt"

# The entry points of pyproject.toml, as importlib.metadata lists them.
ENTRY_POINTS = [
    ["console_scripts", "kvo", "kvo.cli:main"],
    ["obspy.plugin.waveform", "KVO", "kvo.obspy_plugin"],
    ["obspy.plugin.waveform.KVO", "isFormat", "kvo.obspy_plugin:is_format"],
    ["obspy.plugin.waveform.KVO", "readFormat", "kvo.obspy_plugin:read_format"],
]


def golden_samples():
    text = GOLDEN.read_text()
    return [int(line) for line in text.split("\nData:\n", 1)[1].splitlines()]


def check_package(python, package_dir, environment=None):
    """The package under `package_dir` as `python` (run in examples/ with `environment` added)
    sees it."""
    probed = subprocess.run([python, PROBE], cwd=SOURCE_DIR / "examples", capture_output=True,
                            text=True, env={**os.environ, "PYTHONDONTWRITEBYTECODE": "1",
                                            **(environment or {})})
    assert probed.returncode == 0, probed.stderr
    facts = json.loads(probed.stdout)
    assert facts["package"] == str(pathlib.Path(package_dir) / "kvo")
    assert (facts["version"], facts["metadata_beside"]) == (VERSION, True)
    assert facts["entry_points"] == facts["declared_entry_points"] == ENTRY_POINTS
    # Whole records of 256 bytes at least (the writer's smallest).
    assert isinstance(facts["mseed"], int) and facts["mseed"] > 0 and facts["mseed"] % 256 == 0
    assert facts["start_time"] == "2004-09-28 10:21:30+00:00"
    assert facts["samples"] == golden_samples()
    # The stubs and the mark of a typed package, as python/kvo has them, beside the package.
    source = SOURCE_DIR / "python" / "kvo"
    typed = sorted(path.name for path in source.iterdir()
                   if path.suffix == ".pyi" or path.name == "py.typed")
    assert typed and "py.typed" in typed
    installed = pathlib.Path(package_dir) / "kvo"
    assert [name for name in typed if not (installed / name).is_file()
            or (installed / name).read_bytes() != (source / name).read_bytes()] == []


def check_launcher(path, interpreter):
    """The command kvo: an executable script for `interpreter` that runs kvo.cli:main."""
    path = pathlib.Path(path)
    assert os.access(path, os.X_OK), path
    lines = path.read_text().splitlines()
    assert lines[0] == "#!" + str(interpreter)
    assert "from kvo.cli import main" in lines
