#!/usr/bin/python3
"""Writes the designed inputs of the fuzz targets into tests/fuzz_regressions/: for event_file,
a file refused by each header check the seeds do not break, rates of the slowest bands, and
reads that fail in the prefix, the header and the samples; for command_line, argument lists at
the edges of the converter's options; for output_file, every hazard written in each way and
every mishap; for kvo2ascii_run, kvo2sac_run and kvo2mseed_run, command lines that reach each
branch of the programs' options, their batch form and their checks of the input, the outputs
and the standard streams. Each input but those of command_line is an event file and a control
block (fuzz/input_block.h, tools/eventgen/export_control.h).

    fuzz/regression_inputs.py SEEDS    SEEDS: the event-file seeds (make_event_set --fuzz-seeds)

Run again after a change of a control block's meaning; the files are kept in the repository
beside the minimised findings, and replayed by the suite."""

import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
REGRESSIONS = HERE.parent / "tests" / "fuzz_regressions"

# The hazards in the order of the table in fuzz/scratch_files.cpp, by token.
HAZARDS = "icelLdyhHprwEDFkKoOnmfzZM"
# StreamHazard in fuzz/scratch_files.h.
STREAMS = ["capture", "input", "event_file", "copy", "old_file", "closed", "full", "null",
           "terminal", "other_stream"]
REPLACEMENTS = {"in_place": 0, "whole": 1, "whole_syncing": 2}
MISHAPS = ["none", "disk_full", "flush_fails", "rename_fails", "abandoned", "pointed_at_input",
           "became_folder"]
PROBES = ["input", "event_file", "copy", "old_file", "hard_link_to_input", "empty", "read_only",
          "unnamed_copy"]


def event_of(seeds, name):
    """A seed's event file, without the control block it ends in."""
    data = (seeds / "event_file" / name).read_bytes()
    return data[:len(data) - 1 - data[-1]]


def joined(event, block):
    assert len(block) <= 255
    return event + bytes(block) + bytes([len(block)])


def with_field(event, offset, value):
    """The event with the int16 header field at `offset` (from the header's start) set."""
    data = bytearray(event)
    data[7 + offset:7 + offset + 2] = value.to_bytes(2, "little", signed=True)
    return bytes(data)


def event_file_inputs(events):
    """Each event ends in an odd byte b after its samples and a control block of one zero (the
    default export, nothing failing). b also sets where the target's stream and byte source
    fail: where b is a multiple of 3, at the event's size times b / 256, and the stream is then
    unbuffered where b is a multiple of 5 too (b = 1: no failure; b = 0: the first read)."""
    event, long = events["event"], events["long"]
    start_minute, start_hour, end_hour, end_minute = 10, 8, 16, 18
    refused_or_slow = {
        "start_minute_61": with_field(event, start_minute, 61),
        "end_hour_25": with_field(event, end_hour, 25),
        "end_minute_61": with_field(event, end_minute, 61),
        # 100 samples from a start hour far below 0 to 0:00:10: years, so the slowest bands.
        "band_r": with_field(event, start_hour, -40),
        "band_p": with_field(event, start_hour, -990),
        "band_t": with_field(event, start_hour, -9990),
        "band_q": with_field(event, start_hour, -32768),
    }
    inputs = {name: joined(data + b"\1", b"\0") for name, data in refused_or_slow.items()}
    for name, data, last in [("fails_at_the_first_read", event, 0),
                             ("fails_in_the_prefix", event, 3),
                             ("fails_in_the_header", event, 6),
                             ("fails_in_the_header_unbuffered", event, 15),
                             ("fails_in_the_samples", long, 3),
                             ("fails_in_the_samples_unbuffered", long, 15),
                             ("fails_in_the_last_block", long, 246)]:
        inputs[name] = joined(data + bytes([last]), b"\0")
    return inputs


def command_line_inputs():
    """Arguments split at zero bytes."""
    lines = {
        "lone_slash_alone": [b"/"],
        "lone_slash_after_the_paths": [b"in", b"out", b"/"],
        "upper_case_options": [b"/D", b"in"],
        "usage_among_four": [b"a", b"/?", b"b", b"c"],
        "one_empty_argument": [b""],
        "options_only": [b"/d", b"/d", b"/d"],
        "slash_and_a_zero_letter": [b"/\x01", b"in"],
    }
    return {name: b"\0".join(arguments) for name, arguments in lines.items()}


def output_file_inputs(events):
    inputs = {}
    event = events["event"]

    def add(name, token, replacement, mishap="none", fill=0, probe=0, named=b"iceplh",
            input_given=True, look_given=True, data=event):
        how = REPLACEMENTS[replacement] | 4 | (8 if input_given else 0) | (16 if look_given else 0)
        block = bytes([HAZARDS.index(token), how, MISHAPS.index(mishap), fill & 0xFF,
                       (fill >> 8) & 0xFF, fill >> 16, probe]) + named
        inputs[name] = joined(data, block)

    for replacement in REPLACEMENTS:
        for token in HAZARDS:
            add(f"{replacement}_{token}", token, replacement)
    for token in "icelhw":
        add(f"whole_{token}_no_input_given", token, "whole", input_given=False, look_given=False)
        add(f"whole_{token}_not_an_event", token, "whole", input_given=False, look_given=False,
            data=events["not_an_event"])
    add("whole_c_input_not_compared_by_looks", "c", "whole", look_given=False)
    add("whole_c_short_input", "c", "whole", data=events["short"])
    for replacement in REPLACEMENTS:
        for token in "pnfZ":
            add(f"{replacement}_{token}_disk_full_at_100", token, replacement, "disk_full", 100)
        for token in "pn":
            for mishap in MISHAPS[2:]:
                add(f"{replacement}_{token}_{mishap}", token, replacement, mishap)
    add("whole_L_rename_fails", "L", "whole", "rename_fails")
    add("whole_p_disk_full_past_the_end", "p", "whole", "disk_full", 1 << 20)
    for number, probe in enumerate(PROBES):
        add(f"probe_{probe}", "n", "whole", probe=number, named=b"iceplhrz")
        add(f"probe_{probe}_nothing_named", "n", "whole", probe=number, named=b"")
        add(f"probe_{probe}_not_an_event", "n", "whole", probe=number, named=b"cp",
            data=events["not_an_event"])
    return inputs


def command(event, arguments, out="capture", err="capture", twice=False):
    block = bytes([STREAMS.index(out), STREAMS.index(err), 1 if twice else 0])
    return joined(event, block + b"\0".join(arguments))


def program_inputs(events, onto):
    """A program's inputs, begun with the input written onto every hazard (named `onto`_x),
    and the function that adds one more."""
    inputs = {}

    def add(name, arguments, data=events["event"], **streams):
        inputs[name] = command(data, arguments, **streams)

    for token in HAZARDS:
        add(f"{onto}_{token}", [b"@i", b"@" + token.encode()])
    return inputs, add


def exporter_inputs(events, records):
    inputs, add = program_inputs(events, "one_file_onto")
    add("one_file_replaced_twice", [b"@i", b"@p"], twice=True)
    add("one_file_by_full_paths", [b"@/i", b"@/n"])
    add("batch_by_full_paths", [b"-o", b"@/o", b"@/i", b"@/e"])
    for token in "nDpEwM":
        add(f"input_{token}", [b"@" + token.encode(), b"x.out"])
    add("input_not_an_event", [b"@i", b"x.out"], data=events["not_an_event"])
    add("input_without_samples", [b"@i", b"x.out"], data=events["no_samples"])
    add("input_short_data", [b"@i", b"x.out"], data=events["short_data"])
    add("input_without_rate", [b"@i", b"x.out"], data=events["no_rate"])
    add("input_without_station", [b"@i", b"x.out"], data=events["no_station"])
    add("input_without_station_given", [b"-t", b"FUZZ", b"@i", b"x.out"],
        data=events["no_station"])
    for out in ["capture", "input", "event_file", "copy", "old_file", "closed", "full",
                "terminal", "other_stream"]:
        add(f"standard_output_{out}", [b"@i", b"-"], out=out)
    for err in STREAMS:
        add(f"standard_error_{err}", [b"@i", b"@n"], err=err)
        add(f"standard_error_{err}_refused", [b"@n", b"@n"], err=err)
    for out in ["capture", "input", "full", "closed", "old_file"]:
        add(f"help_onto_{out}", [b"-h", b"@p"], out=out)
        add(f"version_onto_{out}", [b"--version"], out=out)
    options = {
        "help_long": [b"--help"],
        "unknown_long": [b"--bogus", b"@i", b"x.out"],
        "unknown_letter": [b"-x", b"@i", b"x.out"],
        "unknown_in_cluster": [b"-qx", b"@i", b"x.out"],
        "needs_a_value": [b"@i", b"x.out", b"-n"],
        "value_missing_at_end": [b"-n"],
        "all_codes": [b"-nXX", b"-tFUZZ", b"-l00", b"-cHNZ", b"-iH", b"-q", b"@i", b"x.out"],
        "codes_in_clusters": [b"-qnXX", b"-t", b"FUZZ", b"@i", b"x.out"],
        "value_like_an_option": [b"-t", b"--help", b"@i", b"x.out"],
        "end_of_options": [b"--", b"@i", b"x.out"],
        "network_too_long": [b"-n", b"XXX", b"@i", b"x.out"],
        "station_lower_case": [b"-t", b"fuzz", b"@i", b"x.out"],
        "channel_too_short": [b"-c", b"HN", b"@i", b"x.out"],
        "instrument_unknown": [b"-i", b"X", b"@i", b"x.out"],
        "one_path": [b"@i"],
        "three_paths": [b"@i", b"x.out", b"y.out"],
        "no_arguments": [],
        "options_after_paths": [b"@i", b"x.out", b"-q"],
        "batch": [b"-o", b"@o", b"@i", b"@e"],
        "batch_folder_ends_in_slash": [b"-o@O", b"@i"],
        "batch_twice": [b"-o", b"@o", b"@i", b"@e"],
        "batch_same_name_twice": [b"-o", b"@o", b"@i", b"@c"],
        "batch_good_and_bad": [b"-o", b"@o", b"@n", b"@i", b"@p", b"@D", b"@e"],
        "batch_without_inputs": [b"-o", b"@o"],
        "batch_into_a_file": [b"-o", b"@p", b"@i"],
        "batch_into_nothing": [b"-o", b"@m", b"@i"],
        "batch_into_an_empty_name": [b"-o", b"", b"@i"],
        "batch_into_read_only_folder": [b"-o", b"@k", b"@i"],
        "batch_into_working_folder": [b"-o", b".", b"@i"],
        "batch_empty_network": [b"-n", b"", b"-o", b"@o", b"@i"],
        "batch_quiet": [b"-q", b"-o", b"@o", b"@i", b"@c", b"@e", b"@h", b"@l", b"@n"],
    }
    for name, arguments in options.items():
        add(name, arguments, twice=name.endswith("twice"))
    add("batch_progress_on_a_terminal", [b"-o", b"@o", b"@i", b"@c", b"@e", b"@h", b"@l", b"@n"],
        err="terminal")
    add("batch_many_into_one_name", [b"-o", b"@o"] + [b"@i"] * 7, err="terminal")
    if records:
        records_options = {
            "record_length_and_encoding": [b"-r", b"512", b"-e", b"10", b"@i", b"x.out"],
            "encoding_1": [b"-e1", b"@i", b"x.out"],
            "record_length_not_a_number": [b"-r", b"abc", b"@i", b"x.out"],
            "record_length_empty": [b"-r", b"", b"@i", b"x.out"],
            "record_length_far_too_large": [b"-r", b"99999999999", b"@i", b"x.out"],
            "encoding_far_too_small": [b"-e", b"-99999999999", b"@i", b"x.out"],
            "record_length_300": [b"-r", b"300", b"@i", b"x.out"],
            "encoding_3": [b"-e", b"3", b"@i", b"x.out"],
            "minus_sign_only": [b"-r", b"-", b"@i", b"x.out"],
        }
        for name, arguments in records_options.items():
            add(name, arguments)
        add("several_records", [b"-r", b"256", b"@i", b"x.out"], data=events["long"])
    return inputs


def converter_inputs(events):
    inputs, add = program_inputs(events, "dump_onto")
    arguments = {
        "dump_to_standard_output": [b"@i"],
        "data_only": [b"/d", b"@i"],
        "header_only": [b"/h", b"@i", b"x.txt"],
        "usage": [b"/?"],
        "both_flags": [b"/d", b"/h", b"@i"],
        "unknown_option": [b"/x", b"@i"],
        "no_arguments": [],
        "four_arguments": [b"@i", b"a", b"b", b"c"],
        "full_path_is_an_option": [b"@/i"],
    }
    for name, argument_list in arguments.items():
        add(name, argument_list)
    for token in "nDpEwM":
        add(f"input_{token}", [b"@" + token.encode()])
    add("input_not_an_event", [b"@i"], data=events["not_an_event"])
    add("input_short_data", [b"@i", b"x.txt"], data=events["short_data"])
    add("input_long", [b"@i", b"x.txt"], data=events["long"])
    for out in STREAMS:
        add(f"standard_output_{out}", [b"@i"], out=out)
        add(f"standard_output_{out}_usage", [b"/?"], out=out)
    for err in STREAMS:
        add(f"standard_error_{err}", [b"@i", b"x.txt"], err=err)
        add(f"standard_error_{err}_short_data", [b"@i", b"x.txt"], err=err,
            data=events["short_data"])
    add("standard_output_terminal_long", [b"@i"], out="terminal", data=events["long"])
    return inputs


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    seeds = pathlib.Path(argv[1])
    events = {
        "event": event_of(seeds, "v3_full.kvo"),
        # More samples than one read-ahead block holds (32 KiB), cut short of its count.
        "long": event_of(seeds, "v3_several_blocks.kvo")[:207 + 34000],
        "short_data": event_of(seeds, "v3_short_data.kvo"),
        "no_samples": event_of(seeds, "v3_no_data.kvo"),
        "no_rate": event_of(seeds, "v3_zero_duration_short_data.kvo"),
        "no_station": event_of(seeds, "v2_empty_texts.kvo"),
        "not_an_event": event_of(seeds, "bad_marker.kvo"),
        "short": event_of(seeds, "cut_206.kvo"),
    }
    targets = {
        "event_file": event_file_inputs(events),
        "command_line": command_line_inputs(),
        "output_file": output_file_inputs(events),
        "kvo2ascii_run": converter_inputs(events),
        "kvo2sac_run": exporter_inputs(events, records=False),
        "kvo2mseed_run": exporter_inputs(events, records=True),
    }
    for target, inputs in targets.items():
        folder = REGRESSIONS / target
        folder.mkdir(exist_ok=True)
        for old in folder.glob("designed_*"):
            old.unlink()
        for name, data in inputs.items():
            (folder / f"designed_{name}").write_bytes(data)
        print(f"{target}: {len(inputs)} inputs")


if __name__ == "__main__":
    main(sys.argv)
