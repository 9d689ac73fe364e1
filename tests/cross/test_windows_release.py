"""The Windows release zip as a Windows user meets it, under wine: what the README's Windows
configure line says of the link form; the zip's files (stripped programs that import Windows'
own DLLs only, the license, the README and the manual pages as CRLF text, the example); the
version resource Windows shows, read back with wrestool; README-Windows.txt, its list of the
zip's files, its recipe blocks (the README's own), its first steps typed at a Command Prompt in
the unpacked folder and its Command Prompt recipes run under wine cmd on a folder of awkward
names. The PowerShell blocks are checked to be the README's; those that are also Command Prompt
lines (.\\kvo2ascii ..., one file into a text file) run under cmd; the two Get-ChildItem loops
are not run: Debian packages no PowerShell, and wine runs none.

The environment names the zip (KVO2ASCII_ZIP), its unpacked folder (KVO2ASCII_UNZIPPED), the
version, the sources, the native build's kvo2ascii and make_event_set (the reference) and cmake;
WINEPREFIX a prefix made for the run."""

import os
import pathlib
import re
import shutil
import subprocess
import tempfile

import pytest

SOURCE_DIR = pathlib.Path(os.environ["KVO2ASCII_SOURCE_DIR"])
VERSION = os.environ["KVO2ASCII_VERSION"]
ZIP = pathlib.Path(os.environ["KVO2ASCII_ZIP"])
UNZIPPED = pathlib.Path(os.environ["KVO2ASCII_UNZIPPED"])
NATIVE = os.environ["KVO2ASCII_NATIVE"]
MAKE_EVENT_SET = os.environ["KVO2ASCII_NATIVE_MAKE_EVENT_SET"]
CMAKE = os.environ["KVO2ASCII_CMAKE"]
EXAMPLE = SOURCE_DIR / "examples" / "synthetic_event.kvo"
README_WINDOWS = UNZIPPED / "README-Windows.txt"

ZIP_FILES = ["LICENSE.txt", "README-Windows.txt", "README.md", "kvo2ascii.exe", "kvo2ascii.txt",
             "kvo2sac.exe", "kvo2sac.txt", "synthetic_event.kvo"]
MANUAL_SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "OUTPUT", "EXIT STATUS",
                   "EVENT FILE FORMAT", "EXAMPLES", "NOTES"]
USAGE_LINE = "kvo2ascii [ /d /h /? ] InputFile [ OutputFile ]"
# The names that the recipes tell the reader to save or that they write.
RECIPE_FILES = {"headers.bat", "headers.csv", "kvo2txt.bat", "synthetic_event.txt"}


def crlf_lines(data):
    """The text of CRLF bytes as LF text; fails on a line without its CR."""
    bare = [line for line in data.split(b"\n")[:-1] if not line.endswith(b"\r")]
    assert not bare, f"{len(bare)} lines without CR, the first {bare[0][:60]!r}"
    return data.replace(b"\r\n", b"\n")


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def native_dump(*arguments, cwd):
    """What the native build prints of a valid file (the reference), ending in status 0."""
    run = subprocess.run([NATIVE, *arguments], cwd=cwd, capture_output=True)
    assert run.returncode == 0, (arguments, run.stderr)
    return run.stdout


def under_wine(command, folder, typed=b""):
    """`command` run by wine in the folder, the zip's folder on the PATH, `typed` its input: its
    status and what it prints. Its output goes to files, not pipes, which a wine process left
    running could hold open."""
    with tempfile.TemporaryFile() as typed_file, tempfile.TemporaryFile() as out:
        typed_file.write(typed)
        typed_file.seek(0)
        run = subprocess.run(["wine", *command], stdin=typed_file, stdout=out,
                             stderr=subprocess.DEVNULL, cwd=folder, timeout=300,
                             env={**os.environ, "WINEPATH": windows_path(UNZIPPED)})
        out.seek(0)
        return run.returncode, out.read()


def typed_in(folder, lines):
    """The lines typed at a Command Prompt in the folder: what the prompt shows, without its
    banner. cmd /q: wine's cmd shows no commands anyway, a real one would show each before it
    runs."""
    _, shown = under_wine(["cmd", "/q"], folder, "".join(line + "\r\n" for line in lines).encode())
    return shown.split(b"\n", 1)[1] if b"\n" in shown else b""


def test_the_readme_windows_configure_line_says_its_link_form(tmp_path):
    readme = (SOURCE_DIR / "README.md").read_text()
    # The configure command, its lines joined where they end in a backslash, up to the && of
    # the next command.
    line = re.search(r"^cmake -S \. -B build-windows (?:.*\\\n)*.*$", readme, re.M)
    says = re.search(r"configuring says `([^`]*)`", readme)
    assert line and says, "README.md shows no Windows configure line or what it says"
    command = line.group(0).replace("\\\n", " ").split("&&")[0]
    words = command.replace("-B build-windows", f"-B {tmp_path / 'build'}").split()
    assert words[0] == "cmake"
    configured = subprocess.run([CMAKE, *words[1:]], cwd=SOURCE_DIR, capture_output=True,
                                text=True)
    assert configured.returncode == 0, configured.stderr
    assert f"-- {says.group(1)}" in configured.stdout.splitlines()


def test_the_zip_holds_its_files():
    with_names = subprocess.run(["unzip", "-Z1", ZIP], capture_output=True, text=True, check=True)
    folder = f"kvo2ascii-{VERSION}-win64/"
    assert sorted(name for name in with_names.stdout.split() if not name.endswith("/")) == [
        folder + name for name in ZIP_FILES]


@pytest.mark.parametrize("program", ["kvo2ascii", "kvo2sac"])
def test_the_programs_are_stripped_and_import_only_windows_dlls(program):
    exe = UNZIPPED / f"{program}.exe"
    sections = subprocess.run(["x86_64-w64-mingw32-objdump", "-h", exe], capture_output=True,
                              text=True, check=True).stdout
    assert not re.search(r"^\s*\d+ \.debug", sections, re.M)
    symbols = subprocess.run(["x86_64-w64-mingw32-objdump", "-t", exe], capture_output=True,
                             text=True, check=True).stdout
    table = symbols.split("SYMBOL TABLE:", 1)[-1]
    assert [line for line in table.splitlines() if line and line != "no symbols"] == []
    imports = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], capture_output=True,
                             text=True, check=True).stdout
    assert re.findall(r"DLL Name: (\S+)", imports) == ["KERNEL32.dll", "msvcrt.dll"]


@pytest.mark.parametrize("name, source", [("LICENSE.txt", "LICENSE"), ("README.md", "README.md")])
def test_the_texts_are_the_sources_with_crlf(name, source):
    assert crlf_lines((UNZIPPED / name).read_bytes()) == (SOURCE_DIR / source).read_bytes()


def test_the_example_is_the_sources():
    assert (UNZIPPED / "synthetic_event.kvo").read_bytes() == EXAMPLE.read_bytes()


@pytest.mark.parametrize("program", ["kvo2ascii", "kvo2sac"])
def test_the_manual_pages_are_plain_text(program):
    manual = (UNZIPPED / f"{program}.txt").read_bytes()
    text = crlf_lines(manual).decode("ascii")
    assert not re.search("[\b\x1b]", text), "overstrikes or escape sequences"
    assert not re.search(r"[A-Za-z]-$", text, re.M), "a word broken by a hyphen at a line end"
    if program == "kvo2ascii":
        assert [line for line in text.splitlines() if line in MANUAL_SECTIONS] == MANUAL_SECTIONS
        assert USAGE_LINE in text
    else:
        assert re.search(r"^ +kvo2sac +\[-n +NET\] +\[-t +STA\]", text, re.M)


def test_the_version_resource_is_the_projects():
    exe = UNZIPPED / "kvo2ascii.exe"
    listed = subprocess.run(["wrestool", "-l", exe], capture_output=True, text=True,
                            check=True).stdout.strip().splitlines()
    assert len(listed) == 1 and "[type=version" in listed[0], listed
    raw = subprocess.run(["wrestool", "-x", "--raw", "-t", "16", "-n", "1", exe],
                         capture_output=True, check=True).stdout
    shown = subprocess.run(["python3", SOURCE_DIR / "scripts" / "version_resource.py"],
                           input=raw, capture_output=True, check=True).stdout.decode()
    license_lines = (SOURCE_DIR / "LICENSE").read_text().splitlines()
    copyright = next(line for line in license_lines if line.startswith("Copyright "))
    holder = re.sub(r"^Copyright \(c\) [0-9, -]* ", "", copyright)
    assert shown.splitlines() == [
        f"fixed file version: {VERSION}.0",
        f"fixed product version: {VERSION}.0",
        f"040904B0 CompanyName: {holder}",
        "040904B0 FileDescription: Converts a KVO seismic event file to plain text",
        f"040904B0 FileVersion: {VERSION}",
        "040904B0 InternalName: kvo2ascii",
        f"040904B0 LegalCopyright: {copyright}, {license_lines[0]}",
        "040904B0 OriginalFilename: kvo2ascii.exe",
        "040904B0 ProductName: kvo2ascii",
        f"040904B0 ProductVersion: {VERSION}",
        "Translation: 040904B0",
    ]


def readme_windows():
    return crlf_lines(README_WINDOWS.read_bytes()).decode("ascii")


def test_readme_windows_lists_the_zip_and_names_no_other_file():
    text = readme_windows()
    assert text.splitlines()[0] == f"kvo2ascii {VERSION} for 64-bit Windows"
    # The first word of each line of the list that is not indented further (a description's
    # second line is).
    listing = text.split("This folder holds:\n\n", 1)[1].split("\n\n", 1)[0]
    assert sorted(re.findall(r"^    (\S+)", listing, re.M)) == ZIP_FILES
    # File names, but not a batch file's patterns such as %~nf.txt.
    named = set(re.findall(r"(?<![%~\w.-])[\w.-]+\.(?:bat|csv|exe|kvo|md|png|txt)\b", text))
    assert named - set(ZIP_FILES) - RECIPE_FILES == set()


def blocks():
    """The blocks of README-Windows.txt (lines indented by four spaces) as (section, kind,
    lines): kind step-cmd or step-ps1 (a line beginning with .\\) under First steps, cmd (lines
    typed at the prompt) or bat (a batch file, from @echo off) under the Command Prompt
    recipes, ps1 under the PowerShell recipes."""
    found = []
    section = previous = ""
    current = None
    for line in readme_windows().splitlines():
        if re.fullmatch("-+", line):
            section = previous
            continue
        if line.startswith("    "):
            if current is None:
                if section.startswith("First steps"):
                    kind = "step-ps1" if line.lstrip().startswith(".\\") else "step-cmd"
                elif "Command Prompt" in section:
                    kind = "bat" if line == "    @echo off" else "cmd"
                elif "PowerShell" in section:
                    kind = "ps1"
                else:
                    kind = "text"
                current = (section, kind, [])
                found.append(current)
            current[2].append(line[4:] if kind not in ("step-cmd", "step-ps1", "cmd")
                              else line.strip())
            continue
        current = None
        previous = line
    return found


def readme_recipes():
    """The fenced blocks of README.md's "On Windows" recipes, each as its lines."""
    recipes = []
    windows = False
    block = None
    for line in (SOURCE_DIR / "README.md").read_text().splitlines():
        if line.startswith("### "):
            windows = line.startswith("### On Windows")
        elif line.startswith("## "):
            windows = False
        if windows and line.startswith("```"):
            if block is None:
                block = []
            else:
                recipes.append(block)
                block = None
        elif block is not None:
            block.append(line)
    return recipes


def test_the_readmes_windows_recipes_are_recipes_of_readme_windows():
    recipes = [lines for _, kind, lines in blocks() if kind in ("cmd", "bat", "ps1")]
    kinds = [kind for _, kind, _ in blocks()]
    assert kinds.count("cmd") and kinds.count("bat") and kinds.count("ps1")
    # README.md shows some of them, each line for line a recipe of README-Windows.txt (whose
    # recipes are the ones run below).
    fenced = readme_recipes()
    assert fenced, "README.md shows no Windows recipe under \"### On Windows\""
    assert [lines for lines in fenced if lines not in recipes] == []


def first_steps():
    return [line for _, kind, lines in blocks() if kind in ("step-cmd", "step-ps1")
            for line in lines]


def test_the_first_steps_show_the_example():
    assert "kvo2ascii synthetic_event.kvo | more" in first_steps()


@pytest.mark.parametrize("line", first_steps())
def test_a_first_step_typed_at_a_command_prompt_in_the_unpacked_folder(tmp_path, line):
    """What the prompt shows is the native build's output with CRLF; more's prompt, which wine's
    more puts after a screenful of characters, even inside a line, taken out."""
    folder = tmp_path / "windows"
    shutil.copytree(UNZIPPED, folder)
    shown = typed_in(folder, [line])
    arguments = line.removeprefix(".\\").removeprefix("kvo2ascii").removesuffix(" | more").split()
    expected = native_dump(*arguments, cwd=UNZIPPED)
    assert expected
    assert crlf_lines(shown.replace(b"-- More... --\n", b"")) == expected


# A station's folder: spaces and letters outside the ANSI code page in its name and in the names
# of its event files, one of which is not a valid event file.
STATION = "Station Łódź 2004"
BAD = "not an event.kvo"


@pytest.fixture(scope="module")
def station(tmp_path_factory):
    made = tmp_path_factory.mktemp("set")
    subprocess.run([MAKE_EVENT_SET, made], check=True, capture_output=True)
    folder = tmp_path_factory.mktemp("station") / STATION
    folder.mkdir()
    for name, source in [("synthetic_event.kvo", EXAMPLE), ("event 1.kvo", EXAMPLE),
                         ("Ereignis Ж 中.kvo", made / "v2_past_midnight.kvo"),
                         ("événement 2.kvo", made / "v3_rounded_rate.kvo"),
                         ("Łódź, nothing given.kvo", made / "v3_nothing_given.kvo"),
                         (BAD, made / "v3_invalid_year.kvo")]:
        shutil.copy(source, folder / name)
    return folder


def station_copy(station, tmp_path, without=()):
    folder = tmp_path / STATION
    shutil.copytree(station, folder)
    for name in without:
        (folder / name).unlink()
    return folder


def events_unchanged(station, folder):
    for event in station.glob("*.kvo"):
        assert (folder / event.name).read_bytes() == event.read_bytes(), event.name


def dumps_beside(station, folder):
    """Every valid X.kvo has the native build's dump beside it as X.txt (CRLF), the bad file
    none, and every event file its bytes."""
    events_unchanged(station, folder)
    for event in station.glob("*.kvo"):
        text = folder / (event.stem + ".txt")
        if event.name == BAD:
            assert not text.exists()
        else:
            assert crlf_lines(text.read_bytes()) == native_dump(event.name, cwd=station), text


def recipe(lines):
    """The Command Prompt recipe of README-Windows.txt that begins with these lines."""
    found = [block for _, kind, block in blocks() if kind in ("cmd", "bat")
             and block[:len(lines)] == lines]
    assert len(found) == 1, lines
    return found[0]


def run_batch(folder, name, lines):
    """The batch file of these lines saved in the folder as Notepad saves it, and run by cmd:
    its status and what it prints."""
    (folder / name).write_bytes("".join(line + "\r\n" for line in lines).encode())
    return under_wine(["cmd", "/c", name], folder)


def test_every_command_prompt_recipe_is_run_here():
    run_here = [
        ["kvo2ascii synthetic_event.kvo synthetic_event.txt"],
        ['for %f in (*.kvo) do kvo2ascii "%f" "%~nf.txt"'],
        ["@echo off", "rem kvo2txt.bat: every .kvo file of this folder into a .txt file beside"],
        ["@echo off", "rem headers.bat: the header of every .kvo file of this folder, a row"],
    ]
    blocks_run = [recipe(lines) for lines in run_here]
    assert [block for _, kind, block in blocks() if kind in ("cmd", "bat")] == blocks_run


@pytest.mark.parametrize("kind", ["cmd", "ps1"])
def test_one_file_into_a_text_file(station, tmp_path, kind):
    """The same line in both recipe sections, typed at the prompt: nothing shown."""
    (line,) = recipe(["kvo2ascii synthetic_event.kvo synthetic_event.txt"])
    assert [line] in [block for _, k, block in blocks() if k == kind]
    folder = station_copy(station, tmp_path)
    assert typed_in(folder, [line]) == b""
    assert crlf_lines((folder / "synthetic_event.txt").read_bytes()) == native_dump(
        "synthetic_event.kvo", cwd=station)
    events_unchanged(station, folder)


def test_every_file_into_a_text_file_at_the_prompt(station, tmp_path):
    folder = station_copy(station, tmp_path)
    shown = typed_in(folder, recipe(['for %f in (*.kvo) do kvo2ascii "%f" "%~nf.txt"']))
    assert shown.replace(b"\r", b"") == b"Invalid KVO event file.\n"
    dumps_beside(station, folder)


def test_kvo2txt_bat_names_the_failed_file_and_ends_in_1(station, tmp_path):
    lines = recipe(["@echo off", "rem kvo2txt.bat: every .kvo file of this folder into a .txt "
                                 "file beside"])
    folder = station_copy(station, tmp_path / "with")
    status, shown = run_batch(folder, "kvo2txt.bat", lines)
    assert status == 1
    assert shown == ("Invalid KVO event file.\r\nfailed: " + BAD
                     + "\r\n1 file(s) failed\r\n").encode()
    dumps_beside(station, folder)
    clean = station_copy(station, tmp_path / "without", without=[BAD])
    assert run_batch(clean, "kvo2txt.bat", lines) == (0, b"")


def row_pattern(row):
    """A row of headers.csv as a pattern: the Command Prompt writes the name in its code page, a
    letter outside it as ? or as a letter like it (Ł as L), so a letter outside ASCII stands for
    any one byte; the rest must be as it is."""
    return re.compile(b"".join(re.escape(c.encode()) if ord(c) < 128 else b"." for c in row))


def test_headers_bat_writes_a_row_per_file_with_the_reports_values(station, tmp_path):
    lines = recipe(["@echo off", "rem headers.bat: the header of every .kvo file of this folder, "
                                 "a row"])
    folder = station_copy(station, tmp_path)
    assert run_batch(folder, "headers.bat", lines) == (0, b"")
    table = crlf_lines((folder / "headers.csv").read_bytes()).split(b"\n")[:-1]
    report = native_dump("/h", "synthetic_event.kvo", cwd=station).decode().splitlines()
    labels = [line.split(":")[0] for line in report if not line.startswith("!")]
    assert table[0].decode() == "File" + "".join(", " + label for label in labels)
    assert len(table) - 1 == len(list(station.glob("*.kvo")))
    for event in station.glob("*.kvo"):
        if event.name == BAD:
            row = event.name + ","
        else:
            values = native_dump("/h", event.name, cwd=station).decode("latin-1").splitlines()
            row = event.name + "".join("," + line.split(":", 1)[1] for line in values
                                       if not line.startswith("!"))
        assert sum(1 for line in table[1:] if row_pattern(row).fullmatch(line)) == 1, row
    events_unchanged(station, folder)
