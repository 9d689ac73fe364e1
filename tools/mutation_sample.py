#!/usr/bin/python3
"""A seeded sample of mutants of the production code, each built and tested: how many of the
faults that one changed token makes does the suite catch?

    tools/mutation_sample.py [--seed N] [--count N] [--files GLOB...] [--tests REGEX]
                             [--work DIR] [--jobs N] [--targets TARGET...] [--list]

The tree's files (tracked, and new ones that git does not ignore) are copied into a work folder
(default: a new one under /tmp), built there once with the suite's configuration, and the
suite must pass. Then, one at a time, a mutant is made in the copy: one token of one line of
code changed (a comparison, an arithmetic or logical operator, a constant, a negation, a whole
statement left out), chosen with the seed among every such place of the files; the copy is
built and the tests run (ctest, or those that --tests names), and the file is put back. A
mutant that does not build is stillborn and not counted; one that makes a test fail is killed;
one that passes every test survived, and is listed with its place. The figure is killed over
built mutants.

    --files   the production files to mutate (default: lib/src, src and python/src, the Windows
              half of the host layer left out, as this host does not build it)
    --targets build only these (the test executables that --tests runs), for a quick look
    --list    print the sample's mutants without building anything
"""

import argparse
import glob
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_FILES = ["lib/src/*.cpp", "src/*/*.cpp", "python/src/*.cpp"]
LEFT_OUT = {"src/host/host_files_win32.cpp"}
CONFIGURE = ["-DKVO2ASCII_TESTS=ON", "-DKVO2ASCII_PYTHON=ON", "-DKVO2ASCII_MSEED=ON",
             "-DKVO2ASCII_WERROR=OFF"]

# Each operator: a pattern of the token and what it becomes; tried on code only (comments and
# string and character literals blanked first).
OPERATORS = [
    ("relation", r"(?<![<>=!])<=(?!=)", ["<"]),
    ("relation", r"(?<![<>=!])>=(?!=)", [">"]),
    ("relation", r"(?<![<>\-=])<(?![<=])", ["<="]),
    ("relation", r"(?<![<>\-=])>(?![>=])", [">="]),
    ("equality", r"==", ["!="]),
    ("equality", r"!=", ["=="]),
    ("logic", r"&&", ["||"]),
    ("logic", r"\|\|", ["&&"]),
    ("arithmetic", r"(?<![+])\+(?![+=])", ["-"]),
    ("arithmetic", r"(?<![-])-(?![->=])", ["+"]),
    ("arithmetic", r"(?<![*/])\*(?![*/=])", ["/"]),
    ("negation", r"!(?!=)", [""]),
    ("constant", r"(?<![\w.])\d+(?![\w.])", None),
    ("boolean", r"\btrue\b", ["false"]),
    ("boolean", r"\bfalse\b", ["true"]),
]

# A statement of one line, that is no declaration: left out whole.
STATEMENT = re.compile(r"^(?!return\b|case\b|default\b|break\b|else\b|continue\b)[^{};#]*\S.*;$")
DECLARATION = re.compile(r"^(const|constexpr|auto|static|using|namespace|typedef|struct|enum|"
                         r"int|bool|char|unsigned|double|float|std::|py::|kvo::)\b|"
                         r"^[\w:<>,]+\s+\w+;$")


def code_only(line):
    """The line with comments and the insides of literals blanked, same length."""
    out, i, quote = [], 0, None
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\" and i + 1 < len(line):
                out.append("  ")
                i += 2
                continue
            out.append(c if c == quote else " ")
            if c == quote:
                quote = None
        elif c in "\"'":
            quote = c
            out.append(c)
        elif line.startswith("//", i):
            out.append(" " * (len(line) - i))
            break
        else:
            out.append(c)
        i += 1
    return "".join(out)


def sites_of(path, text):
    """Every mutant of the file: (path, line number, column, old, new, operator)."""
    sites = []
    in_block_comment = False
    for number, line in enumerate(text.split("\n"), 1):
        stripped = line.strip()
        if in_block_comment:
            in_block_comment = "*/" not in line
            continue
        if stripped.startswith("/*"):
            in_block_comment = "*/" not in line
            continue
        if stripped.startswith("#") or stripped.startswith("static_assert"):
            continue
        code = code_only(line)
        # Templates and includes give < and > that are no comparisons.
        template_like = re.search(r"\b(template|std::\w+|vector|array|optional|map|unique_ptr|"
                                  r"static_cast|reinterpret_cast|const_cast)\s*<", code)
        for operator, pattern, replacements in OPERATORS:
            if operator == "relation" and template_like:
                continue
            for match in re.finditer(pattern, code):
                old = match.group(0)
                if operator == "constant":
                    value = int(old)
                    news = sorted({str(value + 1), str(value - 1) if value > 0 else "1",
                                   "0" if value != 0 else "2"} - {old})
                else:
                    news = replacements
                for new in news:
                    sites.append((path, number, match.start(), old, new, operator))
        statement = code.strip()
        if STATEMENT.match(statement) and not DECLARATION.match(statement):
            sites.append((path, number, 0, line, "", "statement"))
    return sites


def mutated(text, site):
    _, number, column, old, new, operator = site
    lines = text.split("\n")
    line = lines[number - 1]
    if operator == "statement":
        lines[number - 1] = ""
    else:
        assert line[column:column + len(old)] == old
        lines[number - 1] = line[:column] + new + line[column + len(old):]
    return "\n".join(lines)


def tree_files():
    """The tree's files: in a git checkout those git tracks or would add, else every file but
    the build folders'."""
    listed = subprocess.run(["git", "ls-files", "-z", "--cached", "--others",
                             "--exclude-standard"], cwd=ROOT, capture_output=True)
    if listed.returncode == 0:
        return [name for name in listed.stdout.decode().split("\0") if name]
    names = []
    for folder, folders, files in os.walk(ROOT):
        folders[:] = [name for name in folders if not name.startswith(("build", "."))]
        names += [os.path.relpath(os.path.join(folder, name), ROOT) for name in files]
    return names


def run(command, cwd, log, timeout):
    with open(log, "a") as out:
        out.write("$ " + " ".join(command) + "\n")
        out.flush()
        try:
            return subprocess.run(command, cwd=cwd, stdout=out, stderr=subprocess.STDOUT,
                                  timeout=timeout).returncode
        except subprocess.TimeoutExpired:
            return -1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=40)
    parser.add_argument("--files", nargs="+", default=DEFAULT_FILES)
    parser.add_argument("--tests", default=None, help="a ctest -R regular expression")
    parser.add_argument("--work", default=None)
    parser.add_argument("--jobs", type=int, default=8)
    parser.add_argument("--targets", nargs="+", default=None,
                        help="build only these targets (with --tests, for a quick look)")
    parser.add_argument("--list", action="store_true")
    options = parser.parse_args()

    files = sorted({path for pattern in options.files
                    for path in glob.glob(os.path.join(ROOT, pattern))
                    if os.path.relpath(path, ROOT) not in LEFT_OUT})
    sites = []
    for path in files:
        with open(path) as source:
            sites += sites_of(os.path.relpath(path, ROOT), source.read())
    sample = random.Random(options.seed).sample(sites, min(options.count, len(sites)))
    print(f"{len(sites)} mutants in {len(files)} files; sample of {len(sample)}, seed "
          f"{options.seed}")
    if options.list:
        for path, number, _, old, new, operator in sample:
            print(f"  {path}:{number} {operator}: {old.strip()!r} -> {new!r}")
        return 0

    work = options.work or tempfile.mkdtemp(prefix="kvo_mutants_")
    tree = os.path.join(work, "tree")
    build = os.path.join(work, "build")
    log = os.path.join(work, "log.txt")
    if not os.path.isdir(tree):
        for name in tree_files():
            target = os.path.join(tree, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if os.path.isfile(os.path.join(ROOT, name)):
                shutil.copy2(os.path.join(ROOT, name), target)
    ctest = ["ctest", "--test-dir", build, "-j", str(options.jobs), "--timeout", "300",
             "--stop-on-failure"]
    if options.tests:
        ctest += ["-R", options.tests]
    build_command = ["cmake", "--build", build, "-j", str(options.jobs)]
    if options.targets:
        build_command += ["--target"] + options.targets
    if (run(["cmake", "-S", tree, "-B", build] + CONFIGURE, work, log, 600) != 0 or
            run(build_command, work, log, 3600) != 0 or run(ctest, work, log, 3600) != 0):
        print(f"the unchanged tree does not build or pass its tests; see {log}")
        return 2

    killed, survived, stillborn = 0, [], 0
    for index, site in enumerate(sample, 1):
        path, number, _, old, new, operator = site
        source = os.path.join(tree, path)
        with open(source) as original_file:
            original = original_file.read()
        with open(source, "w") as mutant_file:
            mutant_file.write(mutated(original, site))
        started = time.time()
        if run(build_command, work, log, 1800) != 0:
            stillborn += 1
            outcome = "stillborn"
        elif run(ctest, work, log, 1800) != 0:
            killed += 1
            outcome = "killed"
        else:
            survived.append(site)
            outcome = "SURVIVED"
        with open(source, "w") as original_file:
            original_file.write(original)
        print(f"[{index}/{len(sample)}] {outcome:9} {path}:{number} {operator}: "
              f"{old.strip()!r} -> {new!r} ({time.time() - started:.0f} s)", flush=True)
    run(build_command, work, log, 3600)
    built = killed + len(survived)
    print(f"killed {killed} of {built} built mutants"
          f" ({100.0 * killed / built if built else 0:.1f} %); {stillborn} did not build")
    for path, number, _, old, new, operator in survived:
        print(f"  survived: {path}:{number} {operator}: {old.strip()!r} -> {new!r}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
