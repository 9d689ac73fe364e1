"""Event.write_mseed and Event.write_sac, read back by tools written by others (Debian's mseed2sac
and sac2mseed): the samples are those `kvo2ascii /d` lists, the start, codes and rate those of
the file and the call; the bytes are those kvo2mseed and kvo2sac write with the same options;
a refusal raises ValueError and creates nothing."""

import io
import os
import pathlib
import shutil
import subprocess

import numpy as np
import pytest

import kvo
from conftest import EXAMPLE, run_program

KVO2MSEED = os.environ.get("KVO2MSEED", "")
KVO2SAC = os.environ["KVO2SAC"]
MSEED2SAC = shutil.which("mseed2sac")
SAC2MSEED = shutil.which("sac2mseed")
needs_mseed = pytest.mark.skipif(not kvo._kvo.has_mseed or not KVO2MSEED,
                                 reason="built without libmseed")
needs_tools = pytest.mark.skipif(MSEED2SAC is None or SAC2MSEED is None,
                                 reason="mseed2sac or sac2mseed is not installed")


def exportable(comparison_set):
    """The files of the comparison set with a rate and a start that is a real time."""
    files = []
    for path in comparison_set:
        try:
            header = kvo.read_header(path)
        except kvo.InvalidEventFile:
            continue
        if header.sampling_rate and header.sampling_rate > 0 and header.start_time:
            files.append(path)
    return files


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
    files = exportable(comparison_set)
    assert len(files) >= 5
    for number, path in enumerate(files):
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


@pytest.mark.parametrize("writer", WRITERS)
@pytest.mark.parametrize("change, options, reason", [
    (None, {"station": "PARKFIELD"}, 'station code "PARKFIELD" is longer than 5 characters'),
    (None, {"network": "x1"}, 'network code "x1" holds a character other than A-Z and 0-9'),
    (None, {"channel": "HN"}, 'channel code "HN" is not 3 characters'),
    (None, {"instrument": "L"}, 'instrument code "L" is neither N nor H'),
    ((7 + 12, b"\x3c\x00"), {},  # start second 60
     "the start 2004-09-28 10:21:60.0 is no real time"),
    ((7 + 18, b"\x15\x00\x1e\x00"), {},  # end 10:21:30: no whole second
     "the file gives no sampling rate (SPS: ?): it lasts less than one whole second"),
])
def test_refusals_create_nothing(tmp_path, writer, change, options, reason):
    data = bytearray(EXAMPLE.read_bytes())
    if change is not None:
        offset, value = change
        data[offset:offset + len(value)] = value
    event = kvo.read(bytes(data))
    target = tmp_path / "out"
    with pytest.raises(ValueError) as refused:
        getattr(event, writer)(target, **options)
    assert str(refused.value) == reason
    assert not target.exists()


@needs_mseed
def test_mseed_format_and_headonly_refusals(tmp_path):
    event = kvo.read(EXAMPLE)
    target = tmp_path / "out"
    for options, reason in [
            ({"record_length": 1000}, "record length 1000 is not a power of 2 from 256 to 8192"),
            ({"encoding": 3},
             "encoding 3 is none of 1 (16-bit integers), 10 (Steim-1) and 11 (Steim-2)")]:
        with pytest.raises(ValueError, match=reason.replace("(", r"\(").replace(")", r"\)")):
            event.write_mseed(target, **options)
    with pytest.raises(ValueError, match="no samples"):
        kvo.read(EXAMPLE, headonly=True).write_mseed(target)
    with pytest.raises(TypeError):
        event.write_mseed(target, station=7)
    with pytest.raises(TypeError):
        event.write_mseed(42)
    assert not target.exists()


@pytest.mark.parametrize("change, options, codes, reason", [
    (None, {}, ("XX", "PARKF", "", "HNZ"), None),
    (None, {"network": "KV", "location": "00", "instrument": "H"},
     ("KV", "PARKF", "00", "HHZ"), None),
    ((7 + 50, b"-\x00-\x00" + b"\x00" * 26), {}, ("XX", "", "", "HNZ"),  # no station to make
     'the sensor location "--" holds no letter or digit to make a station code of; '
     "give one with -t"),
    ((7 + 32, b"X"), {"station": "ABC"}, ("XX", "ABC", "", ""),  # no channel to make
     'the sensor orientation "X" is none of Z, N and E, so no channel code can be made of it; '
     "give one with -c"),
    (None, {"station": "abc"}, ("", "", "", ""),
     'station code "abc" holds a character other than A-Z and 0-9'),
])
def test_codes_are_those_the_writers_write(change, options, codes, reason):
    data = bytearray(EXAMPLE.read_bytes())
    if change is not None:
        offset, value = change
        data[offset:offset + len(value)] = value
    event = kvo.read(bytes(data))
    if reason is not None:
        with pytest.raises(kvo.CodesRefused) as refused:
            event.codes(**options)
        assert (str(refused.value), refused.value.codes) == (reason, codes)
        assert isinstance(refused.value, ValueError)
        return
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
        data = bytearray(EXAMPLE.read_bytes())
        data[7 + 95] = 10
        data[7 + 44:7 + 50] = bytes([minute, 0, second, 0, 0, 0])
        event = kvo.read(bytes(data))
        header = event.header
        assert (header.event_time - header.start_time).total_seconds() == -before
        written = io.BytesIO()
        event.write_sac(written)
        assert np.frombuffer(written.getvalue(), "<f4", count=1, offset=4 * 7)[0] == -before
