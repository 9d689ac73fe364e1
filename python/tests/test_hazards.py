"""Every way the project writes a user's file or standard output, against every hazard that an
output can meet, in one table: a line for each writer (the programs, the batch form, the
module's writers to a path and to a file object, kvo info, kvo plot) holds its outcome for
every hazard, in the order of HAZARDS. A new writer joins by one line and gets every hazard.

Each cell runs the writer as its own process, on the example event file, with the hazard laid
out where the writer's output goes, made real: another user (setpriv), a sticky folder and
fs.protected_symlinks, a full tmpfs, EIO and signals from strace. Whatever the outcome, the
input is never changed and no temporary file (.kvo-*.tmp) is left. The outcomes:

    W  written: the name (or a link's target) holds a new file with the writer's bytes
    I  written in place: the same file holds them (its other hard link shows them)
    (after W and I the file has the owner, group and mode it had)
    P  passed: a FIFO's reader got the writer's bytes
    R  refused, or not done: status 1 (the module: ValueError, or the system's refusal to
       open; kvo plot: a picture not drawn), every file as it was
    F  failed: status 255 (the module: OSError), every file as it was
    C  cut: failed, and the file written in place was emptied or cut short
    S  ended by the signal (the module: KeyboardInterrupt for Ctrl-C), every file as it was
    .  no such case for this writer (a shell could not open it; no replacement to interrupt)
"""

import atexit
import contextlib
import dataclasses
import functools
import os
import pathlib
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import typing

import pytest

import kvo
from conftest import EXAMPLE, KVO2ASCII
from event_files import example_with

KVO2SAC = os.environ["KVO2SAC"]
KVO2MSEED = os.environ.get("KVO2MSEED", "")
OLD = b"an older output\n"
VICTIM = b"a file of root's that no link may lead a writer to\n"
# The example's codes and start, as the batch names its outputs.
BATCH_NAME = "XX.PARKF..HNZ.D.2004.272.102130"

HAZARDS = [
    "input",      # the output is the input itself (the module: the file the event was read from)
    "copy",       # a copy of the input
    "event",      # another event file
    "link",       # another user's link in a sticky folder, fs.protected_symlinks=1
    "dangling",   # a link to a file that is not there yet
    "unreadable",  # an event file that its user may write but not read (chmod 200)
    "read_fails",  # an event file whose first bytes cannot be read (EIO on the check)
    "hard_link",  # a file with a second hard link
    "owned",      # another user's file (nobody:nogroup 0640), replaced by root
    "group",      # a user's own file of a group they are in but not their own (0640)
    "long_name",  # a name of 250 bytes (the batch and kvo plot name their own outputs)
    "fifo",       # a FIFO with a reader
    "folder",     # a writable file in a folder its user may not write
    "sticky",     # root's file, 0666, in a sticky folder, written by another user
    "full",       # a full disk (a tmpfs)
    "eio",        # the first write fails with EIO
    "sigterm",    # SIGTERM as the replacement is put on the disk, before it takes the name
    "sigint",     # Ctrl-C (SIGINT) there
    "closed",     # standard output and standard error closed at the start (>&- 2>&-)
    "stderr_input",  # standard error appending to the input (2>> ev.kvo)
]

# The module's writers, as a program: refused 1, failed 255, Ctrl-C said and 130.
PYTHON_WRITER = """
import errno, sys
import kvo
method, form, source, target, mode = sys.argv[1:]
event = kvo.read(source)
try:
    write = (lambda output: event.plot(outfile=output)) if method == "plot" else \
        (lambda output: getattr(event, method)(output, station="A"))
    if form == "path":
        write(target)
    else:
        with open(target, mode) as file:
            write(file)
except KeyboardInterrupt:
    print("KeyboardInterrupt")
    sys.exit(130)
except ValueError as error:
    print("ValueError", error)
    sys.exit(1)
except OSError as error:
    print("OSError", error)
    refused = (errno.EACCES, errno.EPERM, errno.ENOENT, errno.EISDIR, errno.EROFS)
    sys.exit(1 if error.errno in refused else 255)
"""


@dataclasses.dataclass
class Writer:
    name: str
    # "path": writes the file named {target}; "folder": writes `target` in the folder {folder};
    # "stdout": writes its standard output; "file": a file object opened on {target}.
    form: str
    command: list
    target: str
    outcomes: str  # one code for each of HAZARDS, blanks ignored
    needs: str = ""  # "mseed", "matplotlib", "obspy"
    # What of the bytes is compared: all, but the moment a StationXML document was made.
    comparable: typing.Callable[[bytes], bytes] = lambda data: data


def python_writer(method, form):
    return [sys.executable, "-c", PYTHON_WRITER, method, form, "{input}", "{target}", "{mode}"]


KVO = [sys.executable, "-m", "kvo"]
# The codes in the order of HAZARDS:  input copy event link dangling unreadable read_fails
# hard_link owned group long_name fifo folder sticky full eio sigterm sigint closed stderr_input
WRITERS = [
    Writer("kvo2ascii FILE", "path", [KVO2ASCII, "{input}", "{target}"], "out.txt",
           "R R R R W R R I I I I P I I C C . . I I"),
    Writer("kvo2ascii >", "stdout", [KVO2ASCII, "{input}"], "stdout.txt",
           "R R R . W R R I I I I P I I C F . . F I"),
    Writer("kvo2sac FILE", "path", [KVO2SAC, "-t", "A", "{input}", "{target}"], "out.sac",
           "R R R R W R R I W W W P I I F F S S W W"),
    Writer("kvo2mseed FILE", "path", [KVO2MSEED, "-t", "A", "{input}", "{target}"], "out.mseed",
           "R R R R W R R I W W W P I I F F S S W W", needs="mseed"),
    Writer("kvo2sac -", "stdout", [KVO2SAC, "-t", "A", "{input}", "-"], "stdout.sac",
           "R R R . W R R I I I I P I I C F . . F I"),
    Writer("kvo2mseed -", "stdout", [KVO2MSEED, "-t", "A", "{input}", "-"], "stdout.mseed",
           "R R R . W R R I I I I P I I C F . . F I", needs="mseed"),
    Writer("kvo2sac -o DIR", "folder", [KVO2SAC, "-t", "A", "-o", "{folder}", "{input}"],
           BATCH_NAME.replace("PARKF", "A") + ".sac", "R R R R W R R I W W . P I I F F S S W W"),
    Writer("kvo2mseed -o DIR", "folder", [KVO2MSEED, "-t", "A", "-o", "{folder}", "{input}"],
           BATCH_NAME.replace("PARKF", "A") + ".mseed", "R R R R W R R I W W . P I I F F S S W W",
           needs="mseed"),
    Writer("Event.write_sac(path)", "path", python_writer("write_sac", "path"), "out.sac",
           "R R R R W R R I W W W P I I F F S S W W"),
    Writer("Event.write_mseed(path)", "path", python_writer("write_mseed", "path"), "out.mseed",
           "R R R R W R R I W W W P I I F F S S W W", needs="mseed"),
    Writer("Event.write_sac(file)", "file", python_writer("write_sac", "file"), "out.sac",
           "R R R . W R R I I I I P I I C F . . . I"),
    Writer("Event.write_mseed(file)", "file", python_writer("write_mseed", "file"), "out.mseed",
           "R R R . W R R I I I I P I I C F . . . I", needs="mseed"),
    Writer("Event.plot(outfile=path)", "path", python_writer("plot", "path"), "out.png",
           "R R R R W R R I W W W P I I F F S S W W", needs="matplotlib"),
    Writer("Event.plot(outfile=file)", "file", python_writer("plot", "file"), "out.png",
           "R R R . W R R I I I I P I I C C . . . I", needs="matplotlib"),
    Writer("kvo info", "stdout", KVO + ["info", "{input}"], "stdout.txt",
           "R R R . W R R I I I I P I I I F . . F I"),
    Writer("kvo plot -o DIR", "folder", KVO + ["plot", "-o", "{folder}", "{input}"], "ev.png",
           "R R R R W R R I W W . P I I F F S S W W", needs="matplotlib"),
    Writer("kvo quakeml -o FILE", "path", KVO + ["quakeml", "{input}", "-o", "{target}"],
           "out.xml", "R R R R W R R I W W W P I I F F S S W W", needs="obspy"),
    Writer("kvo stationxml -o FILE", "path", KVO + ["stationxml", "{input}", "-o", "{target}"],
           "out.xml", "R R R R W R R I W W W P I I F F S S W W", needs="obspy",
           comparable=lambda data: re.sub(rb"<Created>[^<]*</Created>", b"", data)),
]


def needs_met(writer):
    if writer.needs == "mseed":
        return bool(KVO2MSEED) and kvo._kvo.has_mseed
    if writer.needs in ("matplotlib", "obspy"):
        try:
            __import__(writer.needs)
        except ImportError:
            return False
    return True


# How the test opens the output for a writer of standard output or a file object, as the shell
# would: 1<> (read and write, not emptied), >> or > (for a FIFO).
STREAM_MODE = {"dangling": "ab", "unreadable": "ab", "fifo": "wb"}

OTHER_USER = "nobody"
SECOND_GROUP = 100  # users, which OTHER_USER is made a member of for the run


def as_other_user():
    entry = pwd.getpwnam(OTHER_USER)
    return entry.pw_uid, entry.pw_gid


@dataclasses.dataclass
class Cell:
    root: pathlib.Path
    input: str = "ev.kvo"      # relative to root
    target: pathlib.Path = None
    user: bool = False          # run as OTHER_USER
    groups: list = dataclasses.field(default_factory=list)  # OTHER_USER's groups besides
    launcher: list = dataclasses.field(default_factory=list)
    fifo_bytes: list = None     # what the FIFO's reader got
    other_link: pathlib.Path = None
    victim: pathlib.Path = None
    closed: bool = False
    stderr_input: bool = False


@contextlib.contextmanager
def kernel_setting(name, value):
    """The sysctl fs.`name` at `value` while the block runs, and then as it was."""
    setting = pathlib.Path("/proc/sys/fs") / name
    before = setting.read_text()
    setting.write_text(f"{value}\n")
    try:
        yield
    finally:
        setting.write_text(before)


@contextlib.contextmanager
def full_tmpfs(folder):
    """A small tmpfs at `folder`, unmounted at the end."""
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=128k", "tmpfs", str(folder)],
                      capture_output=True).returncode != 0:
        pytest.skip("no tmpfs can be mounted here, so no full disk")
    try:
        yield
    finally:
        subprocess.run(["umount", str(folder)], check=True)


def fill(folder):
    """Fills the file system of `folder` to the last byte."""
    with open(folder / "filler", "wb", buffering=0) as filler:
        block = b"\0" * 4096
        with contextlib.suppress(OSError):
            while True:
                filler.write(block)
        with contextlib.suppress(OSError):
            while True:
                filler.write(b"\0")


def strace(*options):
    if shutil.which("strace") is None:
        pytest.skip("strace is not installed")
    return ["strace", "-f", "-qq", "-o", "/dev/null", *options]


def give_to_other_user(cell, *paths):
    """The paths become OTHER_USER's, and the writer runs as that user."""
    for path in paths:
        os.chown(path, *as_other_user())
    cell.user = True


def lay_out(hazard, writer, cell, stack):
    """Puts the hazard where the writer's output goes; answers the target, whose bytes the
    writer must not lose (the hazard's own, or OLD)."""
    out = cell.root / "out"
    out.mkdir()
    target = out / writer.target
    cell.target = target
    if hazard == "input":
        shutil.copy(EXAMPLE, target)
        cell.input = os.path.relpath(target, cell.root)
    elif hazard == "copy":
        shutil.copy(EXAMPLE, target)
    elif hazard in ("event", "read_fails"):
        target.write_bytes(EXAMPLE.read_bytes()[:-1] + b"\x7f")
    elif hazard == "link":
        out.chmod(0o1777)
        cell.victim = cell.root / "victim"
        cell.victim.write_bytes(VICTIM)
        uid, gid = as_other_user()
        os.symlink(cell.victim, target)
        os.lchown(target, uid, gid)
        stack.enter_context(kernel_setting("protected_symlinks", 1))
    elif hazard == "dangling":
        (out / "data").mkdir()
        os.symlink("data/target", target)
    elif hazard == "unreadable":
        target.write_bytes(EXAMPLE.read_bytes()[:-1] + b"\x7f")
        give_to_other_user(cell, out, target)
        target.chmod(0o200)
    elif hazard == "hard_link":
        target.write_bytes(OLD)
        cell.other_link = cell.root / "other"
        os.link(target, cell.other_link)
    elif hazard == "owned":
        target.write_bytes(OLD)
        os.chown(target, *as_other_user())
        target.chmod(0o640)
    elif hazard == "group":
        target.write_bytes(OLD)
        give_to_other_user(cell, out, target)
        os.chown(target, -1, SECOND_GROUP)
        target.chmod(0o640)
        cell.groups = [SECOND_GROUP]
    elif hazard == "long_name":
        # The longest name the folder takes, ending as the writer's own.
        target = out / ("a" * (255 - len(writer.target)) + writer.target)
        cell.target = target
        target.write_bytes(OLD)
    elif hazard == "fifo":
        os.mkfifo(target)
        cell.fifo_bytes = []
    elif hazard == "folder":
        target.write_bytes(OLD)
        give_to_other_user(cell, out, target)
        out.chmod(0o555)
    elif hazard == "sticky":
        # As a plain open may open it (with fs.protected_regular=1, > is refused too).
        stack.enter_context(kernel_setting("protected_regular", 0))
        out.chmod(0o1777)
        target.write_bytes(OLD)
        target.chmod(0o666)
        cell.user = True
    elif hazard == "full":
        stack.enter_context(full_tmpfs(out))
        target.write_bytes(OLD)
        fill(out)
    else:
        target.write_bytes(OLD)
    if hazard == "read_fails":
        cell.launcher = strace("-P", str(target), "-e", "trace=pread64",
                               "-e", "inject=pread64:error=EIO")
    elif hazard == "eio":
        cell.launcher = strace("-e", "trace=write", "-e", "inject=write:error=EIO:when=1")
    elif hazard in ("sigterm", "sigint"):
        signal = hazard.upper()
        cell.launcher = strace("-e", "trace=fsync,syncfs",
                               "-e", f"inject=fsync,syncfs:signal={signal}:when=1")
    cell.closed = hazard == "closed"
    cell.stderr_input = hazard == "stderr_input"
    return target


def state_of(path):
    """What is at `path`: a link's text and its target's bytes and identity, or a file's."""
    if os.path.islink(path):
        resolved = pathlib.Path(os.path.realpath(path))
        link = os.readlink(path)
    else:
        resolved, link = pathlib.Path(path), None
    if not resolved.exists():
        return link, None, None, None
    status = resolved.stat()
    if not resolved.is_file():
        return link, "special", None, None
    mode = status.st_mode
    if mode & 0o444 == 0:
        resolved.chmod(mode | 0o400)
    data = resolved.read_bytes()
    resolved.chmod(mode)
    return link, data, (status.st_dev, status.st_ino), (status.st_uid, status.st_gid, mode)


# What a writer run as the other user needs, copied where that user may read it: the build or
# the clone that holds the programs and the package may lie in a folder that only root may enter
# (/root). Made once, removed at the end.
RUNNABLE = pathlib.Path(tempfile.mkdtemp(prefix="kvo-hazards-runnable-"))
RUNNABLE.chmod(0o755)
atexit.register(shutil.rmtree, RUNNABLE, True)


@functools.cache
def runnable_copies():
    """The programs by their path, each to its copy; the copy of the package goes into
    RUNNABLE/python."""
    copies = {}
    for program in (KVO2ASCII, KVO2SAC, KVO2MSEED):
        if program:
            copy = RUNNABLE / os.path.basename(program)
            shutil.copy2(program, copy)
            copy.chmod(0o755)
            copies[program] = str(copy)
    package = RUNNABLE / "python" / "kvo"
    shutil.copytree(pathlib.Path(kvo.__file__).parent, package)
    subprocess.run(["chmod", "-R", "a+rX", str(RUNNABLE)], check=True)
    return copies


def run_writer(writer, cell, hazard):
    """Runs the writer on the cell: its status, what it printed."""
    # Relative to the folder the writer runs in: kvo2ascii takes /... for an option.
    values = {"input": cell.input, "target": os.path.relpath(cell.target, cell.root),
              "folder": os.path.relpath(cell.target.parent, cell.root),
              "mode": STREAM_MODE.get(hazard, "r+b")}
    command = [part.format(**values) for part in writer.command]
    environment = dict(os.environ)
    environment["MPLCONFIGDIR"] = str(MPL_CONFIG)
    environment["PYTHONDONTWRITEBYTECODE"] = "1"
    prefix = list(cell.launcher)
    if cell.user:
        copies = runnable_copies()
        command = [copies.get(part, part) for part in command]
        environment["PYTHONPATH"] = str(RUNNABLE / "python")
        prefix += ["setpriv", f"--reuid={OTHER_USER}", f"--regid={as_other_user()[1]}"]
        prefix += [f"--groups={','.join(map(str, cell.groups))}"] if cell.groups else \
            ["--clear-groups"]
    stdout = subprocess.PIPE
    stream = None
    if writer.form == "stdout" and not cell.closed:
        stream = open(cell.target, STREAM_MODE.get(hazard, "r+b")) if hazard != "fifo" else None
        stdout = stream
    stderr = open(cell.root / cell.input, "ab") if cell.stderr_input else subprocess.PIPE
    reader = None
    if cell.fifo_bytes is not None:
        reader = threading.Thread(target=lambda: cell.fifo_bytes.append(
            pathlib.Path(cell.target).read_bytes()))
        reader.start()
        if writer.form == "stdout":
            stream = open(cell.target, "wb")
            stdout = stream
    def close_standard():
        os.close(1)
        os.close(2)
    try:
        run = subprocess.run(prefix + command, cwd=cell.root, env=environment, stdout=stdout,
                             stderr=stderr, stdin=subprocess.DEVNULL, timeout=120,
                             preexec_fn=close_standard if cell.closed else None)
    finally:
        for opened in (stream, stderr):
            if opened not in (None, subprocess.PIPE):
                opened.close()
        if reader is not None:
            # A writer that never opened the FIFO leaves the reader waiting: let it go.
            with contextlib.suppress(OSError):
                os.close(os.open(cell.target, os.O_WRONLY | os.O_NONBLOCK))
            reader.join(30)
    return run


def outcome(writer, cell, run, before, reference):
    """The code of what the run did, or a text saying what went wrong."""
    said = f"status {run.returncode}, {run.stdout!r}, {run.stderr!r}"
    leftovers = [str(path) for path in cell.root.rglob(".kvo-*.tmp")]
    if leftovers:
        return f"temporary files left: {leftovers}; {said}"
    if cell.victim is not None and cell.victim.read_bytes() != VICTIM:
        return f"the link's victim was changed; {said}"
    if cell.fifo_bytes is not None:
        got = cell.fifo_bytes[0] if cell.fifo_bytes else None
        written = got is not None and writer.comparable(got) == reference
        return "P" if run.returncode == 0 and written else f"FIFO got {got!r:.60}; {said}"
    after = state_of(cell.target)
    if after[0] != before[0]:
        return f"the link became {after[0]!r}; {said}"
    kept = after[1] == before[1]
    signalled = run.returncode < 0 or b"KeyboardInterrupt" in (run.stdout or b"")
    if signalled:
        return "S" if kept else f"signalled, the file changed; {said}"
    if run.returncode == 0 and isinstance(after[1], bytes) and \
            writer.comparable(after[1]) == reference:
        if cell.other_link is not None and \
                writer.comparable(cell.other_link.read_bytes()) != reference:
            return f"written, but the other hard link kept its bytes; {said}"
        if before[3] is not None and after[3] != before[3]:
            return f"written, but owner, group and mode became {after[3]} from {before[3]}"
        return "I" if before[2] is not None and after[2] == before[2] else "W"
    if run.returncode in (1, 255) and kept:
        return "R" if run.returncode == 1 else "F"
    if run.returncode == 255:
        return "C"
    return f"? {said}"


# matplotlib's cache, made once for the writers of every user, removed at the end.
MPL_CONFIG = pathlib.Path(tempfile.mkdtemp(prefix="kvo-hazards-mpl-"))
MPL_CONFIG.chmod(0o777)
atexit.register(shutil.rmtree, MPL_CONFIG, True)


@pytest.fixture(scope="module")
def references(tmp_path_factory):
    """Each writer's bytes when nothing stands in its way, to compare with."""
    made = {}
    for writer in WRITERS:
        if not needs_met(writer):
            continue
        root = pathlib.Path(tempfile.mkdtemp(prefix="kvo-hazards-"))
        try:
            root.chmod(0o755)
            shutil.copy(EXAMPLE, root / "ev.kvo")
            (root / "out").mkdir()
            cell = Cell(root, target=root / "out" / writer.target)
            if writer.form in ("stdout", "file"):
                cell.target.touch()
            run = run_writer(writer, cell, "none")
            assert run.returncode == 0, (writer.name, run.stderr)
            made[writer.name] = writer.comparable(cell.target.read_bytes())
            assert made[writer.name] and made[writer.name] != OLD, writer.name
        finally:
            shutil.rmtree(root)
    return made


CELLS = [(writer, hazard, code)
         for writer in WRITERS
         for hazard, code in zip(HAZARDS, writer.outcomes.replace(" ", ""), strict=True)]


def test_every_writer_has_an_outcome_for_every_hazard():
    for writer in WRITERS:
        assert len(writer.outcomes.replace(" ", "")) == len(HAZARDS), writer.name


@pytest.mark.skipif(os.geteuid() != 0, reason="the hazards need root to make another user's "
                    "files, a sticky folder, fs.protected_symlinks and a tmpfs")
@pytest.mark.parametrize("writer, hazard, expected", [cell for cell in CELLS if cell[2] != "."],
                         ids=[f"{cell[0].name}-{cell[1]}" for cell in CELLS if cell[2] != "."])
def test_hazard(references, writer, hazard, expected):
    if not needs_met(writer):
        pytest.skip(f"{writer.name} needs {writer.needs}")
    if hazard == "eio" and "libasan" in os.environ.get("LD_PRELOAD", "") and \
            writer.command[0] == sys.executable:
        pytest.skip("the sanitizer runtime loaded into Python makes a write of its own first, "
                    "which takes the injected failure")
    root = pathlib.Path(tempfile.mkdtemp(prefix="kvo-hazards-"))
    try:
        root.chmod(0o755)
        shutil.copy(EXAMPLE, root / "ev.kvo")
        with contextlib.ExitStack() as stack:
            cell = Cell(root)
            lay_out(hazard, writer, cell, stack)
            before = state_of(cell.target)
            run = run_writer(writer, cell, hazard)
            got = outcome(writer, cell, run, before, references[writer.name])
            input_kept = (root / cell.input).read_bytes() == EXAMPLE.read_bytes()
        assert input_kept, f"{writer.name}, {hazard}: the input was changed"
        assert got == expected, f"{writer.name}, {hazard}"
    finally:
        subprocess.run(["chmod", "-R", "u+rwx", str(root)], check=False)
        shutil.rmtree(root, ignore_errors=True)


# Beyond the table: what a batch keeps when it is interrupted, and the host layer's own paths.

def start_second(second):
    """The example with its start at 10:21:<second> (the end stays at 10:22:10)."""
    return example_with(start_second=second)


@pytest.mark.skipif(shutil.which("strace") is None, reason="strace is not installed")
def test_an_interrupted_batch_keeps_the_files_it_finished(tmp_path):
    """SIGTERM at the batch's one flush: the new names already written stay, the replaced file
    waiting for the flush keeps its old bytes, and no temporary file is left."""
    for second in (30, 31, 32):
        (tmp_path / f"e{second}.kvo").write_bytes(start_second(second))
    out = tmp_path / "out"
    out.mkdir()
    replaced = out / "XX.A..HNZ.D.2004.272.102132.sac"
    replaced.write_bytes(OLD)
    run = subprocess.run(strace("-e", "trace=syncfs", "-e", "inject=syncfs:signal=SIGTERM")
                         + [KVO2SAC, "-q", "-t", "A", "-o", "out", "e30.kvo", "e31.kvo",
                            "e32.kvo"], cwd=tmp_path, capture_output=True)
    assert run.returncode == -15, run.stderr
    assert sorted(path.name for path in out.iterdir()) == [
        "XX.A..HNZ.D.2004.272.102130.sac", "XX.A..HNZ.D.2004.272.102131.sac", replaced.name]
    assert replaced.read_bytes() == OLD
    assert (out / "XX.A..HNZ.D.2004.272.102130.sac").read_bytes()[:4] != OLD[:4]


@pytest.mark.skipif(shutil.which("strace") is None, reason="strace is not installed")
def test_an_interrupted_flush_is_asked_again(tmp_path):
    """fsync interrupted (EINTR) is called again, and the replacement then takes its name."""
    shutil.copy(EXAMPLE, tmp_path / "ev.kvo")
    (tmp_path / "out.sac").write_bytes(OLD)
    log = tmp_path / "calls.log"
    run = subprocess.run(["strace", "-qq", "-o", str(log), "-e", "trace=fsync",
                          "-e", "inject=fsync:error=EINTR:when=1", KVO2SAC, "-t", "A",
                          "ev.kvo", "out.sac"], cwd=tmp_path, capture_output=True)
    assert run.returncode == 0, run.stderr
    calls = log.read_text()
    assert calls.count("fsync(") == 2 and calls.count("(INJECTED)") == 1, calls
    assert (tmp_path / "out.sac").read_bytes() != OLD
    assert sorted(path.name for path in tmp_path.iterdir()) == ["calls.log", "ev.kvo", "out.sac"]


def test_descriptors_are_closed_after_each_check_and_each_file(tmp_path):
    """A batch of 60 inputs over 60 existing outputs (each large enough that its start is read
    to tell whether it is an event file) under a limit of 16 open files: a descriptor kept per
    file would fail the twelfth."""
    names = []
    for second in range(60):
        data = example_with(start_minute=21 - second // 30, start_second=second % 30)
        (tmp_path / f"e{second:02d}.kvo").write_bytes(data)
        names.append(f"e{second:02d}.kvo")
    out = tmp_path / "out"
    out.mkdir()
    first = subprocess.run([KVO2SAC, "-q", "-t", "A", "-o", "out"] + names, cwd=tmp_path,
                           capture_output=True)
    assert first.returncode == 0, first.stderr
    outputs = sorted(out.iterdir())
    assert len(outputs) == 60
    for path in outputs:
        path.write_bytes(OLD * 20)

    def few_descriptors():
        import resource
        resource.setrlimit(resource.RLIMIT_NOFILE, (16, 16))

    run = subprocess.run([KVO2SAC, "-q", "-t", "A", "-o", "out"] + names, cwd=tmp_path,
                         capture_output=True, preexec_fn=few_descriptors)
    assert run.returncode == 0, run.stderr
    assert sorted(out.iterdir()) == outputs
    assert all(path.read_bytes()[:4] != OLD[:4] for path in outputs)


def test_a_chain_of_links_is_followed_as_the_system_follows_it(tmp_path):
    """out.sac -> links/one -> ../sub/../real/file.sac, where sub is itself a link: the file
    reached is replaced in its own folder, and every link stays as it was."""
    shutil.copy(EXAMPLE, tmp_path / "ev.kvo")
    for folder in ("links", "real", "elsewhere/deeper"):
        (tmp_path / folder).mkdir(parents=True)
    (tmp_path / "real" / "file.sac").write_bytes(OLD)
    os.symlink("elsewhere/deeper", tmp_path / "sub")
    os.symlink("../sub/../../real/file.sac", tmp_path / "links" / "one")
    os.symlink("links/one", tmp_path / "out.sac")
    run = subprocess.run([KVO2SAC, "-t", "A", "ev.kvo", "out.sac"], cwd=tmp_path,
                         capture_output=True)
    assert run.returncode == 0, run.stderr
    assert os.readlink(tmp_path / "out.sac") == "links/one"
    assert os.readlink(tmp_path / "links" / "one") == "../sub/../../real/file.sac"
    assert (tmp_path / "real" / "file.sac").read_bytes()[:4] != OLD[:4]
    assert sorted(path.name for path in (tmp_path / "real").iterdir()) == ["file.sac"]


@pytest.mark.parametrize("options", [[], ["--csv"]])
def test_kvo_info_onto_a_full_disk_says_so_in_one_line(tmp_path, options):
    shutil.copy(EXAMPLE, tmp_path / "ev.kvo")
    with open("/dev/full", "wb") as full:
        run = subprocess.run(KVO + ["info"] + options + ["ev.kvo"], cwd=tmp_path, stdout=full,
                             stderr=subprocess.PIPE)
    assert (run.returncode, run.stderr) == (
        255, b"kvo: standard output: write error: No space left on device\n")
