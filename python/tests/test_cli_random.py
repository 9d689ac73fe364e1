"""The command kvo under random command lines: a seeded driver in place of a fuzzer (libFuzzer
cannot drive Python), a fixed number of cases, the same every run. Each command line is made of
the commands, options, names of the files of a folder made for it (event files good, copied,
linked, cut and refused, a read-only one, other files, folders with and without event files),
glob patterns and random names, run in that folder.

Whatever the command line: the status is 0, 1 or 2 and nothing is raised; no file the folder
held is changed, and the only new files are the pictures of kvo plot, in its folder; each line
on standard error begins with the program's name or is argparse's usage; a run that ends in 0
says nothing on standard error; kvo info --csv writes its header row, and every row after it
has as many fields.

The random names are of letters, digits and a few signs: the escaping of control characters
and of bytes that are not UTF-8 in names and texts is tested beside the listing itself."""

import csv
import io
import os
import random
import stat

import pytest

import kvo
from conftest import EXAMPLE
from event_files import FIRST_SAMPLE, WRONG_MARKER, example_with
from kvo.cli import main

CASES = 1000
PLOT_CASES = 12  # drawing takes long; these run the same properties
SEED = 20250104

GOOD = EXAMPLE.read_bytes()
FILES = {
    "ev.kvo": GOOD,
    "COPY.KVO": GOOD,
    "bad.kvo": example_with(**WRONG_MARKER),
    "cut.kvo": GOOD[:2000],
    "header_only.kvo": GOOD[:FIRST_SAMPLE],
    "short.kvo": GOOD[:100],
    "empty.kvo": b"",
    "notes.txt": b"no event\n",
    "many/a.kvo": GOOD,
    "many/b.KVO": example_with(start_year=2011),
    "many/c.txt": b"text\n",
    "none/readme.txt": b"nothing to read\n",
}
FOLDERS = ["many", "none", "pictures", "empty_folder"]
LINKS = {"link.kvo": "ev.kvo", "dangling.kvo": "gone.kvo", "folder_link": "many"}
WORDS = (["info", "plot", "--csv", "-o", "--version", "--help", "-h", "--", "-", "bogus"] +
         list(FILES) + FOLDERS + list(LINKS) + ["readonly.kvo", "*.kvo", "many/*", "*",
                                                "[", "many/[ab].*", "gone.kvo", "", "."])


def make_folder(root):
    for name, data in FILES.items():
        (root / name).parent.mkdir(exist_ok=True)
        (root / name).write_bytes(data)
    for name in FOLDERS:
        (root / name).mkdir(exist_ok=True)
    for name, target in LINKS.items():
        os.symlink(target, root / name)
    (root / "readonly.kvo").write_bytes(GOOD)
    (root / "readonly.kvo").chmod(0o444)


def state(root):
    """Every file below `root`, links not followed: its bytes, a link's target, or a folder."""
    found = {}
    for folder, names, files in os.walk(root):
        for name in names + files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            mode = os.lstat(path).st_mode
            if stat.S_ISLNK(mode):
                found[relative] = ("link", os.readlink(path))
            elif stat.S_ISDIR(mode):
                found[relative] = ("folder", None)
            else:
                with open(path, "rb") as file:
                    found[relative] = ("file", file.read())
    return found


def random_name(chooser):
    alphabet = "abcKVO019._-*?[]"
    return "".join(chooser.choice(alphabet) for _ in range(chooser.randint(1, 12)))


def command_lines(count, plot):
    chooser = random.Random(SEED + (1 if plot else 0))
    for _ in range(count):
        words = [chooser.choice(WORDS) if chooser.random() < 0.85 else random_name(chooser)
                 for _ in range(chooser.randint(0, 6))]
        if chooser.random() < 0.8:
            words.insert(0, "plot" if plot else "info")
        if plot and chooser.random() < 0.5:
            words[1:1] = ["-o", chooser.choice(FOLDERS + ["gone", "notes.txt", "."])]
        yield words


def check_run(root, capsys, words):
    before = state(root)
    status = main(words)
    out, err = capsys.readouterr()
    after = state(root)
    assert status in (0, 1, 2), (words, status)
    plotting = bool(words) and words[0] == "plot"
    for name, entry in before.items():
        # An old picture may be replaced by a new one; nothing else changes.
        if not (plotting and name.endswith(".png")):
            assert after.get(name) == entry, (words, name)
    for name in set(after) - set(before):
        assert plotting and name.endswith(".png") and after[name][0] == "file", (words, name)
    for line in err.splitlines():
        assert line.startswith(("kvo", "usage:", " ")) or line == "", (words, err)
    if status == 0:
        assert err == "", (words, err)
    options = words[:words.index("--")] if "--" in words else words
    asked_for_help = out.startswith("usage:")
    if words[:1] == ["info"] and "--csv" in options and status != 2 and not asked_for_help:
        rows = list(csv.reader(io.StringIO(out)))
        assert rows[0] == list(kvo.scan.HeaderRow._fields), (words, out)
        assert all(len(row) == len(rows[0]) for row in rows), (words, out)


def test_random_info_command_lines(tmp_path, monkeypatch, capsys):
    make_folder(tmp_path)
    monkeypatch.chdir(tmp_path)
    for words in command_lines(CASES, plot=False):
        check_run(tmp_path, capsys, words)


def test_random_plot_command_lines(tmp_path, monkeypatch, capsys):
    pytest.importorskip("matplotlib")
    make_folder(tmp_path)
    monkeypatch.chdir(tmp_path)
    for words in command_lines(PLOT_CASES, plot=True):
        check_run(tmp_path, capsys, words)
