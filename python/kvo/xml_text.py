"""A stored text as the XML that ObsPy writes of kvo.catalog and kvo.inventory (QuakeML,
StationXML) can hold it."""

import re

# The characters of a stored (Latin-1) text that XML 1.0 cannot hold: the control characters
# but tab, line feed and carriage return.
_NOT_IN_XML = re.compile(r"[\x00-\x08\x0b\x0c\x0e-\x1f]")


def xml_text(text):
    """A stored text as QuakeML and StationXML can hold it: a character XML cannot hold as
    its escape (\\x01), every other as it is."""
    return _NOT_IN_XML.sub(lambda match: f"\\x{ord(match.group()):02x}", text)
