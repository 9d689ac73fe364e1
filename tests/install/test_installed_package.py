"""One installed package kvo, named by the environment, checked as installed_package.py checks
every install: scripts/check-package.sh runs it on the Debian package python3-kvo installed
into its scratch root. KVO2ASCII_PACKAGE_DIR is the folder that holds kvo, KVO2ASCII_PACKAGE_PYTHON
the interpreter it is for (given the folder as PYTHONPATH), KVO2ASCII_PACKAGE_LAUNCHER the command
kvo and KVO2ASCII_PACKAGE_LAUNCHER_PYTHON the interpreter its first line names."""

import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from installed_package import check_launcher, check_package  # noqa: E402


def test_the_package_is_found_read_and_written_with():
    folder = os.environ["KVO2ASCII_PACKAGE_DIR"]
    check_package(os.environ["KVO2ASCII_PACKAGE_PYTHON"], folder, {"PYTHONPATH": folder})


def test_the_command_runs_the_package():
    check_launcher(os.environ["KVO2ASCII_PACKAGE_LAUNCHER"],
                   os.environ["KVO2ASCII_PACKAGE_LAUNCHER_PYTHON"])
