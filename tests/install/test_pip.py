"""The Python module through pip, as the README's From Python section installs it: in a fresh
clone of this repository (its HEAD), `pip install --no-build-isolation .` in a new venv over the
module's interpreter (--system-site-packages, for Debian's numpy and the build's setuptools and
pybind11) builds the extension with the project's CMake build, only the library, the host
layer, the miniSEED writer and the module, no program and no test; the venv imports kvo from
its own site-packages as installed_package.py checks it, and pip's launcher bin/kvo is there.
Then `python3 -m build --no-isolation` in the clone makes the source distribution
kvo-<version>.tar.gz, which holds every file of the clone that the build reads, and from it the
wheel kvo-<version>-<tags>.whl, which holds the package's sources, the extension and the metadata
only; pip installs the wheel into a second venv and the source distribution into a third, each
checked the same way. Last, each pip build is configured afresh from what it is given: the
clone, moved, builds again; CMAKE_ARGS=-DKVO2ASCII_MSEED=OFF builds a module without miniSEED,
and the plain build after it one with it again.

Slow (the clone is built from nothing): the label slow, run by .ci/run, and configured only with
-DKVO2ASCII_SLOW_TESTS=ON."""

import os
import re
import subprocess
import sys
import tarfile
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
def distributions(clone, pip_installed):
    """The source distribution and the wheel built from it, by python3 -m build."""
    said = run(PYTHON, "-m", "build", "--no-isolation", cwd=clone)
    sdist = clone / "dist" / f"kvo-{VERSION}.tar.gz"
    (wheel,) = (clone / "dist").glob(f"kvo-{VERSION}-*.whl")
    assert f"Successfully built {sdist.name} and {wheel.name}" in said.splitlines()
    return sdist, wheel


@pytest.fixture(scope="module")
def wheel(distributions):
    return distributions[1]


def test_the_source_distribution_holds_every_file_the_build_reads(clone, distributions):
    """The project's sources, but not its tests, benchmarks, examples, scripts and documents."""
    with tarfile.open(distributions[0]) as sdist:
        held = sorted(name.split("/", 1)[1] for name in sdist.getnames()
                      if sdist.getmember(name).isfile())
    held = [name for name in held if name not in ("PKG-INFO", "setup.cfg")
            and not name.startswith("python/kvo.egg-info/")]
    tracked = run("git", "ls-files", cwd=clone).split()
    needed = sorted(name for name in tracked
                    if not re.match(r"(tests|bench|examples|scripts|docs|\.ci|python/tests)/", name)
                    and name != ".gitignore")
    assert held == needed


def test_the_source_distribution_installs_the_package_and_its_command(distributions, tmp_path):
    venv = tmp_path / "venv"
    run(PYTHON, "-m", "venv", "--system-site-packages", venv)
    said = run(venv / "bin" / "pip", "install", "--no-build-isolation", distributions[0],
               cwd=tmp_path)
    assert f"Successfully installed kvo-{VERSION}" in said.splitlines()
    check_package(venv / "bin" / "python", site_of(venv))
    check_launcher(venv / "bin" / "kvo", venv / "bin" / "python3")


def test_the_wheel_holds_the_package_the_extension_and_the_metadata(wheel):
    # The package's modules, its type stubs and the mark of a typed package.
    sources = sorted(f"kvo/{path.name}" for path in (SOURCE_DIR / "python" / "kvo").iterdir()
                     if path.suffix in (".py", ".pyi") or path.name == "py.typed")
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


def has_mseed(venv):
    return run(venv / "bin" / "python", "-c", "import kvo; print(kvo._kvo.has_mseed)",
               cwd="/").strip()


# Last: it moves the clone that the tests above build in.
def test_each_pip_build_is_configured_afresh(clone, pip_installed, tmp_path):
    moved = tmp_path / "moved"
    clone.rename(moved)
    pip = pip_installed / "bin" / "pip"
    said = run(pip, "install", "--no-build-isolation", ".", cwd=moved)
    assert f"Successfully installed kvo-{VERSION}" in said.splitlines()
    check_package(pip_installed / "bin" / "python", site_of(pip_installed))
    environment = dict(os.environ, CMAKE_ARGS="-DKVO2ASCII_MSEED=OFF")
    done = subprocess.run([pip, "install", "--no-build-isolation", "."], cwd=moved,
                          env=environment, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    without = has_mseed(pip_installed)
    run(pip, "install", "--no-build-isolation", ".", cwd=moved)
    assert (without, has_mseed(pip_installed)) == ("False", "True")
