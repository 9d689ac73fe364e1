"""A path, the bytes and a file object give the same Event; invalid files give their reason;
OS errors are the OSError of their errno, a read error included (made real with strace); file
objects that misbehave get an exception, never a corrupted interpreter; signals are retried."""

import concurrent.futures
import errno
import io
import mmap
import os
import shutil
import signal
import subprocess
import sys
import threading

import numpy as np
import pytest

import kvo
from conftest import EXAMPLE
from event_files import FIRST_SAMPLE, with_fields


class ShortReads(io.RawIOBase):
    """A raw stream that answers every read with at most 5 bytes, as a pipe may."""

    def __init__(self, data):
        self.stream = io.BytesIO(data)

    def readable(self):
        return True

    def readinto(self, buffer):
        chunk = self.stream.read(min(5, len(buffer)))
        buffer[:len(chunk)] = chunk
        return len(chunk)


class ReadOnly:
    """A file object with nothing but a read method."""

    def __init__(self, data):
        self.read = io.BytesIO(data).read


class ReadIntoOnly:
    """A file object with nothing but a readinto method."""

    def __init__(self, data):
        self.readinto = io.BytesIO(data).readinto


class ViewRead:
    """A file object whose read answers a view of the right bytes that is not laid out one
    after another: every other byte of a buffer twice the size, or a reversed buffer read
    backwards."""

    def __init__(self, data, make_view):
        self.stream = io.BytesIO(data)
        self.make_view = make_view

    def read(self, size):
        return self.make_view(self.stream.read(size))


def every_other_byte(chunk):
    doubled = bytearray(2 * len(chunk))
    doubled[::2] = chunk
    return memoryview(doubled)[::2]


def backwards(chunk):
    return memoryview(chunk[::-1])[::-1]


def backwards_numpy(chunk):
    return np.frombuffer(chunk[::-1], np.uint8)[::-1]


def sources(path):
    """The same file as every kind of source kvo.read takes."""
    data = path.read_bytes()
    with open(path, "rb") as buffered, open(path, "rb", buffering=0) as raw, \
            open(path, "rb") as mapped_file:
        mapped = mmap.mmap(mapped_file.fileno(), 0, access=mmap.ACCESS_READ) if data else b""
        yield from [("str", str(path)), ("pathlib.Path", path), ("bytes", data),
                    ("bytearray", bytearray(data)), ("memoryview", memoryview(data)),
                    ("numpy uint8", np.frombuffer(data, np.uint8)), ("mmap", mapped),
                    ("buffered file", buffered), ("raw file", raw),
                    ("io.BytesIO", io.BytesIO(data)), ("short reads", ShortReads(data)),
                    ("read only", ReadOnly(data)), ("readinto only", ReadIntoOnly(data)),
                    ("read of every other byte", ViewRead(data, every_other_byte)),
                    ("read backwards", ViewRead(data, backwards)),
                    ("read backwards, numpy", ViewRead(data, backwards_numpy)),
                    ("buffer of every other byte", every_other_byte(data)),
                    ("buffer backwards", backwards(data))]
        if data:
            mapped.close()


def outcome(source, headonly):
    try:
        event = kvo.read(source, headonly=headonly)
    except kvo.InvalidEventFile as error:
        return ("invalid", error.reason)
    return (event.header, event.data.tobytes(), event.data.dtype, event.truncated)


def test_path_bytes_and_file_objects_give_the_same_event(comparison_set, fuzz_seeds):
    # The fuzz seeds hold short, cut, odd and refused files beside complete ones.
    for path in comparison_set + list(fuzz_seeds.values()):
        for headonly in (False, True):
            results = {kind: outcome(source, headonly) for kind, source in sources(path)}
            expected = results["str"]
            assert all(result == expected for result in results.values()), (path.name, results)
        if expected[0] != "invalid":
            with open(path, "rb") as file:
                assert kvo.read_header(file) == expected[0]


def test_headonly_reads_no_samples_and_leaves_a_file_object_at_the_first_sample():
    with open(EXAMPLE, "rb") as file:
        event = kvo.read(file, headonly=True)
        assert file.tell() == 207
    assert event.data.size == 0 and event.data.dtype == np.int16 and event.truncated is None
    assert kvo.read_header(EXAMPLE) == event.header == kvo.read(EXAMPLE).header


def test_a_file_object_is_read_from_where_it_stands_to_the_last_sample(fuzz_seeds):
    data = fuzz_seeds["v3_surplus_data.kvo"].read_bytes()
    stream = io.BytesIO(b"some other bytes first" + data)
    stream.seek(22)
    event = kvo.read(stream)
    assert np.array_equal(event.data, kvo.read(data).data)
    # The surplus after the counted samples stays unread.
    assert stream.tell() == 22 + 207 + 2 * event.header.sample_count < 22 + len(data)


def test_readinto_reads_the_samples_straight_into_the_events_array():
    """Every read of the samples is handed a view of the array that the event then holds, from
    the array's first byte to its last, even as the object answers less than it is asked; the
    prefix and the header go through buffers of their own."""

    class Handed(io.BytesIO):
        def __init__(self, data):
            super().__init__(data)
            self.handed = []

        def readinto(self, buffer):
            self.handed.append((type(buffer).__name__, len(buffer),
                                id(buffer.obj) if isinstance(buffer, memoryview) else None))
            with memoryview(buffer) as view:
                return super().readinto(view[:77])

    data = EXAMPLE.read_bytes()
    stream = Handed(data)
    event = kvo.read(stream)
    samples = len(data) - FIRST_SAMPLE  # the example holds its samples and nothing after them
    array = id(event.data)
    sample_reads = [("memoryview", samples - done, array) for done in range(0, samples, 77)]
    header_reads = [("bytearray", 7, None)] + [
        ("bytearray", 200 - done, None) for done in range(0, 200, 77)]
    assert stream.handed == header_reads + sample_reads
    assert np.array_equal(event.data, kvo.read(data).data)


# One row a status: the bounds themselves are the library's (tests/header_check_test.cpp); here
# each status comes through as its exception, with its reason, from either read.
INVALID = [
    ("206 bytes", dict(size=206), "The file ends inside its prefix or header.",
     kvo.Status.too_short),
    ("marker 0xFC", dict(marker=0xFC),
     "The file does not begin with the marker byte 0xFD.",
     kvo.Status.wrong_marker),
    ("version 4", dict(header_version=4), "The header version is neither 2 nor 3.",
     kvo.Status.unknown_version),
    ("year 2011", dict(start_year=2011), "The start year is outside 1960 to 2010.",
     kvo.Status.start_year_out_of_range),
    ("month 13", dict(start_month=13), "The start month is outside 1 to 12.",
     kvo.Status.start_month_out_of_range),
    ("day 32", dict(start_day=32), "The start day is outside 1 to 31.",
     kvo.Status.start_day_out_of_range),
    ("start hour 25", dict(start_hour=25), "The start hour is above 24.",
     kvo.Status.start_hour_out_of_range),
    ("start minute 61", dict(start_minute=61), "The start minute is above 60.",
     kvo.Status.start_minute_out_of_range),
    ("start second 61", dict(start_second=61), "The start second is above 60.",
     kvo.Status.start_second_out_of_range),
    ("end hour 25", dict(end_hour=25), "The end hour is above 24.",
     kvo.Status.end_hour_out_of_range),
    ("end minute 61", dict(end_minute=61), "The end minute is above 60.",
     kvo.Status.end_minute_out_of_range),
    ("end second 61", dict(end_second=61), "The end second is above 60.",
     kvo.Status.end_second_out_of_range),
    ("long count 250001", dict(short_sample_count=0xFFFF, long_sample_count=250001),
     "The sample count is outside 100 to 250000.",
     kvo.Status.sample_count_out_of_range),
]


@pytest.mark.parametrize("case, fields, reason, status", INVALID,
                         ids=[case[0] for case in INVALID])
def test_an_invalid_file_gives_its_reason(fuzz_seeds, case, fields, reason, status):
    image = with_fields(fuzz_seeds["v3_full.kvo"].read_bytes(), **fields)
    for headonly in (False, True):
        with pytest.raises(kvo.InvalidEventFile) as raised:
            kvo.read(image, headonly=headonly)
        assert raised.value.reason == reason == str(raised.value)
        assert isinstance(raised.value, ValueError)
        assert raised.value.status is status


def test_os_errors_of_a_path(tmp_path):
    with pytest.raises(FileNotFoundError) as raised:
        kvo.read(tmp_path / "missing.kvo")
    assert raised.value.filename == str(tmp_path / "missing.kvo")
    with pytest.raises(IsADirectoryError):
        kvo.read(tmp_path)
    with pytest.raises(IsADirectoryError):
        kvo.read_header(str(tmp_path))
    with pytest.raises(ValueError, match="embedded null byte"):
        kvo.read("a\0b.kvo")


def test_wrong_sources_are_type_errors():
    for source in (207, None, ["a.kvo"], io.StringIO("text")):
        with pytest.raises(TypeError):
            kvo.read(source)
    with open(EXAMPLE, encoding="latin-1") as text_file, pytest.raises(TypeError, match="binary"):
        kvo.read(text_file)


def test_a_file_object_that_fails_to_read_raises_its_oserror(comparison_set):
    class FailingDisk(io.RawIOBase):
        def readable(self):
            return True

        def readinto(self, buffer):
            raise OSError(errno.EIO, "Input/output error")

    class FailsInTheSamples(io.BytesIO):
        """Reads up to 64 KiB, then fails: the samples before are read, the next read fails."""

        def readinto(self, buffer):
            if self.tell() >= 65536:
                raise OSError(errno.EIO, "Input/output error")
            with memoryview(buffer) as view:
                return super().readinto(view[:65536 - self.tell()])

    for headonly in (False, True):
        with pytest.raises(OSError) as raised:
            kvo.read(FailingDisk(), headonly=headonly)
        assert raised.value.errno == errno.EIO
    # 200000 samples, 400000 bytes.
    path = next(path for path in comparison_set if path.name == "v3_long_count.kvo")
    with pytest.raises(OSError) as raised:
        kvo.read(FailsInTheSamples(path.read_bytes()))
    assert raised.value.errno == errno.EIO
    assert kvo.read_header(FailsInTheSamples(path.read_bytes())) == kvo.read_header(path)


def test_a_non_blocking_file_object_without_data_raises_blockingioerror():
    read, write = os.pipe()
    os.set_blocking(read, False)
    try:
        with open(read, "rb", buffering=0, closefd=False) as stream:
            with pytest.raises(BlockingIOError):
                kvo.read(stream)
    finally:
        os.close(read)
        os.close(write)


STRACE = shutil.which("strace")


def under_strace(path, inject, code):
    """Runs `code` in a fresh interpreter under strace, the fault injected into the system
    calls on `path` only; returns what it printed."""
    command = [STRACE, "-f", "-qq", "-o", "/dev/null", "-P", str(path), "-e",
               f"trace={inject.split(':')[0]}", "-e", f"inject={inject}",
               sys.executable, "-c", "import kvo\n" + code]
    run = subprocess.run(command, capture_output=True, text=True, env=os.environ)
    assert run.returncode == 0, run.stderr
    return run.stdout.strip()


REPORT_ERROR = """
import os
descriptors = len(os.listdir("/proc/self/fd"))
try:
    event = kvo.read({path!r})
except OSError as error:
    print(type(error).__name__, error.errno, error.filename == {path!r}, end=" ")
else:
    print(event.data.size, "samples", end=" ")
print("descriptors kept" if len(os.listdir("/proc/self/fd")) == descriptors else "descriptor left")
"""


@pytest.mark.skipif(STRACE is None, reason="strace is not installed")
@pytest.mark.parametrize("inject, expected", [
    ("openat:error=EACCES", f"PermissionError {errno.EACCES} True"),
    # Interrupted calls are made again (the file's reads: the prefix, the header, the samples).
    ("openat:error=EINTR:when=1", "200000 samples"),
    ("read:error=EINTR:when=1", "200000 samples"),
    ("read:error=EINTR:when=3", "200000 samples"),
    ("read:error=EIO", f"OSError {errno.EIO} True"),
    ("read:error=ENXIO:when=2", f"OSError {errno.ENXIO} True"),
    ("read:error=EIO:when=3", f"OSError {errno.EIO} True"),
    ("read:error=EBADF:when=3", f"OSError {errno.EBADF} True"),
    ("read:error=EOVERFLOW:when=3", f"OSError {errno.EOVERFLOW} True"),
    ("read:error=EAGAIN:when=3", f"BlockingIOError {errno.EAGAIN} True"),
])
def test_os_errors_made_real(comparison_set, inject, expected):
    # 200000 samples, read in one request after the prefix and the header.
    path = next(path for path in comparison_set if path.name == "v3_long_count.kvo")
    assert under_strace(path, inject, REPORT_ERROR.format(path=str(path))) == \
        expected + " descriptors kept"
    assert kvo.read(path).data.size == 200000


def open_descriptors():
    return len(os.listdir("/proc/self/fd"))


def test_no_descriptor_is_left_open(tmp_path, fuzz_seeds):
    (tmp_path / "folder.kvo").mkdir()
    cases = [(tmp_path / "folder.kvo", IsADirectoryError),
             (tmp_path / "missing", FileNotFoundError),
             (fuzz_seeds["v3_full.kvo"], None)]
    (tmp_path / "short.kvo").write_bytes(b"\xfd" * 100)
    cases.append((tmp_path / "short.kvo", kvo.InvalidEventFile))
    before = open_descriptors()
    for path, error in cases:
        for headonly in (False, True):
            if error is None:
                kvo.read(path, headonly=headonly)
            else:
                with pytest.raises(error):
                    kvo.read(path, headonly=headonly)
            assert open_descriptors() == before, (path.name, headonly)


class ReadIntoAnswers:
    """Reads the file's bytes, but its readinto answers `answer` at call `when`."""

    def __init__(self, data, answer, when):
        self.stream = io.BytesIO(data)
        self.answer, self.when, self.calls = answer, when, 0

    def readinto(self, buffer):
        self.calls += 1
        count = self.stream.readinto(buffer)
        return self.answer if self.calls == self.when else count


class ReadAnswers(ReadIntoAnswers):
    """The same through read, with no readinto."""

    readinto = None

    def read(self, size):
        self.calls += 1
        chunk = self.stream.read(size)
        return self.answer if self.calls == self.when else chunk


def released_view():
    """A bytes-like object whose bytes can no longer be taken."""
    view = memoryview(b"x")
    view.release()
    return view


BAD_ANSWERS = [
    ("readinto", 5.0, TypeError, r"readinto of .* answered 5\.0, not a number of bytes"),
    ("readinto", "5", TypeError, r"readinto of .* answered '5', not a number of bytes"),
    ("readinto", 10**30, ValueError,
     r"readinto of .* answered 1000000000000000000000000000000 bytes, for a buffer of"),
    ("readinto", -1, ValueError, r"readinto of .* answered -1 bytes"),
    ("readinto", 10**6, ValueError, r"answered 1000000 bytes, for a buffer of \d+ bytes"),
    ("readinto", None, BlockingIOError, "has no data ready"),
    ("read", b"x" * 10**6, ValueError, r"read of .* answered 1000000 bytes, for a buffer of"),
    ("read", "text", TypeError, r"reads str, not bytes: open the file in binary mode"),
    ("read", 5, TypeError, r"reads int, not bytes"),
    ("read", released_view(), TypeError,
     r"read of .* answered memoryview whose bytes cannot be taken \(operation forbidden"),
    ("read", None, BlockingIOError, "has no data ready"),
]


@pytest.mark.parametrize("method, answer, error, message", BAD_ANSWERS,
                         ids=[f"{row[0]} {row[1]!r:.12}" for row in BAD_ANSWERS])
def test_a_bad_answer_of_a_file_object_is_named(fuzz_seeds, method, answer, error, message):
    data = fuzz_seeds["v3_full.kvo"].read_bytes()
    kind = ReadAnswers if method == "read" else ReadIntoAnswers
    # The second call reads the header; the third, the samples.
    for when, headonly in ((2, True), (2, False), (3, False)):
        with pytest.raises(error, match=message) as raised:
            kvo.read(kind(data, answer, when), headonly=headonly)
        assert "pybind11" not in str(raised.value) and "C++" not in str(raised.value)
        assert "Unable to cast" not in str(raised.value)


def test_a_readinto_that_shortens_its_buffer_is_refused():
    class Shortens:
        def readinto(self, buffer):
            buffer.clear()  # the prefix's bytearray: its bytes are no longer there to take
            return 7

    for headonly in (False, True):
        with pytest.raises(ValueError, match="shortened the buffer it was given"):
            kvo.read(Shortens(), headonly=headonly)


class KeepsViews(io.RawIOBase):
    """A file object that keeps what its readinto was handed, and views of it, after returning
    (one of them an export that keeps the memoryview from being released)."""

    def __init__(self, data):
        self.stream = io.BytesIO(data)
        self.kept = []

    def readable(self):
        return True

    def readinto(self, buffer):
        count = self.stream.readinto(buffer)
        self.kept += [buffer, memoryview(buffer), np.frombuffer(buffer, np.uint8)]
        return count


def scribble(views):
    """Writes into every kept view that can still be written; answers how many could."""
    written = 0
    for view in views:
        try:
            view[:] = b"\xaa" * len(view) if isinstance(view, memoryview) else 0xAA
        except (ValueError, TypeError):
            continue
        written += 1
    return written


def test_a_file_object_that_keeps_views_of_its_buffers_cannot_change_the_event(comparison_set):
    path = next(path for path in comparison_set if path.name == "v3_long_count.kvo")
    data = path.read_bytes()
    expected = kvo.read(data)
    for headonly in (False, True):
        file = KeepsViews(data)
        event = kvo.read(file, headonly=headonly)
        samples = event.data.copy()
        # The memory behind each view is alive (Python's own), so writing is harmless to the
        # interpreter and leaves the event as read.
        assert scribble(file.kept) > 0
        assert event.header == expected.header
        assert np.array_equal(event.data, samples)
        assert np.array_equal(samples, expected.data[:samples.size])
        assert samples.size == (0 if headonly else expected.data.size)
        del file, event


class Alarm(Exception):
    pass


@pytest.mark.parametrize("handler_raises", [False, True])
def test_a_fifo_read_while_signals_arrive(comparison_set, tmp_path, handler_raises):
    """SIGALRM every 50 ms while kvo.read opens a FIFO (no writer yet) and reads it (the
    writer sends a piece only after more alarms): a handler that returns lets the calls be
    made again, one that raises ends the read with its exception. The writer sends the alarms
    to the reading thread itself, so that they interrupt its calls whatever other threads
    there are."""
    path = next(path for path in comparison_set if path.name == "v3_long_count.kvo")
    data = path.read_bytes()
    fifo = tmp_path / "ev.fifo"
    os.mkfifo(fifo)
    alarms = []
    done = threading.Event()
    reader = threading.get_ident()

    def on_alarm(signum, frame):
        alarms.append(signum)
        if handler_raises and len(alarms) == 6:
            raise Alarm()

    def after_alarms(count):
        """Sends an alarm every 50 ms until the reader has handled `count` more; False when
        the read is over."""
        target = len(alarms) + count
        while len(alarms) < target:
            signal.pthread_kill(reader, signal.SIGALRM)
            if done.wait(0.05):
                return False
        return True

    def writer():
        if not after_alarms(3):
            return
        try:
            # Without a reader (it has given up) the open fails instead of waiting.
            descriptor = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        except OSError:
            return
        try:
            os.set_blocking(descriptor, True)
            for at in range(0, len(data), 65536):
                if not after_alarms(2):
                    return
                os.write(descriptor, data[at:at + 65536])
        except BrokenPipeError:
            pass
        finally:
            os.close(descriptor)

    previous = signal.signal(signal.SIGALRM, on_alarm)
    thread = threading.Thread(target=writer)
    thread.start()
    try:
        if handler_raises:
            with pytest.raises(Alarm):
                kvo.read(fifo)
        else:
            event = kvo.read(fifo)
    finally:
        done.set()
        thread.join()
        signal.signal(signal.SIGALRM, previous)
    if not handler_raises:
        assert np.array_equal(event.data, kvo.read(data).data)
        # Opened after 3 alarms, then 2 before each of the 7 pieces.
        assert len(alarms) >= 3 + 2 * 7


def test_reads_in_threads_at_once_give_each_its_own_event(comparison_set):
    """The samples are read without the interpreter's lock (a file object's reads take it
    back), so reads in threads run at once; each must get its own file's event."""
    paths = [path for path in comparison_set if path.name in ("v3_long_count.kvo", "v2_past_midnight.kvo")]
    assert len(paths) == 2
    expected = {path: kvo.read(path).data for path in paths}

    def read_twice(path):
        with open(path, "rb") as file:
            return path, kvo.read(path).data, kvo.read(file).data

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for path, by_path, by_file in pool.map(read_twice, paths * 20):
            assert np.array_equal(by_path, expected[path])
            assert np.array_equal(by_file, expected[path])


def test_randomly_damaged_files_are_refused_or_read_within_their_bytes(fuzz_seeds):
    """Header bytes changed and files cut at random (a fixed seed): every one is refused with a
    reason or read, and a read event's samples are exactly the stored ones up to its count."""
    rng = np.random.default_rng(20261224)
    images = [fuzz_seeds[name].read_bytes() for name in ("v3_full.kvo", "v2_full.kvo")]
    outcomes = set()
    for case in range(3000):
        image = bytearray(images[case % 2])
        for offset in rng.integers(0, FIRST_SAMPLE, size=rng.integers(1, 4)):
            image[offset] = int(rng.integers(0, 256))
        if case % 3 == 0:
            del image[int(rng.integers(0, len(image) + 1)):]
        try:
            event = kvo.read(bytes(image))
        except kvo.InvalidEventFile as error:
            assert error.reason
            outcomes.add("refused")
            continue
        stored = (len(image) - FIRST_SAMPLE) // 2
        expected = np.frombuffer(bytes(image), "<i2", min(event.header.sample_count, stored),
                                 FIRST_SAMPLE)
        assert np.array_equal(event.data, expected)
        assert event.truncated == (stored < event.header.sample_count)
        outcomes.add("truncated" if event.truncated else "read")
    assert outcomes == {"refused", "truncated", "read"}
