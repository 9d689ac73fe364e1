"""The module with ObsPy itself: the format KVO (read_format, obspy.read through the entry
points), Event.to_obspy, kvo.read_stream, kvo.catalog and kvo.inventory, their notes and
refusals, and what ObsPy writes of them (SAC, QuakeML, StationXML) read back by ObsPy.

Skipped as a whole where ObsPy does not import; CI runs it in a venv with ObsPy and the
package installed (scripts/check-obspy.sh), where nothing of it may skip."""

import importlib.metadata
import io
import os
import subprocess
import warnings

import numpy as np
import pytest

import kvo
from conftest import EXAMPLE, SOURCE_DIR, unless_it_waits_on
from event_files import END_AT_START, NO_STATION, START_SECOND_60, WRONG_MARKER, example_with
from kvo import obspy_plugin

obspy = pytest.importorskip("obspy")

KVO2SAC = os.environ["KVO2SAC"]
GOOD = EXAMPLE.read_bytes()
FULL = 207 + 2 * 4000
BAD_MARKER = WRONG_MARKER
SENSOR_LATITUDE_32766 = dict(sensor_latitude=(32766, 978))
TABLE_TEXT = (
    "sensor_location,network,station,location,channel,sampling_rate,elevation,sensitivity,unit\n"
    "MOUNT HAMILTON,BK,MHC,00,HN,,1283,418000,M/S**2\n"
    "MOUNT DIABLO,BK,MDC,,HN,200,1155.5,,\n")


def located(text):
    return {"sensor_location": text}


def oriented(letter):
    return {"sensor_orientation": letter}


def started(day, hour):
    """The start's day and hour; the end moves with it (the end hour is stored alone)."""
    return {"start_day": day, "start_hour": hour, "end_hour": hour}


def commented(text):
    return {"comment_v3": text}


def event_at(hour, magnitude_tenths=60):
    return {"event_hour": hour, "magnitude_tenths": magnitude_tenths}


def caught_notes(function, *args, **kwargs):
    """What function gives, and the texts of the UserWarnings it warned, in order."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = function(*args, **kwargs)
    return result, [str(w.message) for w in caught if issubclass(w.category, UserWarning)]


@pytest.fixture(autouse=True)
def fresh_ids():
    """Each test starts with a plugin that has given no id yet."""
    obspy_plugin._IDS_GIVEN.clear()
    yield
    obspy_plugin._IDS_GIVEN.clear()


@pytest.fixture
def plugin_installed():
    formats = importlib.metadata.entry_points(group="obspy.plugin.waveform")
    if "KVO" not in [entry.name for entry in formats]:
        pytest.skip("the package is not installed with its entry points (pip install .)")


@pytest.fixture
def mountains(tmp_path):
    """Two stations whose locations make the one station code MOUNT, and their table."""
    (tmp_path / "a.kvo").write_bytes(example_with(**located("MOUNT HAMILTON")))
    (tmp_path / "b.kvo").write_bytes(example_with(**located("MOUNT DIABLO")))
    (tmp_path / "stations.csv").write_text(TABLE_TEXT)
    return tmp_path


def test_read_format_gives_one_trace_as_to_obspy(tmp_path):
    stream = obspy_plugin.read_format(str(EXAMPLE))
    assert isinstance(stream, obspy.Stream) and len(stream) == 1
    trace = stream[0]
    event = kvo.read(EXAMPLE)
    np.testing.assert_array_equal(trace.data, event.data)
    stats = trace.stats
    assert (stats.network, stats.station, stats.location, stats.channel) == (
        "XX", "PARKF", "", "HNZ")
    assert stats.starttime == obspy.UTCDateTime(2004, 9, 28, 10, 21, 30)
    assert (stats.sampling_rate, stats.npts) == (100.0, 4000)
    assert stats.kvo.event_time == obspy.UTCDateTime(2004, 9, 28, 10, 21, 40, 300000)
    assert (stats.kvo.sensor_location, stats.kvo.truncated) == ("PARKFIELD VINE", False)
    assert stats.coordinates == {"latitude": 35.815, "longitude": -120.374, "elevation": None}
    assert event.to_obspy() == trace
    assert obspy_plugin.read_format(os.fsencode(EXAMPLE)) == stream
    given = obspy_plugin.read_format(EXAMPLE, network="KV", station="PY", instrument="H")[0]
    assert (given.stats.network, given.stats.station, given.stats.channel) == ("KV", "PY", "HHZ")
    assert given == event.to_obspy(network="KV", station="PY", instrument="H")
    # The trace goes out as miniSEED and comes back the same.
    stream.write(str(tmp_path / "ev.mseed"), format="MSEED")
    back = obspy.read(str(tmp_path / "ev.mseed"))[0]
    np.testing.assert_array_equal(back.data, trace.data)
    assert (back.id, back.stats.starttime, back.stats.sampling_rate) == (
        trace.id, trace.stats.starttime, trace.stats.sampling_rate)


@pytest.mark.parametrize("size, headonly, npts, data, truncated", [
    (FULL, True, 4000, 0, False), (FULL - 3001, False, 2499, 2499, True),
    (FULL - 3001, True, 2499, 0, True),
])
@pytest.mark.parametrize("kind", ["path", "BytesIO", "open file"])
def test_headonly_and_cut_files_give_one_answer_for_every_seekable_source(
        tmp_path, kind, size, headonly, npts, data, truncated):
    path = tmp_path / "ev.kvo"
    path.write_bytes(GOOD[:size])
    with open(path, "rb") as file:
        source, name = {"path": (str(path), str(path)),
                        "BytesIO": (io.BytesIO(path.read_bytes()), "<BytesIO>"),
                        "open file": (file, str(path))}[kind]
        (trace,), notes = caught_notes(obspy_plugin.read_format, source, headonly=headonly)
    assert (trace.stats.npts, trace.data.size) == (npts, data)
    # From the size, as kvo.read_headers gives it.
    assert trace.stats.kvo.truncated is truncated
    assert notes == ([] if npts == 4000 else [f"{name}: the file holds 2499 of its 4000 samples"])


def test_headonly_of_a_file_object_that_cannot_seek():
    class Unseekable(io.BytesIO):
        def seekable(self):
            return False

    (trace,), notes = caught_notes(obspy_plugin.read_format, Unseekable(GOOD[:3000]),
                                   headonly=True)
    # Its size says nothing: the header's count, truncated unknown.
    assert (trace.stats.npts, trace.stats.kvo.truncated, notes) == (4000, None, [])


@pytest.mark.parametrize("data, error, reason", [
    (example_with(**BAD_MARKER), kvo.InvalidEventFile,
     "The file does not begin with the marker byte 0xFD."),
    (example_with(**END_AT_START), kvo.ExportRefused,
     "the file gives no sampling rate: its end time is its start time (a span of 0 s); give "
     "the rate with --rate"),
    (example_with(**START_SECOND_60), kvo.ExportRefused,
     "the start 2004-09-28 10:21:60.0 is no real time"),
])
def test_plugin_refusals_name_their_file(tmp_path, data, error, reason):
    path = tmp_path / "ev.kvo"
    path.write_bytes(data)
    with pytest.raises(error) as refused:
        obspy_plugin.read_format(str(path))
    assert (refused.value.reason, refused.value.filename) == (reason, str(path))
    assert str(refused.value) == f"{path}: {reason}"
    with pytest.raises(error, match=f"^<BytesIO>: {reason[:20]}"):
        obspy_plugin.read_format(io.BytesIO(data))


def test_obspy_read_finds_the_format_and_names_a_refused_file(tmp_path, plugin_installed):
    for name in ("a.kvo", "b.kvo"):
        (tmp_path / name).write_bytes(GOOD)
    stream = obspy.read(str(tmp_path / "*.kvo"))
    assert [trace.stats._format for trace in stream] == ["KVO", "KVO"]
    (tmp_path / "c.kvo").write_bytes(example_with(**END_AT_START))
    with pytest.raises(kvo.ExportRefused, match=f"^{tmp_path / 'c.kvo'}: the file gives no "):
        obspy.read(str(tmp_path / "*.kvo"))
    # The plugin's own arguments go through obspy.read.
    (tmp_path / "c.kvo").unlink()
    stream = obspy.read(str(tmp_path / "a.kvo"), sampling_rate=50, network="KV")
    assert (stream[0].id, stream[0].stats.sampling_rate) == ("KV.PARKF..BNZ", 50.0)


def test_one_id_for_two_sensor_locations(mountains, plugin_installed):
    a, b = mountains / "a.kvo", mountains / "b.kvo"
    clash = (f"{b}: the trace id XX.MOUNT..HNZ of the sensor location 'MOUNT DIABLO' is also "
             f"that of {a} (sensor location 'MOUNT HAMILTON'): merged, the two would be one "
             "trace; a station table (stations=) gives each its own codes")
    # obspy.read hands the plugin one file at a time: it notes a file against those before.
    stream, notes = caught_notes(obspy.read, str(mountains / "*.kvo"))
    assert notes == [clash]
    assert len(stream.merge()) == 1  # what the note warns of: the two fused
    stream, notes = caught_notes(kvo.read_stream, mountains)
    assert notes == [clash]
    # Each read_stream is a read of its own.
    assert caught_notes(kvo.read_stream, a)[1] == []
    # With the table each station has its codes, and nothing is noted.
    table = mountains / "stations.csv"
    for read in (lambda: obspy.read(str(mountains / "*.kvo"), stations=str(table)),
                 lambda: kvo.read_stream(mountains, stations=table)):
        stream, notes = caught_notes(read)
        assert notes == []
        assert sorted(trace.id for trace in stream.merge()) == ["BK.MDC..HNZ", "BK.MHC.00.HNZ"]
        assert {trace.stats.station: trace.stats.sampling_rate for trace in stream} == {
            "MDC": 200.0, "MHC": 100.0}


def sac_read_back(trace):
    """stats.sac of a trace written by ObsPy as SAC and read back by ObsPy."""
    written = io.BytesIO()
    trace.write(written, format="SAC")
    written.seek(0)
    return dict(obspy.read(written, format="SAC")[0].stats.sac)


@pytest.mark.parametrize("with_table", [False, True])
def test_a_trace_written_as_sac_carries_what_kvo2sac_writes(mountains, with_table):
    source, program_sac = mountains / "a.kvo", mountains / "a.sac"
    table = ["--stations", str(mountains / "stations.csv")] if with_table else []
    subprocess.run([KVO2SAC, "-q", *table, source, program_sac], check=True)
    program = obspy.read(str(program_sac), format="SAC")[0]
    trace = kvo.read(source).to_obspy(stations=table[1] if with_table else None)
    assert trace.id == program.id
    fields = sac_read_back(trace)
    # The same as ObsPy's own copy of kvo2sac's file, which holds every field kvo2sac wrote
    # (ObsPy reads kvo2sac's undefined 16-character KEVNM as an empty name: the one field the
    # trace does not carry).
    assert fields == {name: value for name, value in sac_read_back(program).items()
                      if name != "kevnm"}
    assert {name: value for name, value in program.stats.sac.items()
            if name not in ("kevnm", "e")}.items() <= fields.items()
    expected = {"stla": 35.815, "stlo": -120.374, "evla": 35.818, "evlo": -120.366,
                "evdp": 7.9, "o": 10.3, "mag": 6.0, "imagtyp": 54, "cmpaz": 0.0,
                "cmpinc": 0.0}
    if with_table:
        expected.update(stel=1283.0, khole="00", knetwk="BK", kstnm="MHC")
    assert {name: fields.get(name) for name in expected} == pytest.approx(expected)
    assert ("stel" in fields) is with_table


def test_to_obspy_of_a_cut_file_warns_as_the_plugin(tmp_path):
    path = tmp_path / "cut.kvo"
    path.write_bytes(GOOD[:FULL - 3000])
    note = f"{path}: the file holds 2500 of its 4000 samples"
    assert caught_notes(obspy_plugin.read_format, str(path))[1] == [note]
    assert caught_notes(kvo.read(path).to_obspy)[1] == [note]
    with open(path, "rb") as file:
        event = kvo.read(file)
    assert caught_notes(event.to_obspy)[1] == [note]
    assert caught_notes(kvo.read(path.read_bytes()).to_obspy)[1] == [
        "<bytes>: the file holds 2500 of its 4000 samples"]


def test_coordinates_out_of_bounds_are_not_given_to_obspy(tmp_path):
    path = tmp_path / "far.kvo"
    path.write_bytes(example_with(**SENSOR_LATITUDE_32766))
    note = (f"{path}: the sensor latitude 32766.978 lies outside -90 to 90 degrees: taken as "
            "not given")
    (trace,), notes = caught_notes(obspy_plugin.read_format, str(path))
    assert notes == [note]
    assert trace.stats.coordinates == {"latitude": None, "longitude": -120.374,
                                       "elevation": None}
    assert trace.stats.kvo.sensor_latitude == 32766.978
    assert "stla" not in trace.stats.sac and "stla" not in sac_read_back(trace)
    # The sensor's position is no part of an origin: the Catalog takes the file as it is.
    made, notes = caught_notes(kvo.catalog, path)
    assert (notes, made[0].origins[0].latitude) == ([], 35.818)
    made, notes = caught_notes(kvo.inventory, [path, EXAMPLE])
    assert notes == [f"{path}: left out: the sensor latitude 32766.978 lies outside -90 to 90 "
                     "degrees, and a station needs a position"]
    assert [station.code for station in made[0]] == ["PARKF"]
    assert made[0][0][0].start_date == obspy.UTCDateTime(2004, 9, 28, 10, 21, 30)


def test_an_event_position_out_of_bounds_is_none_in_the_catalog(tmp_path):
    path = tmp_path / "far.kvo"
    path.write_bytes(example_with(event_latitude=(-91, 0)))
    made, notes = caught_notes(kvo.catalog, path)
    assert notes == [f"{path}: the event latitude -91.0 lies outside -90 to 90 degrees: taken "
                     "as not given"]
    origin = made[0].origins[0]
    assert (origin.latitude, origin.longitude) == (None, -120.366)
    trace = caught_notes(obspy_plugin.read_format, str(path))[0][0]
    assert "evla" not in trace.stats.sac and trace.stats.sac.evlo == -120.366


@pytest.fixture
def event_folder(tmp_path):
    """Good files of two stations and three components, and one of each refusal."""
    files = {
        "z.kvo": {}, "n.kvo": oriented("N"), "e.kvo": oriented("E"),
        "other.kvo": located("MOUNT DIABLO"),
        "bad.kvo": BAD_MARKER, "norate.kvo": END_AT_START, "start60.kvo": START_SECOND_60,
    }
    for name, changes in files.items():
        (tmp_path / name).write_bytes(example_with(**changes))
    (tmp_path / "cut.kvo").write_bytes(GOOD[:FULL - 2000])
    return tmp_path


def test_read_stream_of_a_folder_a_pattern_and_a_list(event_folder):
    stream, notes = caught_notes(kvo.read_stream, event_folder)
    assert notes == [
        f"{event_folder / 'bad.kvo'}: left out: The file does not begin with the marker byte "
        "0xFD.",
        f"{event_folder / 'cut.kvo'}: the file holds 3000 of its 4000 samples",
        f"{event_folder / 'norate.kvo'}: left out: the file gives no sampling rate: its end "
        "time is its start time (a span of 0 s); give the rate with --rate",
        f"{event_folder / 'start60.kvo'}: left out: the start 2004-09-28 10:21:60.0 is no real "
        "time"]
    # Sorted by id, then start and end (cut.kvo ends first); each trace the one the plugin
    # gives for its file.
    by_file = {name: caught_notes(obspy_plugin.read_format, str(event_folder / name))[0][0]
               for name in ("cut.kvo", "e.kvo", "n.kvo", "other.kvo", "z.kvo")}
    assert stream.traces == [by_file[name] for name in ("other.kvo", "e.kvo", "n.kvo",
                                                        "cut.kvo", "z.kvo")]
    assert [trace.id for trace in stream] == ["XX.MOUNT..HNZ", "XX.PARKF..HNE", "XX.PARKF..HNN",
                                              "XX.PARKF..HNZ", "XX.PARKF..HNZ"]
    assert kvo.read_stream(str(event_folder / "[nez].kvo")).traces == [
        by_file["e.kvo"], by_file["n.kvo"], by_file["z.kvo"]]
    listed = kvo.read_stream([event_folder / "z.kvo", str(event_folder / "other.kvo")])
    assert [trace.id for trace in listed] == ["XX.MOUNT..HNZ", "XX.PARKF..HNZ"]


@pytest.mark.parametrize("source, error, reason", [
    ("bad.kvo", kvo.InvalidEventFile, "The file does not begin with the marker byte 0xFD."),
    ("norate.kvo", kvo.ExportRefused, "the file gives no sampling rate: its end time is its "
     "start time (a span of 0 s); give the rate with --rate"),
    ("gone.kvo", FileNotFoundError, "No such file or directory"),
    ("*.sac", FileNotFoundError, "no file matches the pattern"),
])
def test_read_stream_raises_at_the_first_refusal(event_folder, source, error, reason):
    name = str(event_folder / source)
    sources = [event_folder / "z.kvo", name, event_folder / "n.kvo"]
    with pytest.raises(error) as refused:
        kvo.read_stream(sources, errors="raise")
    assert (os.fspath(refused.value.filename), reason in str(refused.value)) == (name, True)
    stream, notes = caught_notes(kvo.read_stream, sources)
    assert (len(stream), notes) == (2, [f"{name}: left out: {reason}"])
    with pytest.raises(ValueError, match='errors is "warn" or "raise", not \'ignore\''):
        kvo.read_stream(sources, errors="ignore")


def test_read_stream_of_an_empty_folder_says_so(tmp_path):
    stream, notes = caught_notes(kvo.read_stream, tmp_path)
    assert (len(stream), notes) == (0, [f"{tmp_path}: left out: the folder holds no .kvo file"])


@pytest.mark.parametrize("reader, made_of", [
    (kvo.read_stream, len),
    (kvo.catalog, len),
    (kvo.inventory, lambda inventory: len(inventory.get_contents()["channels"])),
], ids=["read_stream", "catalog", "inventory"])
def test_what_cannot_be_opened_is_left_out_unopened(tmp_path, reader, made_of):
    # A FIFO in a folder would wait for a writer; a name holding a NUL byte makes os.open
    # raise ValueError: each is one note, and the other files are read.
    (tmp_path / "a.kvo").write_bytes(EXAMPLE.read_bytes())
    os.mkfifo(tmp_path / "b.kvo")
    nul_name = str(tmp_path / "c\0.kvo")
    made, notes = unless_it_waits_on(tmp_path / "b.kvo",
                                     lambda: caught_notes(reader, [tmp_path, nul_name]))
    assert (made_of(made), notes) == (1, [
        f"{tmp_path / 'b.kvo'}: left out: a FIFO, which is read only when named alone",
        f"{nul_name}: left out: the name holds a NUL byte, which no file name can hold"])


@pytest.fixture
def origins_folder(tmp_path):
    """One origin recorded at two stations, a second origin, a file with no origin fields."""
    (tmp_path / "a.kvo").write_bytes(example_with(**located("MOUNT HAMILTON")))
    (tmp_path / "b.kvo").write_bytes(example_with(**located("MOUNT DIABLO"),
                                                  **commented("Recorded at Mount Diablo")))
    (tmp_path / "c.kvo").write_bytes(example_with(**event_at(9, 45), magnitude_type="Mw"))
    no_origin = dict(event_time_flag=-1, magnitude_tenths=0, depth_tenths=0,
                     event_latitude=(0, 0), event_longitude=(0, 0))
    (tmp_path / "d.kvo").write_bytes(example_with(**no_origin))
    (tmp_path / "x.kvo").write_bytes(example_with(**BAD_MARKER))
    return tmp_path


def test_catalog_one_event_per_origin(origins_folder):
    made, notes = caught_notes(kvo.catalog, origins_folder)
    assert notes == [f"{origins_folder / 'x.kvo'}: left out: The file does not begin with the "
                     "marker byte 0xFD."]
    assert [str(event.resource_id) for event in made] == [
        "smi:local/kvo/event/a37e6b9b0e6c9d605da8", "smi:local/kvo/event/a0fc6c236961d13b48ec"]
    early, late = made
    # The origin before the other: 09:21:40.3, 4.5 Mw, from c.kvo alone.
    assert (early.origins[0].time, early.magnitudes[0].mag,
            early.magnitudes[0].magnitude_type) == (
        obspy.UTCDateTime(2004, 9, 28, 9, 21, 40, 300000), 4.5, "Mw")
    origin = late.origins[0]
    assert (origin.time, origin.latitude, origin.longitude, origin.depth) == (
        obspy.UTCDateTime(2004, 9, 28, 10, 21, 40, 300000), 35.818, -120.366, 7900.0)
    magnitude = late.magnitudes[0]
    assert (magnitude.mag, magnitude.magnitude_type, magnitude.origin_id) == (
        6.0, "ML", origin.resource_id)
    assert (late.preferred_origin(), late.preferred_magnitude()) == (origin, magnitude)
    # Both stations' comments, each once.
    assert [comment.text for comment in late.comments] == [
        "Synthetic test event made by make_event_file", "Recorded at Mount Diablo"]
    assert str(origin.resource_id) == "smi:local/kvo/origin/a0fc6c236961d13b48ec"
    # The same files give the same ids, and QuakeML gives back the same Catalog.
    again = kvo.catalog(origins_folder / "[abcd].kvo")
    assert again == made and str(again.resource_id) == str(made.resource_id)
    written = io.BytesIO()
    made.write(written, format="QUAKEML")
    written.seek(0)
    assert obspy.read_events(written) == made


def test_inventory_of_stations_channels_and_their_sensitivity(event_folder):
    table = event_folder / "stations.csv"
    table.write_text(TABLE_TEXT.replace("MOUNT HAMILTON", "PARKFIELD VINE"))
    (event_folder / "later.kvo").write_bytes(example_with(**started(29, 11)))
    made, notes = caught_notes(kvo.inventory, event_folder, stations=table)
    assert [note.split(": left out: ")[0] for note in notes] == [
        str(event_folder / name) for name in ("bad.kvo", "norate.kvo", "start60.kvo")]
    (network,) = made
    assert network.code == "BK"
    assert [(station.code, station.site.name, station.latitude, station.longitude,
             station.elevation) for station in network] == [
        ("MDC", "MOUNT DIABLO", 35.815, -120.374, 1155.5),
        ("MHC", "PARKFIELD VINE", 35.815, -120.374, 1283.0)]
    channels = [(channel.location_code, channel.code, channel.azimuth, channel.dip,
                 channel.sample_rate, channel.start_date, channel.end_date)
                for channel in network[1]]
    first, last = obspy.UTCDateTime(2004, 9, 28, 10, 21, 30), obspy.UTCDateTime(2004, 9, 28,
                                                                                 10, 22, 10)
    assert channels == [
        ("00", "HNE", 90.0, 0.0, 100.0, first, last),
        ("00", "HNN", 0.0, 0.0, 100.0, first, last),
        # z.kvo, cut.kvo and later.kvo: from the first start to the last end.
        ("00", "HNZ", 0.0, -90.0, 100.0, first, obspy.UTCDateTime(2004, 9, 29, 11, 22, 10))]
    assert network[0][0].response is None  # the table gives MOUNT DIABLO no sensitivity
    sensitivity = network[1][0].response.instrument_sensitivity
    assert (sensitivity.value, sensitivity.input_units, sensitivity.output_units) == (
        418000.0, "M/S**2", "COUNTS")
    # remove_sensitivity works on the plugin's trace of every file of the station.
    for name in ("z.kvo", "later.kvo", "e.kvo"):
        trace = obspy.read(str(event_folder / name), format="KVO", stations=str(table))[0]
        counts = trace.data.copy()
        trace.remove_sensitivity(made)
        np.testing.assert_array_equal(trace.data, counts / 418000.0)
    written = io.BytesIO()
    made.write(written, format="STATIONXML")
    written.seek(0)
    assert obspy.read_inventory(written, format="STATIONXML") == made


def test_inventory_without_a_table_and_of_files_without_codes(tmp_path):
    (tmp_path / "a.kvo").write_bytes(GOOD)
    (tmp_path / "b.kvo").write_bytes(example_with(**NO_STATION))
    made, notes = caught_notes(kvo.inventory, tmp_path)
    assert notes == [f"{tmp_path / 'b.kvo'}: left out: the sensor location \"--\" holds no "
                     "letter or digit to make a station code of; give one with -t"]
    channel = made[0][0][0]
    assert (made[0].code, made[0][0].code, made[0][0].elevation, channel.code,
            channel.response) == ("XX", "PARKF", 0.0, "HNZ", None)


def test_the_example_folder_as_quakeml_and_stationxml(tmp_path):
    examples = SOURCE_DIR / "examples"
    made = {"QUAKEML": kvo.catalog(examples),
            "STATIONXML": kvo.inventory(examples, stations=examples / "stations.csv")}
    (event,) = made["QUAKEML"]
    assert (event.origins[0].time, event.magnitudes[0].mag) == (
        obspy.UTCDateTime(2004, 9, 28, 10, 21, 40, 300000), 6.0)
    inventory = made["STATIONXML"]
    assert inventory.get_contents()["channels"] == ["KV.PKV.00.HNZ"]
    station = inventory[0][0]
    assert (station.elevation, station[0].response.instrument_sensitivity.value) == (410.0,
                                                                                    1670.0)
    for xml_format, made_object in made.items():
        path = tmp_path / f"example.{xml_format.lower()}"
        made_object.write(str(path), format=xml_format)
        read_back = (obspy.read_events if xml_format == "QUAKEML" else obspy.read_inventory)
        assert read_back(str(path), format=xml_format) == made_object


def test_kvo_quakeml_and_stationxml(tmp_path, capsys, origins_folder):
    from kvo.cli import main

    quakeml, stationxml = tmp_path / "events.xml", tmp_path / "stations.xml"
    assert main(["quakeml", str(origins_folder / "[abc].kvo"), "-o", str(quakeml)]) == 0
    assert obspy.read_events(str(quakeml)) == kvo.catalog(origins_folder / "[abc].kvo")
    (origins_folder / "stations.csv").write_text(TABLE_TEXT)
    assert main(["stationxml", str(origins_folder), "--stations",
                 str(origins_folder / "stations.csv"), "-o", str(stationxml)]) == 1
    _, err = capsys.readouterr()
    assert err == (f"kvo: {origins_folder / 'x.kvo'}: left out: The file does not begin with "
                   "the marker byte 0xFD.\n")
    back = obspy.read_inventory(str(stationxml))
    assert back.get_contents()["channels"] == ["BK.MDC..HNZ", "BK.MHC.00.HNZ", "XX.PARKF..HNZ"]
    # A table refused is said with its file, line and field, and nothing is written.
    bad = origins_folder / "bad.csv"
    bad.write_text("sensor_location,network\nMOUNT DIABLO,bk\n")
    assert main(["stationxml", str(origins_folder / "a.kvo"), "--stations", str(bad), "-o",
                 str(tmp_path / "none.xml")]) == 1
    assert capsys.readouterr().err.startswith(f"kvo: --stations: {bad}:2: network: ")
    assert not (tmp_path / "none.xml").exists()
    # The output is written as the exporters write theirs: never over an event file.
    assert main(["quakeml", str(origins_folder / "a.kvo"), "-o",
                 str(origins_folder / "b.kvo")]) == 1
    assert "b.kvo" in capsys.readouterr().err
    assert (origins_folder / "b.kvo").read_bytes()[:1] == b"\xfd"
