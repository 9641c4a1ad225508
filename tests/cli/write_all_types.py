"""Test peer for lodrin-convert --all-types: writes PolygonZ, MultiPointZ, PointM and MultiPatch
shape files with pyshp into the folder given as the first argument, reads them back with pyshp
and prints every vertex as "<file> <x> <y> <z>" in file order (z 0 for a type without Z)."""
import os
import sys

import shapefile

folder = sys.argv[1]


def write(name, shape_type, add):
    with shapefile.Writer(os.path.join(folder, name), shapeType=shape_type) as w:
        w.field("ID", "N")
        add(w)


def polygonz(w):
    w.polyz([[[0.5, 0.5, 10.25], [0.5, 4.5, 11.5], [4.5, 4.5, 12.75], [0.5, 0.5, 10.25]],
             [[1.5, 1.5, 20.5], [2.5, 1.5, 21.5], [2.5, 2.5, 22.5], [1.5, 1.5, 20.5]]])
    w.record(1)
    w.polyz([[[100.0, 200.0, -3.5], [101.0, 200.0, -4.5], [101.0, 201.0, -5.5], [100.0, 200.0, -3.5]]])
    w.record(2)


def multipointz(w):
    w.multipointz([[1.25, 2.5, 3.75], [4.0, 5.0, 6.0], [-7.5, -8.5, -9.5]])
    w.record(1)
    w.multipointz([[512345.5, 6123456.25, 99.125]])
    w.record(2)


def pointm(w):
    for i, (x, y, m) in enumerate([(10.5, 20.25, 1.0), (-30.75, 40.5, 2.0), (50.0, 60.0, 3.0)]):
        w.pointm(x, y, m)
        w.record(i)


def multipatch(w):
    w.multipatch([[[0.0, 0.0, 1.0], [1.0, 0.0, 2.0], [0.0, 1.0, 3.0], [1.0, 1.0, 4.0]],
                  [[5.0, 5.0, 0.5], [6.0, 5.0, 0.25], [5.5, 6.0, 0.125]]],
                 partTypes=[shapefile.TRIANGLE_STRIP, shapefile.TRIANGLE_FAN])
    w.record(1)


files = [("polygonz", shapefile.POLYGONZ, polygonz), ("multipointz", shapefile.MULTIPOINTZ, multipointz),
         ("pointm", shapefile.POINTM, pointm), ("multipatch", shapefile.MULTIPATCH, multipatch)]
for name, shape_type, add in files:
    write(name, shape_type, add)

for name, _, _ in files:
    with shapefile.Reader(os.path.join(folder, name)) as r:
        for shape in r.iterShapes():
            zs = getattr(shape, "z", None) or [0.0] * len(shape.points)
            for (x, y), z in zip(shape.points, zs):
                print(f"{name} {x!r} {y!r} {z!r}")
