"""The build installed: `cmake --install` into a scratch prefix puts bin/kvo2ascii and
share/man/man1/kvo2ascii.1 there, and kvo2sac and kvo2mseed (where it is built) beside them
with their pages; the installed binary dumps the example exactly as the golden outputs say,
and the installed page formats without a warning and is found by man. When the build makes the
Python module, the package kvo is there too, with its metadata and the command bin/kvo, which
puts the prefix's folder on the module path; installed under a DESTDIR with the prefixes
/usr/local and /usr, the package lands where the interpreter looks by itself (Debian:
lib/python3.X/dist-packages and lib/python3/dist-packages) and the command leaves the path
alone.

The environment names the build (KVO2ASCII_BUILD), the sources, the version, and the module's
interpreter (KVO2ASCII_PYTHON, empty when the build makes no module)."""

import os
import pathlib
import re
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))
from installed_package import SOURCE_DIR, check_launcher, check_package  # noqa: E402

BUILD = pathlib.Path(os.environ["KVO2ASCII_BUILD"])
PYTHON = os.environ["KVO2ASCII_PYTHON"]
EXPORTERS = ["kvo2sac"] + (["kvo2mseed"] if (BUILD / "kvo2mseed").exists() else [])
MANUAL_SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "OUTPUT", "EXIT STATUS",
                   "EVENT FILE FORMAT", "EXAMPLES", "NOTES"]
USAGE_LINE = "kvo2ascii [ /d /h /? ] InputFile [ OutputFile ]"


def install(*arguments, environment=None):
    subprocess.run(["cmake", "--install", BUILD, *arguments], check=True, capture_output=True,
                   env={**os.environ, **(environment or {})})


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    folder = tmp_path_factory.mktemp("prefix")
    install("--prefix", folder)
    return folder


def test_the_programs_and_their_pages_are_installed(prefix):
    for program in ["kvo2ascii"] + EXPORTERS:
        assert (prefix / "bin" / program).is_file(), program
        assert (prefix / "share" / "man" / "man1" / f"{program}.1").is_file(), program


@pytest.mark.parametrize("mode, golden", [(None, "synthetic_event_both.txt"),
                                          ("/h", "synthetic_event_header.txt")])
def test_the_installed_program_dumps_the_example_as_the_golden_output(prefix, mode, golden):
    run = subprocess.run([prefix / "bin" / "kvo2ascii", *([mode] if mode else []),
                          "synthetic_event.kvo"], cwd=SOURCE_DIR / "examples", capture_output=True)
    assert run.returncode == 0
    assert run.stdout == (SOURCE_DIR / "tests" / "golden" / golden).read_bytes()


def test_the_installed_page_formats_cleanly_and_man_finds_it(prefix):
    page = prefix / "share" / "man" / "man1" / "kvo2ascii.1"
    # The system's tools, without the sanitizer runtime that a sanitizer build preloads.
    environment = {name: value for name, value in os.environ.items() if name != "LD_PRELOAD"}
    warnings = subprocess.run(["groff", "-ww", "-z", "-man", page], capture_output=True, text=True,
                              env=environment)
    assert (warnings.returncode, warnings.stderr) == (0, "")
    environment["MANWIDTH"] = "80"
    rendered = subprocess.run(["man", "--warnings", "-l", "-P", "cat", page], capture_output=True,
                              text=True, env=environment)
    assert rendered.stderr == ""
    assert [line for line in rendered.stdout.splitlines() if line in MANUAL_SECTIONS] == \
        MANUAL_SECTIONS
    assert USAGE_LINE in rendered.stdout
    found = subprocess.run(["man", "-M", prefix / "share" / "man", "-P", "cat", "kvo2ascii"],
                           capture_output=True, text=True, env=environment)
    assert "NAME" in found.stdout.splitlines()


if PYTHON:
    def site_below(prefix):
        """Where the interpreter's layout puts packages below a prefix where it does not look."""
        return subprocess.run(
            [PYTHON, "-c", 'import sysconfig; print(sysconfig.get_path("platlib", "posix_prefix",'
             ' vars={"base": "", "platbase": ""}).lstrip("/"))'],
            capture_output=True, text=True, check=True).stdout.strip()

    def test_the_module_under_the_prefix_is_found_through_the_path_its_command_sets(prefix):
        site = prefix / site_below(prefix)
        check_package(PYTHON, site, {"PYTHONPATH": str(site)})
        launcher = prefix / "bin" / "kvo"
        check_launcher(launcher, PYTHON)
        assert f'sys.path.insert(0, "{site}")' in launcher.read_text().splitlines()
        assert (prefix / "share" / "man" / "man1" / "kvo.1").is_file()

    @pytest.mark.parametrize("installed_prefix", ["/usr/local", "/usr"])
    def test_the_module_under_the_interpreters_own_prefix_is_on_its_path(tmp_path,
                                                                         installed_prefix):
        destdir = tmp_path / "destdir"
        install("--prefix", installed_prefix, "--component", "python",
                environment={"DESTDIR": str(destdir)})
        (package,) = [path.parent.parent for path in destdir.rglob("kvo/__init__.py")]
        site = "/" + str(package.relative_to(destdir))
        on_path = subprocess.run([PYTHON, "-c", "import sys; print(sys.argv[1] in sys.path)",
                                  site], capture_output=True, text=True, check=True).stdout
        assert on_path == "True\n", f"{site} is not on the module path of {PYTHON}"
        check_package(PYTHON, package, {"PYTHONPATH": str(package)})
        launcher = destdir / installed_prefix.lstrip("/") / "bin" / "kvo"
        check_launcher(launcher, PYTHON)
        assert not [line for line in launcher.read_text().splitlines()
                    if re.match(r"sys\.path", line)]
