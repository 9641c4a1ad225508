#!/usr/bin/python3
"""Writes the seeds of the dbf target: small sound tables, one per layout the reader meets.

Run from anywhere: fuzz/dbf/make_seeds.py. Each seed is a whole .dbf file.
"""
import os
import struct

SEEDS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")


def table(fields, records, version=0x03, count=None, end_mark=True, after_terminator=b""):
    """fields: (name, type, length, decimals); records: whole records, deletion flag first."""
    record_length = 1 + sum(f[2] for f in fields)
    header_length = 32 + 32 * len(fields) + 1 + len(after_terminator)
    out = struct.pack("<BBBBiHH20x", version, 124, 5, 3, len(records) if count is None else count,
                      header_length, record_length)
    for name, kind, length, decimals in fields:
        out += struct.pack("<11sc4xBB14x", name.encode(), kind.encode(), length, decimals)
    out += b"\x0d" + after_terminator
    for r in records:
        assert len(r) == record_length, r
        out += r
    return out + (b"\x1a" if end_mark else b"")


def put(name, data):
    with open(os.path.join(SEEDS, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(SEEDS, exist_ok=True)
    id_name = [("ID", "N", 4, 0), ("NAME", "C", 8, 0)]
    put("id_name", table(id_name, [b"    1Alpha   ", b"*   2Beta    ", b"   -3  Gamma "]))
    put("empty_table", table([("NAME", "C", 9, 0)], []))
    put("no_end_mark", table([("Name", "C", 5, 0), ("Height", "F", 8, 3)],
                             [b" P 1    12.500", b" \0\0\0\0\0********"], end_mark=False))
    put("types", table([("D", "D", 8, 0), ("L", "L", 1, 0), ("N", "N", 6, 2), ("C", "C", 3, 0)],
                       [b" 20240503T  1.25abc", b"*        ?      \0\0\0"], version=0x83))
    put("foxpro_backlink", table([("NAME", "C", 4, 0), ("I", "I", 4, 0)],
                                 [b"  ab \x01\x00\x00\x00"], version=0x30, after_terminator=bytes(263)))
    put("count_beyond_file", table(id_name, [b"    7Delta   "], count=1000))
    put("count_2_31", table(id_name, [b"    7Delta   "], count=-2**31))
    # FoxPro's binary fields: integer, double, currency, date and time; a null date.
    binary = [("I", "I", 4, 0), ("B", "B", 8, 2), ("Y", "Y", 8, 4), ("T", "T", 8, 0), ("D", "D", 8, 0)]
    put("foxpro_binary", table(binary, [
        b" " + struct.pack("<idqii", -7, 3.25, 123456789, 2460448, 47109250) + b"20240517",
        b" " + struct.pack("<idqii", 42, -0.1, -5, 0, 0) + b"00000000",
        b" " + b" " * 28 + b"        "], version=0x30, after_terminator=bytes(263)))
    put("another_version", table(id_name, [b"    1Alpha   "], version=0xFB))


if __name__ == "__main__":
    main()
