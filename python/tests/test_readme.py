"""What README.md and the module's docstring show of the module is what it prints: the From
Python example, the numpy recipe of the cookbook, the one-line read of the installed package and
the docstring's example, each run in examples/."""

import re
import subprocess
import sys

import pytest

from conftest import SOURCE_DIR

README = (SOURCE_DIR / "README.md").read_text(encoding="utf-8")


def from_python_example():
    """The first Python block of "## From Python" and the block after "prints:"."""
    section = README[README.index("## From Python\n"):]
    match = re.search(r"```python\n(.*?)```\n\nrun in `examples/`, prints:\n\n```\n(.*?)```",
                      section, re.DOTALL)
    assert match, "README.md's From Python section has no example and output"
    return match.group(1), match.group(2)


def numpy_recipe():
    """The module's block of the cookbook's numpy recipe, with the output in its comment."""
    section = README[README.index("### Load an event into numpy\n"):]
    code = re.search(r"```python\n(.*?)```", section, re.DOTALL).group(1)
    return code, re.search(r"# (.*)$", code.strip()).group(1) + "\n"


def installed_one_liner():
    """The python3 -c command under Install and the text the README says it prints."""
    match = re.search(r'python3 -c "(import kvo;[^"]*)"\)?\n```\n\nwhich prints `([^`]*)`', README)
    assert match, "README.md's Install section has no python3 -c line with its output"
    return match.group(1), match.group(2) + "\n"


@pytest.mark.parametrize("block", [from_python_example, numpy_recipe, installed_one_liner],
                         ids=lambda block: block.__name__)
def test_readme_shows_what_the_module_prints(block):
    code, expected = block()
    run = subprocess.run([sys.executable, "-c", code], cwd=SOURCE_DIR / "examples",
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert run.stdout == expected


def test_the_module_docstring_example_runs_as_shown():
    code = "import doctest, kvo; print(tuple(doctest.testmod(kvo)))"
    run = subprocess.run([sys.executable, "-c", code], cwd=SOURCE_DIR / "examples",
                         capture_output=True, text=True)
    assert (run.returncode, run.stdout) == (0, "(0, 4)\n"), run.stdout + run.stderr
