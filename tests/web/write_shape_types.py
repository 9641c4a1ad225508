"""Writes one shape file of every shape type with pyshp into the folder given as the first
argument (point_t.shp, polylinez_t.shp, ...), each with a numeric and a text field, a null shape
among the records, and coordinates of many digits, for the byte comparisons of the web module."""
import os
import sys

import shapefile

folder = sys.argv[1]
XY = [(512345.678, 6123456.789), (-0.5, 1e-7), (123.25, -45.125), (99999.999999, 0.1)]
XYZ = [(x, y, z) for (x, y), z in zip(XY, (101.25, -3.5, 0.0, 1234.5678))]
XYM = [(x, y, m) for (x, y), m in zip(XY, (1.0, 2.5, None, 4.0))]


def fields(w):
    w.field("ID", "N", size=6)
    w.field("NAME", "C", size=20)
    w.field("VALUE", "N", size=12, decimal=3)


def write(name, shape_type, shapes):
    with shapefile.Writer(os.path.join(folder, name), shapeType=shape_type) as w:
        fields(w)
        for i, add in enumerate(shapes):
            add(w)
            w.record(i + 1, f"P{i + 1}", i * 1.5)
        w.null()
        w.record(99, "none", 0)


def parts(points):
    return [points[:2], points[2:]]


def ring(points):
    return [list(points) + [points[0]]]


types = [
    ("point_t", shapefile.POINT, [lambda w, p=p: w.point(*p) for p in XY]),
    ("polyline_t", shapefile.POLYLINE, [lambda w: w.line(parts(XY))]),
    ("polygon_t", shapefile.POLYGON, [lambda w: w.poly(ring(XY[:3]))]),
    ("multipoint_t", shapefile.MULTIPOINT, [lambda w: w.multipoint(XY)]),
    ("pointz_t", shapefile.POINTZ, [lambda w, p=p: w.pointz(*p) for p in XYZ]),
    ("polylinez_t", shapefile.POLYLINEZ, [lambda w: w.linez(parts(XYZ))]),
    ("polygonz_t", shapefile.POLYGONZ, [lambda w: w.polyz(ring(XYZ[:3]))]),
    ("multipointz_t", shapefile.MULTIPOINTZ, [lambda w: w.multipointz(XYZ)]),
    ("pointm_t", shapefile.POINTM, [lambda w, p=p: w.pointm(*p) for p in XYM]),
    ("polylinem_t", shapefile.POLYLINEM, [lambda w: w.linem(parts(XYM))]),
    ("polygonm_t", shapefile.POLYGONM, [lambda w: w.polym(ring(XYM[:3]))]),
    ("multipointm_t", shapefile.MULTIPOINTM, [lambda w: w.multipointm(XYM)]),
    ("multipatch_t", shapefile.MULTIPATCH,
     [lambda w: w.multipatch([XYZ, XYZ[:3]], partTypes=[shapefile.TRIANGLE_STRIP, shapefile.TRIANGLE_FAN])]),
]
for name, shape_type, shapes in types:
    write(name, shape_type, shapes)
print(len(types))
