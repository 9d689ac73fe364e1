# kvo.Header's fields, which the package makes at run time of the extension's list of them
# (_kvo.StoredHeader.field_list), spelled out for editors and type checkers in that order.
# python/tests/test_stubs.py holds them to the list.
import datetime
from dataclasses import dataclass
from typing import Optional

# (name, type, may be None) of each field, in order; the names alone.
FIELDS: tuple[tuple[str, type, bool], ...]
FIELD_NAMES: tuple[str, ...]

@dataclass(frozen=True)
class Header:
    start_time: Optional[datetime.datetime]
    end_time: Optional[datetime.datetime]
    sample_count: int
    sampling_rate: Optional[float]
    sps: Optional[float]
    comment: str
    ad_base: int
    ad_bits: Optional[int]
    data_minimum: int
    data_maximum: int
    sensor_location: str
    sensor_latitude: float
    sensor_longitude: float
    sensor_orientation: str
    event_latitude: Optional[float]
    event_longitude: Optional[float]
    event_time: Optional[datetime.datetime]
    magnitude_type: Optional[str]
    magnitude: Optional[float]
    depth: Optional[float]
    version: int
