"""Event.write_mseed and Event.write_sac, read back by tools written by others (Debian's mseed2sac
and sac2mseed): the samples are those `kvo2ascii /d` lists, the start, codes and rate those of
the file and the call; the bytes are those kvo2mseed and kvo2sac write with the same options;
a refusal raises ValueError and creates nothing."""

import contextlib
import copy
import errno
import io
import os
import pathlib
import pickle
import shutil
import subprocess
import sys

import numpy as np
import pytest

import kvo
from conftest import EXAMPLE, run_program
from event_files import END_AT_START, NO_STATION, example_with
from refusals import format_only, rows

KVO2MSEED = os.environ.get("KVO2MSEED", "")
KVO2SAC = os.environ["KVO2SAC"]
MSEED2SAC = shutil.which("mseed2sac")
SAC2MSEED = shutil.which("sac2mseed")
needs_mseed = pytest.mark.skipif(not kvo._kvo.has_mseed or not KVO2MSEED,
                                 reason="built without libmseed")
needs_tools = pytest.mark.skipif(MSEED2SAC is None or SAC2MSEED is None,
                                 reason="mseed2sac or sac2mseed is not installed")


# The files of the comparison set with a rate and a start that is a real time; the others
# (v2_empty_texts, v3_zero_duration_short_data, v3_invalid_year) are refused.
EXPORTABLE = ["v2_past_midnight.kvo", "v3_long_count.kvo", "v3_nothing_given.kvo",
              "v3_rounded_rate.kvo", "v3_slow_rate.kvo"]


def exportable(comparison_set):
    """The exportable files of the comparison set, every one of them."""
    by_name = {path.name: path for path in comparison_set}
    return [by_name[name] for name in EXPORTABLE]


def dumped(path):
    listing = run_program("/d", path)
    assert listing.returncode == 0
    return np.array(listing.stdout.split(), dtype=np.int64)


def read_alpha_sac(path):
    """mseed2sac -f 1's file: 14 lines of 5 floats, 8 of 5 integers, 8 of texts, the samples."""
    lines = pathlib.Path(path).read_text().splitlines()
    floats = [float(v) for line in lines[:14] for v in line.split()]
    ints = [int(v) for line in lines[14:22] for v in line.split()]
    texts = [lines[22][:8].strip(), lines[22][8:24].strip()]
    texts += [line.ljust(24)[at:at + 8].strip() for line in lines[23:30] for at in (0, 8, 16)]
    samples = np.array([float(v) for line in lines[30:] for v in line.split()])
    return floats, ints, texts, samples


def mseed2sac(folder, name):
    subprocess.run([MSEED2SAC, "-f", "1", name], cwd=folder, check=True, capture_output=True)
    written = sorted(folder.glob("*.SACA"))
    assert len(written) == 1, written  # one unbroken series
    return read_alpha_sac(written[0])


@needs_mseed
@needs_tools
@pytest.mark.parametrize("encoding", [1, 10, 11])
@pytest.mark.parametrize("record_length", [512, 4096])
def test_write_mseed_round_trip(comparison_set, tmp_path, encoding, record_length):
    for number, path in enumerate(exportable(comparison_set)):
        event = kvo.read(path)
        folder = tmp_path / str(number)
        folder.mkdir()
        event.write_mseed(folder / "ev.mseed", network="KV", station="PY", location="00",
                          channel="HNZ", record_length=record_length, encoding=encoding)
        # The program writes the same bytes.
        subprocess.run([KVO2MSEED, "-n", "KV", "-t", "PY", "-l", "00", "-c", "HNZ",
                        "-r", str(record_length), "-e", str(encoding), path,
                        folder / "program.mseed"], check=True)
        assert (folder / "ev.mseed").read_bytes() == (folder / "program.mseed").read_bytes()
        (folder / "program.mseed").unlink()

        floats, ints, texts, samples = mseed2sac(folder, "ev.mseed")
        np.testing.assert_array_equal(samples, dumped(path))
        assert floats[0] * event.header.sampling_rate == pytest.approx(1, rel=1e-6)  # DELTA
        start = event.header.start_time
        assert ints[:6] == [start.year, start.timetuple().tm_yday, start.hour, start.minute,
                            start.second, start.microsecond // 1000]
        assert (texts[20], texts[0], texts[2], texts[19]) == ("KV", "PY", "00", "HNZ")


@needs_tools
def test_write_sac_round_trip(comparison_set, tmp_path):
    for number, path in enumerate(exportable(comparison_set)):
        event = kvo.read(path)
        folder = tmp_path / str(number)
        folder.mkdir()
        event.write_sac(folder / "ev.sac", network="KV", station="PY")
        subprocess.run([KVO2SAC, "-n", "KV", "-t", "PY", path, folder / "program.sac"],
                       check=True)
        assert (folder / "ev.sac").read_bytes() == (folder / "program.sac").read_bytes()
        (folder / "program.sac").unlink()

        subprocess.run([SAC2MSEED, "-m", "meta.csv", "-o", "back.mseed", "ev.sac"], cwd=folder,
                       check=True, capture_output=True)
        fields = (folder / "meta.csv").read_text().splitlines()[-1].split(",")
        header = event.header
        assert fields[:4] == ["KV", "PY", "", fields[3]] and len(fields[3]) == 3
        assert float(fields[4]) == pytest.approx(header.sensor_latitude, abs=0.5e-5)
        assert float(fields[5]) == pytest.approx(header.sensor_longitude, abs=0.5e-5)
        assert float(fields[14]) == pytest.approx(header.sampling_rate, rel=5e-6)
        assert fields[15] == header.start_time.strftime("%Y-%m-%dT%H:%M:%S")
        (folder / "ev.sac").unlink()
        _, _, _, samples = mseed2sac(folder, "back.mseed")
        np.testing.assert_array_equal(samples, dumped(path))


def test_defaults_and_a_file_object():
    event = kvo.read(EXAMPLE)
    written = io.BytesIO()
    event.write_sac(written)
    sac = written.getvalue()
    assert len(sac) == 632 + 4 * 4000
    # KSTNM from "PARKFIELD VINE", KCMPNM band H for 100 per second, N and Z; KNETWK XX.
    assert (sac[440:448], sac[600:608], sac[608:616]) == (b"PARKF   ", b"HNZ     ", b"XX      ")
    np.testing.assert_array_equal(np.frombuffer(sac, "<f4", offset=632), event.data)


WRITERS = ["write_sac"] + (["write_mseed"] if kvo._kvo.has_mseed else [])


# --- the rate (the count over the exact span, or a nominal one) and the station table: the
# bytes of kvo2sac and kvo2mseed with --rate and --stations ---

# 10:21:30.5 to 10:22:10.4: 4000 samples over 39.9 s, where the report's SPS takes 39 s.
TENTHS = dict(start_tenths=5, end_tenths=4)
ZERO_SPAN = END_AT_START  # end 10:21:30.0, the start itself
TABLE = ("sensor_location,network,station,channel,sampling_rate,elevation\n"
         "PARKFIELD VINE,BK,PKD,HH,200,250.5\n")


def program_bytes(program, options, data, folder):
    (folder / "in.kvo").write_bytes(data)
    subprocess.run([program, *options, "in.kvo", "out"], cwd=folder, check=True)
    made = (folder / "out").read_bytes()
    (folder / "out").unlink()
    return made


def test_the_rate_of_the_exact_span_and_the_report_s_sps():
    event = kvo.read(example_with(**TENTHS))
    assert (event.header.sampling_rate, event.header.sps) == (100.25062656641605,
                                                               102.56410256410257)
    assert event.trace_rate() == 100.25062656641605
    table = kvo.StationTable.from_text(TABLE)
    assert event.trace_rate(stations=table) == 200.0
    assert event.trace_rate(table, sampling_rate=50) == 50.0
    assert event.trace_rate(sampling_rate="0.5") == 0.5
    zero = kvo.read(example_with(**ZERO_SPAN))
    assert (zero.header.sampling_rate, zero.header.sps, zero.trace_rate()) == (None, None, None)
    assert zero.trace_rate(sampling_rate=100) == 100.0
    with pytest.raises(kvo.CodesRefused, match="span of 0 s"):
        zero.codes()
    # The band letter of the nominal rate; the codes given win over the row's.
    assert zero.codes(sampling_rate=0.5) == ("XX", "PARKF", "", "LNZ")
    assert zero.codes(stations=table) == ("BK", "PKD", "", "HHZ")
    assert zero.codes(station="ALT", channel="BNZ", stations=table) == ("BK", "ALT", "", "BNZ")


@pytest.mark.parametrize("writer, program", [
    ("write_sac", KVO2SAC), pytest.param("write_mseed", KVO2MSEED, marks=needs_mseed)])
@pytest.mark.parametrize("changes, arguments, options", [
    (TENTHS, {}, []),
    (TENTHS, {"sampling_rate": 100}, ["--rate", "100"]),
    (TENTHS, {"sampling_rate": 100.0}, ["--rate", "100"]),
    (TENTHS, {"sampling_rate": "0.50"}, ["--rate", "0.5"]),
    (ZERO_SPAN, {"sampling_rate": 0.1}, ["--rate", "0.1"]),
    (TENTHS, {"stations": "TABLE"}, ["--stations", "st.csv"]),
    (TENTHS, {"stations": "PATH", "sampling_rate": 20, "station": "ALT"},
     ["-t", "ALT", "--rate", "20", "--stations", "st.csv"]),
])
def test_the_writers_write_what_the_programs_write(tmp_path, writer, program, changes,
                                                   arguments, options):
    (tmp_path / "st.csv").write_text(TABLE)
    data = example_with(**changes)
    stations = {"TABLE": kvo.read_stations(tmp_path / "st.csv"), "PATH": tmp_path / "st.csv"}
    arguments = {name: stations.get(value, value) if name == "stations" else value
                 for name, value in arguments.items()}
    written = io.BytesIO()
    getattr(kvo.read(data), writer)(written, **arguments)
    assert written.getvalue() == program_bytes(program, ["-q", *options], data, tmp_path)


def test_sac_of_a_station_row_and_a_nominal_rate():
    event = kvo.read(example_with(**TENTHS))
    written = io.BytesIO()
    event.write_sac(written, stations=kvo.StationTable.from_text(TABLE))
    header = np.frombuffer(written.getvalue()[:632], "<f4")
    assert (header[0], header[33]) == (np.float32(0.005), np.float32(250.5))  # DELTA, STEL
    texts = written.getvalue()
    assert (texts[440:448], texts[600:608], texts[608:616]) == (b"PKD     ", b"HHZ     ",
                                                                b"BK      ")


@pytest.mark.parametrize("rate, error, message", [
    ("abc", ValueError, 'sampling_rate "abc" is no positive decimal number such as 100 or 0.5'),
    (0, ValueError, 'sampling_rate "0" is not above 0 samples per second'),
    (-5.0, ValueError, 'sampling_rate "-5.0" is no positive decimal number such as 100 or 0.5'),
    (1e-7, ValueError, 'sampling_rate "0.0000001" has more than 6 decimals'),
    (2e6, ValueError, 'sampling_rate "2000000.0" is above 1000000 samples per second'),
    (float("nan"), ValueError, "sampling_rate nan is no positive decimal number"),
    (float("inf"), ValueError, "sampling_rate inf is no positive decimal number"),
    (True, TypeError, "sampling_rate is a number or its text, not bool"),
    ([100], TypeError, "sampling_rate is a number or its text, not list"),
])
def test_a_nominal_rate_refused_before_anything_is_made(tmp_path, rate, error, message):
    event = kvo.read(EXAMPLE)
    for call in [lambda: event.trace_rate(sampling_rate=rate)] + [
            lambda writer=writer: getattr(event, writer)(tmp_path / "out", sampling_rate=rate)
            for writer in WRITERS]:
        with pytest.raises(error) as refused:
            call()
        assert str(refused.value) == message
    assert not (tmp_path / "out").exists()


def test_a_refused_table_or_stations_of_the_wrong_type_create_nothing(tmp_path):
    (tmp_path / "bad.csv").write_text("sensor_location,network\nPARKFIELD VINE,bk\n")
    event = kvo.read(EXAMPLE)
    for writer in WRITERS:
        with pytest.raises(kvo.StationTableError) as refused:
            getattr(event, writer)(tmp_path / "out", stations=tmp_path / "bad.csv")
        assert str(refused.value) == (f"{tmp_path / 'bad.csv'}:2: network: \"bk\" holds a "
                                      "character other than A-Z and 0-9")
        with pytest.raises(TypeError, match="stations is a kvo.StationTable or the path"):
            getattr(event, writer)(tmp_path / "out", stations=42)
        with pytest.raises(FileNotFoundError):
            getattr(event, writer)(tmp_path / "out", stations=tmp_path / "none.csv")
    with pytest.raises(TypeError, match="stations is a kvo.StationTable or the path"):
        event.codes(stations=["st.csv"])
    assert sorted(path.name for path in tmp_path.iterdir()) == ["bad.csv"]


@pytest.mark.parametrize("row", rows(lambda row: True, needs_mseed))
def test_a_refusal_is_said_with_the_library_code_and_creates_nothing(tmp_path, row):
    event = kvo.read(example_with(**row.change))
    writers = ["write_mseed"] if format_only(row) else WRITERS
    for writer in writers:
        with pytest.raises(kvo.ExportRefused) as refused:
            getattr(event, writer)(tmp_path / "out", **row.options)
        assert str(refused.value) == refused.value.reason == row.reason
        assert refused.value.status is row.status and isinstance(refused.value, ValueError)
    assert not (tmp_path / "out").exists()


@pytest.mark.parametrize("row", rows(lambda row: not format_only(row)))
def test_the_codes_meet_the_same_refusal_where_they_are_refused(row):
    event = kvo.read(example_with(**row.change))
    if row.codes is None:
        assert len(event.codes(**row.options).channel) == 3
        return
    with pytest.raises(kvo.CodesRefused) as refused:
        event.codes(**row.options)
    assert (str(refused.value), refused.value.codes, refused.value.status) == (
        row.reason, row.codes, row.status)
    assert isinstance(refused.value, ValueError)


@needs_mseed
def test_mseed_headonly_and_type_refusals(tmp_path):
    event = kvo.read(EXAMPLE)
    target = tmp_path / "out"
    with pytest.raises(ValueError, match="no samples"):
        kvo.read(EXAMPLE, headonly=True).write_mseed(target)
    with pytest.raises(TypeError):
        event.write_mseed(target, station=7)
    with pytest.raises(TypeError):
        event.write_mseed(42)
    assert not target.exists()


# --- the writers' output: no event file overwritten, a file replaced whole, every byte taken ---

def test_no_event_file_is_overwritten(tmp_path):
    """The input itself, through a symbolic link too, and any other event file: ValueError,
    the file as it was; a path of bytes is a path."""
    pin = tmp_path / "pin.kvo"
    pin.write_bytes(EXAMPLE.read_bytes())
    other = tmp_path / "other.kvo"
    other.write_bytes(EXAMPLE.read_bytes()[:207])
    (tmp_path / "link.mseed").symlink_to(pin)
    event = kvo.read(pin)
    for writer in WRITERS:
        for target in (pin, str(tmp_path / "link.mseed"), os.fsencode(other)):
            with pytest.raises(ValueError, match="is an event file, which is never overwritten"):
                getattr(event, writer)(target)
    assert pin.read_bytes() == EXAMPLE.read_bytes()
    assert other.read_bytes() == EXAMPLE.read_bytes()[:207]
    assert sorted(path.name for path in tmp_path.iterdir()) == ["link.mseed", "other.kvo",
                                                                 "pin.kvo"]
    event.write_sac(os.fsencode(tmp_path / "bytes.sac"))
    assert (tmp_path / "bytes.sac").stat().st_size == 632 + 4 * 4000


def test_os_errors_name_the_file(tmp_path):
    event = kvo.read(EXAMPLE)
    with pytest.raises(FileNotFoundError) as missing:
        event.write_sac(tmp_path / "nodir" / "out.sac")
    assert missing.value.filename == str(tmp_path / "nodir" / "out.sac")
    with pytest.raises(IsADirectoryError):
        event.write_sac(tmp_path)
    assert list(tmp_path.iterdir()) == []


UNDER_STRACE = """
import pathlib
event = kvo.read({example!r})
try:
    event.{writer}({target!r})
except OSError as error:
    print(type(error).__name__, error.errno, error.filename == {target!r})
"""


@pytest.mark.skipif(shutil.which("strace") is None, reason="strace is not installed")
@pytest.mark.parametrize("writer", WRITERS)
@pytest.mark.parametrize("inject, expected", [
    ("fsync:error=EIO", f"OSError {errno.EIO} True"),
    ("fsync:error=ENOSPC", f"OSError {errno.ENOSPC} True"),
    ("rename,renameat,renameat2:error=EIO", f"OSError {errno.EIO} True"),
])
def test_a_failed_replacement_keeps_the_old_file(tmp_path, writer, inject, expected):
    """A disk that reports a lost write when the bytes are synced, or a failed rename: the
    exception, the old output as it was and no other file beside it."""
    target = tmp_path / "out"
    target.write_bytes(b"an older output\n")
    call = inject.split(":")[0]
    command = [shutil.which("strace"), "-f", "-qq", "-o", "/dev/null",
               "-e", f"trace={call}", "-e", f"inject={call}:{inject.split(':', 1)[1]}",
               sys.executable, "-c", "import kvo\n" + UNDER_STRACE.format(
                   example=str(EXAMPLE), writer=writer, target=str(target))]
    run = subprocess.run(command, capture_output=True, text=True, env=os.environ)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == expected
    assert target.read_bytes() == b"an older output\n"
    assert [path.name for path in tmp_path.iterdir()] == ["out"]


def test_every_byte_reaches_a_file_object_or_an_exception_says_why():
    event = kvo.read(EXAMPLE)
    whole = io.BytesIO()
    event.write_sac(whole)

    class Sips(io.RawIOBase):
        """Takes at most 1000 bytes a call."""
        def __init__(self):
            self.taken = bytearray()

        def writable(self):
            return True

        def write(self, data):
            part = bytes(data[:1000])
            self.taken += part
            return len(part)

    sips = Sips()
    event.write_sac(sips)
    assert bytes(sips.taken) == whole.getvalue()

    read, write = os.pipe()
    try:
        os.set_blocking(write, False)
        # A pipe with room for 8192 bytes, of the 16632 of the SAC file.
        with contextlib.suppress(BlockingIOError):
            while True:
                os.write(write, bytes(65536))
        assert len(os.read(read, 8192)) == 8192
        with open(write, "wb", buffering=0, closefd=False) as pipe:
            with pytest.raises(BlockingIOError) as blocked:
                event.write_sac(pipe)
        assert blocked.value.characters_written == 8192
    finally:
        os.close(read)
        os.close(write)

    class Answers(io.RawIOBase):
        def __init__(self, answer):
            self.answer = answer

        def writable(self):
            return True

        def write(self, data):
            return self.answer

    for answer, error in [(0, OSError), (10**9, OSError), (-1, OSError), ("5", TypeError),
                          (5.0, TypeError)]:
        with pytest.raises(error, match="write"):
            event.write_sac(Answers(answer))


@pytest.mark.parametrize("writer", WRITERS)
@pytest.mark.parametrize("options, error, message", [
    ({"instrument": None}, TypeError, "the instrument code is a str, not NoneType"),
    ({"station": "\udcff"}, ValueError,
     r'station code "\udcff" holds a character other than A-Z and 0-9'),
    ({"station": "É"}, ValueError, r'station code "\xc9" holds a character other than A-Z and 0-9'),
])
def test_code_arguments_named_in_the_error(tmp_path, writer, options, error, message):
    with pytest.raises(error) as raised:
        getattr(kvo.read(EXAMPLE), writer)(tmp_path / "out", **options)
    assert str(raised.value) == message
    assert not (tmp_path / "out").exists()


@needs_mseed
@pytest.mark.parametrize("options, error, message", [
    ({"record_length": 2**40}, ValueError, "record_length 1099511627776 is far too large"),
    ({"record_length": 2**70}, ValueError,
     "record_length 1180591620717411303424 is far too large"),
    ({"record_length": 512.9}, TypeError, "record_length is an int, not float"),
    ({"record_length": "512"}, TypeError, "record_length is an int, not str"),
    ({"encoding": True}, TypeError, "encoding is an int, not bool"),
    ({"encoding": -2**31 - 1}, ValueError, "encoding -2147483649 is far too small"),
    ({"encoding": -2**31}, ValueError,
     "encoding -2147483648 is none of 1 (16-bit integers), 10 (Steim-1) and 11 (Steim-2)"),
])
def test_format_arguments_named_in_the_error(tmp_path, options, error, message):
    with pytest.raises(error) as raised:
        kvo.read(EXAMPLE).write_mseed(tmp_path / "out", **options)
    assert str(raised.value) == message
    assert not (tmp_path / "out").exists()


def test_data_that_int16_would_alter_is_refused_and_exact_data_written(tmp_path):
    event = kvo.read(EXAMPLE)
    whole = io.BytesIO()
    event.write_sac(whole)
    for data in (event.data.astype(np.float64), event.data.astype(np.int64)):
        exact = kvo.Event(event.header, data, False, event._stored_header)
        written = io.BytesIO()
        exact.write_sac(written)
        assert written.getvalue() == whole.getvalue()
    for data in (event.data + 0.5, event.data.astype(np.int64) + 65536,
                 np.full(event.data.size, np.nan)):
        altered = kvo.Event(event.header, data, False, event._stored_header)
        with pytest.raises(ValueError, match="int16 samples cannot hold exactly"):
            altered.write_sac(tmp_path / "out")
    with pytest.raises(TypeError, match="holds numbers"):
        kvo.Event(event.header, event.data.astype(object), False,
                  event._stored_header).write_sac(tmp_path / "out")
    assert not (tmp_path / "out").exists()


def test_a_replaced_header_is_not_ignored(tmp_path):
    event = kvo.read(EXAMPLE)
    event.header = kvo.read_header(EXAMPLE)
    for writer in WRITERS:
        with pytest.raises(ValueError, match="Event.header has been replaced"):
            getattr(event, writer)(tmp_path / "out")
    assert not (tmp_path / "out").exists()


# The refusals of the codes are in refusals.py's table.
@pytest.mark.parametrize("change, options, codes", [
    ({}, {}, ("XX", "PARKF", "", "HNZ")),
    ({}, {"network": "KV", "location": "00", "instrument": "H"}, ("KV", "PARKF", "00", "HHZ")),
])
def test_codes_are_those_the_writers_write(change, options, codes):
    event = kvo.read(example_with(**change))
    for wrong in ({"instrument": None}, {"station": 7}):
        with pytest.raises(TypeError, match=f"the {next(iter(wrong))} code is a str"):
            event.codes(**wrong)
    made = event.codes(**options)
    assert made == codes and made.channel == codes[3]
    written = io.BytesIO()
    event.write_sac(written, **options)
    sac = written.getvalue()
    # KNETWK, KSTNM, KHOLE (undefined when empty), KCMPNM.
    assert [sac[at:at + 8].decode().strip() for at in (608, 440, 464, 600)] == [
        made.network, made.station, made.location or "-12345", made.channel]


def test_event_time_before_the_start_is_one_answer_in_header_and_sac():
    # The example starts at 10:21:30.0; an event at 10:21:23.0 and one at 10:20:58.0 of the
    # previous hour lie before it, on its own day.
    for minute, second, before in ((21, 23, 7.0), (20, 58, 32.0)):
        event = kvo.read(example_with(event_hour=10, event_minute=minute, event_second=second,
                                      event_tenths=0))
        header = event.header
        assert (header.event_time - header.start_time).total_seconds() == -before
        written = io.BytesIO()
        event.write_sac(written)
        assert np.frombuffer(written.getvalue(), "<f4", count=1, offset=4 * 7)[0] == -before


def test_the_old_name_of_a_span_of_zero_is_the_same_refusal():
    # The name it had when a span under a second gave no rate stays.
    assert kvo.ExportRefusal.no_rate_under_a_second is kvo.ExportRefusal.no_rate_zero_span


def test_without_samples_or_a_stored_header_the_writers_refuse(tmp_path):
    with pytest.raises(kvo.ExportRefused, match="no samples") as refused:
        kvo.read(EXAMPLE, headonly=True).write_sac(tmp_path / "out")
    assert refused.value.status is None
    event = kvo.read(EXAMPLE)
    for made in (kvo.Event(event.header, event.data, False),
                 kvo.Event(event.header, event.data, False, event._stored_header.stored)):
        for operation in (made.codes, lambda: made.write_sac(tmp_path / "out")):
            with pytest.raises(ValueError, match=r"^the event holds no valid stored header"):
                operation()
    assert not (tmp_path / "out").exists()


def copies(event):
    """The event pickled, copied and deep-copied."""
    return [pickle.loads(pickle.dumps(event)), copy.copy(event), copy.deepcopy(event)]


def test_a_pickled_or_copied_event_writes_what_the_programs_write(tmp_path):
    event = kvo.read(EXAMPLE)
    subprocess.run([KVO2SAC, EXAMPLE, tmp_path / "program.sac"], check=True)
    programs = [("write_sac", (tmp_path / "program.sac").read_bytes())]
    if KVO2MSEED and kvo._kvo.has_mseed:
        subprocess.run([KVO2MSEED, EXAMPLE, tmp_path / "program.mseed"], check=True)
        programs.append(("write_mseed", (tmp_path / "program.mseed").read_bytes()))
    for made in [event] + copies(event):
        assert made.header == event.header and made.truncated is False
        np.testing.assert_array_equal(made.data, event.data)
        assert made.codes() == ("XX", "PARKF", "", "HNZ")
        for writer, expected in programs:
            written = io.BytesIO()
            getattr(made, writer)(written)
            assert written.getvalue() == expected, writer
    # The guard against a replaced header holds in a copy too.
    replaced = copies(event)[0]
    replaced.header = kvo.read_header(EXAMPLE)
    with pytest.raises(ValueError, match="Event.header has been replaced"):
        replaced.write_sac(io.BytesIO())


def test_headers_and_refusals_pickle_whole():
    header = kvo.read_header(EXAMPLE)
    for made in (pickle.loads(pickle.dumps(header)), copy.copy(header), copy.deepcopy(header)):
        assert made == header and hash(made) == hash(header) and type(made) is kvo.Header
    held = pickle.loads(pickle.dumps(kvo.read(EXAMPLE)._stored_header))
    assert held.fields() == {name: getattr(header, name) for name in kvo.scan.HEADER_FIELDS}
    with pytest.raises(kvo.InvalidEventFile) as invalid:
        kvo._kvo.StoredHeader(b"\xfd" + bytes(10))
    assert invalid.value.status is kvo.Status.too_short
    with pytest.raises(TypeError, match="^a StoredHeader is made of the stored bytes, not str$"):
        kvo._kvo.StoredHeader("\xfd")
    event = kvo.read(example_with(**NO_STATION))
    with pytest.raises(kvo.CodesRefused) as refused:
        event.codes()
    for raised in (invalid.value, refused.value):
        again = pickle.loads(pickle.dumps(raised))
        assert (type(again), str(again), again.reason, again.status) == (
            type(raised), str(raised), raised.reason, raised.status)
    assert again.codes == refused.value.codes == ("XX", "", "", "HNZ")
