#!/usr/bin/python3
"""Prints a Windows version resource (VS_VERSIONINFO), read raw from standard input as
`wrestool -x --raw -t 16` gives it, one "name: value" line each: the fixed file and product
versions, every string of every StringFileInfo block (prefixed with the block's language and
code page), and the Translation entries. Ends with status 1 on a resource it cannot walk.

Usage: wrestool -x --raw -t 16 -n 1 program.exe | scripts/version_resource.py
"""
import struct
import sys

FIXED_SIGNATURE = 0xFEEF04BD
TEXT = 1


def aligned(offset):
    return (offset + 3) & ~3


def node(data, at):
    """The node at offset at: (key, kind, value bytes, offset of its children, its end)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    if length < 6 or end > len(data):
        raise ValueError(f"node at {at} of length {length} runs past {len(data)} bytes")
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
        if key_end >= end:
            raise ValueError(f"key of the node at {at} has no end")
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = aligned(key_end + 2)
    # A text value's length counts UTF-16 units, a binary one's bytes.
    value_size = value_length * 2 if kind == TEXT else value_length
    value = data[value_at:value_at + value_size]
    return key, kind, value, aligned(value_at + value_size), end


def children(data, at, end):
    while at < end:
        child = node(data, at)
        yield child
        at = aligned(child[4])


def version(high, low):
    return f"{high >> 16}.{high & 0xFFFF}.{low >> 16}.{low & 0xFFFF}"


def main():
    data = sys.stdin.buffer.read()
    try:
        key, _, fixed, at, end = node(data, 0)
        if key != "VS_VERSION_INFO":
            raise ValueError(f"the resource is {key!r}, not VS_VERSION_INFO")
        signature, _, file_high, file_low, product_high, product_low = struct.unpack_from(
            "<6I", fixed)
        if signature != FIXED_SIGNATURE:
            raise ValueError(f"fixed part signature {signature:#x}")
        print(f"fixed file version: {version(file_high, file_low)}")
        print(f"fixed product version: {version(product_high, product_low)}")
        for block, _, _, block_at, block_end in children(data, at, end):
            for table, _, value, table_at, table_end in children(data, block_at, block_end):
                if block == "StringFileInfo":
                    for name, _, text, _, _ in children(data, table_at, table_end):
                        print(f"{table} {name}: {text.decode('utf-16-le').rstrip(chr(0))}")
                elif block == "VarFileInfo" and table == "Translation":
                    # Pairs of language and code page, as the StringFileInfo blocks are named.
                    for language, code_page in struct.iter_unpack("<HH", value):
                        print(f"Translation: {language:04X}{code_page:04X}")
    except (ValueError, struct.error, UnicodeDecodeError) as error:
        print(f"not a version resource: {error}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
