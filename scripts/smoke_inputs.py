"""Inputs for the Windows stage's comparison of lodrin-convert.exe with the Linux build, written
into the folder given as the first argument: a shape file set of every shape type that
tests/cli/write_all_types.py does not write (pyshp), GCP files with decimal commas and with
header, comment and empty lines, and a large GCP file of the point count given as the second
argument."""
import os
import sys

import shapefile

folder = sys.argv[1]
large_points = int(sys.argv[2])

# Two parts each, with negative and fractional coordinates; Z and M differ per vertex.
PARTS = [[(0.5, 0.25), (10.125, -3.5), (20.0, 7.75)], [(-100.5, 2000.25), (-99.0, 2001.5)]]


def z(i):
    return 100.0 + i * 0.5


def m(i):
    return -1.0 - i


def flat(parts):
    return [p for part in parts for p in part]


def with_z(parts):
    i = iter(range(100))
    return [[(x, y, z(next(i))) for x, y in part] for part in parts]


def with_m(parts):
    i = iter(range(100))
    return [[(x, y, m(next(i))) for x, y in part] for part in parts]


def with_zm(parts):
    i = iter(range(100))
    out = []
    for part in parts:
        row = []
        for x, y in part:
            k = next(i)
            row.append((x, y, z(k), m(k)))
        out.append(row)
    return out


def shapes(w, kind):
    points = flat(PARTS)
    if kind == "null":
        w.null()
    elif kind == "point":
        for x, y in points:
            w.point(x, y)
            w.record(1)
        return
    elif kind == "pointz":
        for k, (x, y) in enumerate(points):
            w.pointz(x, y, z(k), m(k))
            w.record(1)
        return
    elif kind == "polyline":
        w.line(PARTS)
    elif kind == "polygon":
        w.poly([part + [part[0]] for part in PARTS])
    elif kind == "multipoint":
        w.multipoint(points)
    elif kind == "polylinez":
        w.linez(with_zm(PARTS))
    elif kind == "polylinem":
        w.linem(with_m(PARTS))
    elif kind == "polygonm":
        w.polym(with_m([part + [part[0]] for part in PARTS]))
    elif kind == "multipointm":
        w.multipointm(flat(with_m(PARTS)))
    w.record(1)
    # A second record, so that numbering runs on over records.
    if kind == "polyline":
        w.line([[(1.0, 1.0), (2.0, 2.0)]])
        w.record(2)


TYPES = {
    "null": shapefile.NULL, "point": shapefile.POINT, "polyline": shapefile.POLYLINE,
    "polygon": shapefile.POLYGON, "multipoint": shapefile.MULTIPOINT, "pointz": shapefile.POINTZ,
    "polylinez": shapefile.POLYLINEZ, "polylinem": shapefile.POLYLINEM, "polygonm": shapefile.POLYGONM,
    "multipointm": shapefile.MULTIPOINTM,
}
for kind, shape_type in TYPES.items():
    with shapefile.Writer(os.path.join(folder, "shp_" + kind), shapeType=shape_type) as w:
        w.field("ID", "N")
        shapes(w, kind)


def write(name, text):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(text.encode("latin-1"))


write("gcp_comma.gcp",
      "p1\tYes\t0,000\t0,000\t512345,678\t6123456,789\t12,5\r\n"
      "p2\tNo\t1,5\t2,5\t-0,125\t1e3\t0\r\n"
      "p3\tYes\t0\t0\t3,14159265358979\t-2,71828\t0\r\n")
write("gcp_mixed.gcp",
      ";S=Survey\r\n;D=2024-01-01\r\n;P=UTM 33N\r\n"
      "\r\n; a comment\n"
      "a\tYes\t0.000\t0.000\t12.500\t731.250\t0.000\n"
      "b\tNo\t5\t6\t  -1.0e2 \t 2.5e-3\t9\r\n"
      "c\tYes\t0\t0\tnot-a-number\t42\t0\n"
      "d \u00e9t\u00e9\tYes\t0\t0\t1.7976931348623157e309\t-0.0\t0")
with open(os.path.join(folder, "gcp_large.gcp"), "w", newline="") as f:
    for i in range(large_points):
        f.write(f"{i}\tYes\t     0.000\t     0.000\t{500000 + i * 0.125:10.3f}\t{6000000 - i * 0.5:10.3f}"
                f"\t{i % 1000:10.3f}\r\n")
