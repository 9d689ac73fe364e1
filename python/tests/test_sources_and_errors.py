"""A path, the bytes and a file object give the same Event; invalid files give their reason;
OS errors are the OSError of their errno, a read error included (made real with strace)."""

import concurrent.futures
import errno
import io
import mmap
import os
import shutil
import subprocess
import sys

import numpy as np
import pytest

import kvo
from conftest import EXAMPLE, HEADER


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
                    ("read only", ReadOnly(data))]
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


def change(image, offset, value, width=2):
    image = bytearray(image)
    image[offset:offset + width] = value.to_bytes(width, "little", signed=value < 0)
    return bytes(image)


INVALID = [
    ("empty", lambda v3: b"", "The file ends inside its prefix or header."),
    ("6 bytes", lambda v3: v3[:6], "The file ends inside its prefix or header."),
    ("206 bytes", lambda v3: v3[:206], "The file ends inside its prefix or header."),
    ("marker 0xFC", lambda v3: change(v3, 0, 0xFC, 1),
     "The file does not begin with the marker byte 0xFD."),
    ("version 1", lambda v3: change(v3, HEADER, 1), "The header version is neither 2 nor 3."),
    ("version 4", lambda v3: change(v3, HEADER, 4), "The header version is neither 2 nor 3."),
    ("year 1959", lambda v3: change(v3, HEADER + 2, 1959), "The start year is outside 1960 to 2010."),
    ("year 2011", lambda v3: change(v3, HEADER + 2, 2011), "The start year is outside 1960 to 2010."),
    ("month 0", lambda v3: change(v3, HEADER + 4, 0), "The start month is outside 1 to 12."),
    ("month 13", lambda v3: change(v3, HEADER + 4, 13), "The start month is outside 1 to 12."),
    ("day 0", lambda v3: change(v3, HEADER + 6, 0), "The start day is outside 1 to 31."),
    ("day 32", lambda v3: change(v3, HEADER + 6, 32), "The start day is outside 1 to 31."),
    ("start hour 25", lambda v3: change(v3, HEADER + 8, 25), "The start hour is above 24."),
    ("start minute 61", lambda v3: change(v3, HEADER + 10, 61), "The start minute is above 60."),
    ("start second 61", lambda v3: change(v3, HEADER + 12, 61), "The start second is above 60."),
    ("end hour 25", lambda v3: change(v3, HEADER + 16, 25), "The end hour is above 24."),
    ("end minute 61", lambda v3: change(v3, HEADER + 18, 61), "The end minute is above 60."),
    ("end second 61", lambda v3: change(v3, HEADER + 20, 61), "The end second is above 60."),
    ("short count 199", lambda v3: change(v3, HEADER + 24, 199),
     "The sample count is outside 100 to 250000."),
    ("long count 250001", lambda v3: change(change(v3, HEADER + 24, 0xFFFF, 2), 1, 250001, 4),
     "The sample count is outside 100 to 250000."),
    ("long count -1", lambda v3: change(change(v3, HEADER + 24, 0xFFFF, 2), 1, -1, 4),
     "The sample count is outside 100 to 250000."),
]


@pytest.mark.parametrize("case, make, reason", INVALID, ids=[case[0] for case in INVALID])
def test_an_invalid_file_gives_its_reason(fuzz_seeds, case, make, reason):
    image = make(fuzz_seeds["v3_full.kvo"].read_bytes())
    for headonly in (False, True):
        with pytest.raises(kvo.InvalidEventFile) as raised:
            kvo.read(image, headonly=headonly)
        assert raised.value.reason == reason == str(raised.value)
        assert isinstance(raised.value, ValueError)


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
        """Fails past its first 64 KiB, which a file is read in more than one block to reach."""

        def readinto(self, buffer):
            if self.tell() >= 65536:
                raise OSError(errno.EIO, "Input/output error")
            return super().readinto(buffer)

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
try:
    kvo.read({path!r})
except OSError as error:
    print(type(error).__name__, error.errno, error.filename == {path!r})
else:
    print("no error")
"""


@pytest.mark.skipif(STRACE is None, reason="strace is not installed")
@pytest.mark.parametrize("inject, expected", [
    ("openat:error=EACCES", f"PermissionError {errno.EACCES} True"),
    # The first read of the file is the header's, later ones the samples'.
    ("read:error=EIO", f"OSError {errno.EIO} True"),
    ("read:error=EIO:when=5+", f"OSError {errno.EIO} True"),
])
def test_os_errors_made_real(comparison_set, inject, expected):
    # 200000 samples: many blocks, so the fifth read is one of the samples.
    path = next(path for path in comparison_set if path.name == "v3_long_count.kvo")
    assert under_strace(path, inject, REPORT_ERROR.format(path=str(path))) == expected
    assert kvo.read(path).data.size == 200000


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
        for offset in rng.integers(0, 207, size=rng.integers(1, 4)):
            image[offset] = int(rng.integers(0, 256))
        if case % 3 == 0:
            del image[int(rng.integers(0, len(image) + 1)):]
        try:
            event = kvo.read(bytes(image))
        except kvo.InvalidEventFile as error:
            assert error.reason
            outcomes.add("refused")
            continue
        stored = (len(image) - 207) // 2
        expected = np.frombuffer(bytes(image), "<i2", min(event.header.sample_count, stored), 207)
        assert np.array_equal(event.data, expected)
        assert event.truncated == (stored < event.header.sample_count)
        outcomes.add("truncated" if event.truncated else "read")
    assert outcomes == {"refused", "truncated", "read"}
