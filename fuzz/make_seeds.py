#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets: fuzz/make_seeds.py (run from anywhere).

Shape seeds are written with pyshp (Debian's python3-pyshp), one small set per shape type,
plus a few hand-made pairs the reader treats specially. Each seed is the target's input form:
two bytes (little-endian) with the .shp length, the .shp, then the .shx.
"""
import io
import os
import struct

import shapefile

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(HERE, target, "seeds")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def shape_seed(shp, shx):
    assert len(shp) < 65536
    return struct.pack("<H", len(shp)) + shp + shx


def pyshp_pair(shape_type, add):
    shp, shx, dbf = io.BytesIO(), io.BytesIO(), io.BytesIO()
    w = shapefile.Writer(shp=shp, shx=shx, dbf=dbf, shapeType=shape_type)
    w.field("NAME", "C", 9)
    add(w)
    w.close()
    return shp.getvalue(), shx.getvalue()


LINE = [[(1.0, 2.0), (3.0, 4.0), (5.0, 6.5)], [(7.0, 8.0), (9.0, 10.0)]]
LINE_Z = [[(1.0, 2.0, 3.0, 4.0), (5.0, 6.0, 7.0, 8.0), (9.0, 10.0, 11.0, 12.0)]]
RING = [[(0.0, 0.0), (0.0, 1.0), (1.0, 1.0), (1.0, 0.0), (0.0, 0.0)]]
RING_Z = [[(0.0, 0.0, 1.0, 2.0), (0.0, 1.0, 1.0, 2.0), (1.0, 1.0, 1.0, 2.0), (0.0, 0.0, 1.0, 2.0)]]
MULTI = [(1.0, 1.0), (2.0, 2.0), (3.0, 5.0), (-4.0, 0.25)]
MULTI_Z = [(1.0, 1.0, 3.0, 4.0), (2.0, 2.0, 5.0, 6.0)]


def records(w, method, *shapes):
    for i, shape in enumerate(shapes):
        getattr(w, method)(*shape) if isinstance(shape, tuple) else getattr(w, method)(shape)
        w.record(str(i + 1))


def seeds_shape():
    sets = {
        "type01_point": (shapefile.POINT, lambda w: records(w, "point", (1.5, 2.5), (-3.0, 4e6))),
        "type03_polyline": (shapefile.POLYLINE, lambda w: records(w, "line", LINE, [LINE[1]])),
        "type05_polygon": (shapefile.POLYGON, lambda w: records(w, "poly", RING)),
        "type08_multipoint": (shapefile.MULTIPOINT, lambda w: records(w, "multipoint", MULTI)),
        "type11_pointz": (shapefile.POINTZ, lambda w: records(w, "pointz", (1.0, 2.0, 3.0, 4.0), (5.0, 6.0, 7.0, 8.0))),
        "type13_polylinez": (shapefile.POLYLINEZ, lambda w: records(w, "linez", LINE_Z)),
        "type15_polygonz": (shapefile.POLYGONZ, lambda w: records(w, "polyz", RING_Z)),
        "type18_multipointz": (shapefile.MULTIPOINTZ, lambda w: records(w, "multipointz", MULTI_Z)),
        "type21_pointm": (shapefile.POINTM, lambda w: records(w, "pointm", (1.0, 2.0, 3.0))),
        "type23_polylinem": (shapefile.POLYLINEM, lambda w: records(w, "linem", [[(1.0, 2.0, 3.0), (4.0, 5.0, 6.0)]])),
        "type25_polygonm": (shapefile.POLYGONM, lambda w: records(w, "polym", [[(0.0, 0.0, 1.0), (0.0, 1.0, 1.0), (1.0, 1.0, 1.0), (0.0, 0.0, 1.0)]])),
        "type28_multipointm": (shapefile.MULTIPOINTM, lambda w: records(w, "multipointm", [(1.0, 1.0, 2.0)])),
        "type31_multipatch": (shapefile.MULTIPATCH, lambda w: (w.multipatch(RING_Z, partTypes=[shapefile.TRIANGLE_STRIP]), w.record("1"))),
        "type00_null": (shapefile.NULL, lambda w: records(w, "null", ())),
    }
    for name, (shape_type, add) in sets.items():
        try:
            shp, shx = pyshp_pair(shape_type, add)
        except Exception as error:  # a pyshp without one of the types: skip that seed
            print("skipped", name, error)
            continue
        put("shape", name, shape_seed(shp, shx))

    # Hand-made: a PolyLineZ record that ends after its Z values (no M range, no M array), and
    # a null record inside a PolyLine file.
    def header(shape_type, length_words, box=(1.0, 2.0, 9.0, 10.0)):
        return (struct.pack(">i5ii", 9994, 0, 0, 0, 0, 0, length_words) + struct.pack("<ii", 1000, shape_type)
                + struct.pack("<4d", *box) + struct.pack("<4d", 0, 0, 0, 0))

    pts = [(1.0, 2.0), (5.0, 6.0), (9.0, 10.0)]
    content = struct.pack("<i4dii", 13, 1.0, 2.0, 9.0, 10.0, 1, 3) + struct.pack("<i", 0)
    content += b"".join(struct.pack("<2d", *p) for p in pts) + struct.pack("<2d", 3.0, 11.0) + struct.pack("<3d", 3.0, 7.0, 11.0)
    rec = struct.pack(">ii", 1, len(content) // 2) + content
    shp = header(13, (100 + len(rec)) // 2) + rec
    shx = header(13, 54) + struct.pack(">ii", 50, len(content) // 2)
    put("shape", "polylinez_without_m", shape_seed(shp, shx))

    null = struct.pack("<i", 0)
    line = struct.pack("<i4dii", 3, 1.0, 2.0, 9.0, 10.0, 2, 3) + struct.pack("<ii", 0, 1) + b"".join(struct.pack("<2d", *p) for p in pts)
    rec1 = struct.pack(">ii", 1, len(null) // 2) + null
    rec2 = struct.pack(">ii", 2, len(line) // 2) + line
    shp = header(3, (100 + len(rec1) + len(rec2)) // 2) + rec1 + rec2
    shx = header(3, 58) + struct.pack(">iiii", 50, len(null) // 2, (100 + len(rec1)) // 2, len(line) // 2)
    put("shape", "polyline_with_null_record", shape_seed(shp, shx))


def seeds_gcp():
    put("gcp", "plain", b"1\tYes\t     0.000\t     0.000\t   100.500\t   200.250\t     3.000\r\n"
                        b"2\tNo\t     1.000\t     2.000\t   101.000\t   201.000\t     0.000\r\n")
    put("gcp", "headers", b";S=scale\r\n;D=datum\r\n;P=projection\r\nP1\tYes\t0\t0\t1\t2\t3\r\n")
    put("gcp", "indented", b"\t\t\tA\tYes\t1.000\t2.000\t3.000\t4.000\t5.000\r\n\t\t\tB\tNo\t1\t2\t3\t4\t5\r\n")
    put("gcp", "commas_spaces", b"P1  yes  1,5  2,25   3,0 4,75 -5,5\nP2 YES 1e3 -2E-2 .5 5. +7\n")
    put("gcp", "byte26", b"A Yes 1 2 3 4 5\r\n\x1aB Yes 1 2 3 4 5\r\nC\x1aD\r\n")
    put("gcp", "comments_blanks", b"; comment\r\n\r\n ;name Yes 1 2 3 4 5\r\n;s=lower\r\nonlyname\r\n   \t \r\n")
    put("gcp", "xyz_columns", b"header line\r\nP1 100.0 200.0 10.0\r\nP2 101,5 201,5 11\r\n")
    put("gcp", "odd_numbers", b"N Yes 1.2.3 abc 1e999 -1e-999 1,2,3 + - . e5\r\n")
    put("gcp", "byte_order_mark", b"\xef\xbb\xbf;S=scale\r\nP1\tYes\t0\t0\t1\t2\t3\r\n")
    put("gcp", "cr_only_fields", b"P1\tYes\t0\t0\t5\t6\t7\t\rP2\tYes\t0\t0\t5\t6\t7\t\r"
                                 b"P3 Yes 0 0 1 2 3 4 5\r\r\nP4 Yes 0 0 1 2 3 \t \r\n")


def seeds_numbers():
    for i, text in enumerate([b"1.5", b" -2,25\t", b"+.5e-3", b"1e308", b"1e-320", b"123456789012345678901234567890",
                              b"0.1", b"-0", b".", b"1.2.3", b"12,5.0", b"\t3E+7 ", b"nan", b"0x1p3",
                              b"A Yes 1 2 3 4 5", b"  a \t b,c;d  "]):
        put("numbers", "text%02d" % i, bytes([i * 17 % 256]) + text)
    put("numbers", "double_values", bytes([3]) + struct.pack("<d", 1234.5678) + struct.pack("<d", -0.0005))
    put("numbers", "double_huge", bytes([9]) + struct.pack("<d", 1.7e308))
    put("numbers", "double_small", bytes([5]) + struct.pack("<d", 4.9e-324))


def dbf_table(version, names, field_len=9):
    header_len = 32 + 32 + 1
    rec_len = 1 + field_len
    head = struct.pack("<BBBBIHH20x", version, 124, 5, 3, len(names), header_len, rec_len)
    desc = b"NAME".ljust(11, b"\0") + b"C" + struct.pack("<I", 1) + bytes([field_len, 0]) + bytes(14)
    recs = b"".join(b" " + n.ljust(field_len) for n in names)
    return head + desc + b"\r" + recs + b"\x1a"


def two_field_table():
    head = struct.pack("<BBBBIHH20x", 3, 99, 12, 31, 1, 32 + 64 + 1, 1 + 4 + 6)
    d1 = b"ID".ljust(11, b"\0") + b"N" + struct.pack("<I", 1) + bytes([4, 0]) + bytes(14)
    d2 = b"CODE".ljust(11, b"\0") + b"C" + struct.pack("<I", 5) + bytes([6, 0]) + bytes(14)
    return head + d1 + d2 + b"\r" + b"    1ABCDEF" + b"\x1a"


def seeds_dbase():
    put("dbase", "empty_table", bytes([0]) + dbf_table(3, []))
    put("dbase", "three_records", bytes([2]) + dbf_table(3, [b"1", b"2", b"3"]))
    put("dbase", "memo_table", bytes([1 | 2 | 4]) + dbf_table(131, [b"a"]))
    put("dbase", "memo_missing", bytes([0]) + dbf_table(131, [b"a"]))
    put("dbase", "two_fields", bytes([6]) + two_field_table())
    put("dbase", "trailing_bytes", bytes([2]) + dbf_table(3, [b"x"]) + b"garbage after the end mark")
    put("dbase", "not_a_table", bytes([0]) + b"\x30" + dbf_table(3, [b"1"])[1:])


if __name__ == "__main__":
    seeds_shape()
    seeds_gcp()
    seeds_numbers()
    seeds_dbase()
