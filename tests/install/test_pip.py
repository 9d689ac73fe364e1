"""The Python module through pip, as the README's From Python section installs it: in a fresh
clone of this repository (its HEAD), `pip install --no-build-isolation .` in a new venv over the
module's interpreter (--system-site-packages, for Debian's numpy and the build's setuptools and
pybind11) builds the extension with the project's CMake build, only the library, the host
layer, the miniSEED writer and the module, no program and no test; the venv imports kvo from
its own site-packages as installed_package.py checks it, and pip's launcher bin/kvo is there.
Then `python3 -m build --no-isolation --wheel` in the clone makes kvo-<version>-<tags>.whl,
which holds the package's sources, the extension and the metadata only and which pip installs
into a second venv, checked the same way.

Slow (the clone is built from nothing): the label slow, run by .ci/run, and configured only with
-DKVO2ASCII_SLOW_TESTS=ON."""

import os
import re
import subprocess
import sys
import zipfile

import pytest

sys.path.insert(0, os.path.dirname(__file__))
from installed_package import SOURCE_DIR, VERSION, check_launcher, check_package  # noqa: E402

PYTHON = os.environ["KVO2ASCII_PYTHON"]


def run(*command, cwd=None):
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    assert done.returncode == 0, f"{' '.join(map(str, command))}:\n{done.stdout}\n{done.stderr}"
    return done.stdout


def site_of(venv):
    return run(venv / "bin" / "python", "-c",
               'import sysconfig; print(sysconfig.get_path("platlib"))').strip()


@pytest.fixture(scope="module")
def clone(tmp_path_factory):
    folder = tmp_path_factory.mktemp("pip") / "clone"
    run("git", "clone", "-q", SOURCE_DIR, folder)
    return folder


@pytest.fixture(scope="module")
def pip_installed(clone, tmp_path_factory):
    venv = tmp_path_factory.mktemp("venv") / "venv"
    run(PYTHON, "-m", "venv", "--system-site-packages", venv)
    said = run(venv / "bin" / "pip", "install", "--no-build-isolation", ".", cwd=clone)
    assert f"Successfully installed kvo-{VERSION}" in said.splitlines()
    return venv


def test_pip_builds_only_the_library_the_host_layer_the_writer_and_the_module(clone,
                                                                               pip_installed):
    build = clone / "build-pip"
    # The targets by their object folders, CMakeFiles/<target>.dir/.
    targets = {match.group(1) for path in build.rglob("*.o")
               if (match := re.search(r"/CMakeFiles/([^/]*)\.dir/", str(path)))}
    assert sorted(targets) == ["kvo", "kvo2ascii_host", "kvo_mseed", "kvo_python"]
    programs = [path for path in build.rglob("*") if path.is_file() and os.access(path, os.X_OK)
                and path.suffix not in (".so", ".sh") and "CMakeFiles" not in path.parts]
    assert programs == []


def test_pip_installs_the_package_and_its_command(pip_installed):
    check_package(pip_installed / "bin" / "python", site_of(pip_installed))
    check_launcher(pip_installed / "bin" / "kvo", pip_installed / "bin" / "python3")


@pytest.fixture(scope="module")
def wheel(clone, pip_installed):
    run(PYTHON, "-m", "build", "--no-isolation", "--wheel", cwd=clone)
    (made,) = (clone / "dist").glob(f"kvo-{VERSION}-*.whl")
    return made


def test_the_wheel_holds_the_package_the_extension_and_the_metadata(wheel):
    sources = sorted(f"kvo/{path.name}" for path in (SOURCE_DIR / "python" / "kvo").glob("*.py"))
    extension = "kvo/_kvo" + run(PYTHON, "-c", "import sysconfig; "
                                 "print(sysconfig.get_config_var('EXT_SUFFIX'))").strip()
    metadata = [f"kvo-{VERSION}.dist-info/{name}" for name in
                ("LICENSE", "METADATA", "RECORD", "WHEEL", "entry_points.txt", "top_level.txt")]
    assert sorted(zipfile.ZipFile(wheel).namelist()) == sorted(sources + [extension] + metadata)


def test_the_wheel_installs_the_package_and_its_command(wheel, tmp_path):
    venv = tmp_path / "venv"
    run(PYTHON, "-m", "venv", "--system-site-packages", venv)
    run(venv / "bin" / "pip", "install", wheel)
    check_package(venv / "bin" / "python", site_of(venv))
    check_launcher(venv / "bin" / "kvo", venv / "bin" / "python3")
