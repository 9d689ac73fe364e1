"""Run by the interpreter under test, in examples/, with the package on its path: prints as JSON
what the checks of an installed package kvo look at (installed_package.py)."""

import importlib.metadata as metadata
import json
import os
import tempfile

import kvo

distribution = metadata.distribution("kvo")
groups = ("console_scripts", "obspy.plugin.waveform", "obspy.plugin.waveform.KVO")
listed = [point for group in groups for point in metadata.entry_points(group=group)
          if point.dist.name == "kvo"]
event = kvo.read("synthetic_event.kvo")
with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, "ev.mseed")
    try:
        event.write_mseed(path, network="XX", station="TEST", channel="HNZ")
        mseed = os.path.getsize(path)
    except NotImplementedError as error:
        mseed = str(error)
print(json.dumps({
    "package": os.path.dirname(kvo.__file__),
    "version": distribution.version,
    "metadata_beside": os.path.realpath(distribution.locate_file("kvo/__init__.py"))
    == os.path.realpath(kvo.__file__),
    "entry_points": sorted([point.group, point.name, point.value] for point in listed),
    "declared_entry_points": sorted([point.group, point.name, point.value]
                                    for point in distribution.entry_points),
    "mseed": mseed,
    "start_time": str(event.header.start_time),
    "samples": event.data.tolist(),
}))
