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

# The files of other tools' formats: a GCP file whose points need the shortest number texts,
# quoting in CSV and the image line's sign in QGIS files; a coordinate system; a GDAL XML GCP
# list; a QGIS file of an older version (tabs, five columns, no #CRS:); an OpenDroneMap list of
# two images with tabs and blanks; a CSV file with ';', decimal commas and other column names.
write("formats.gcp",
      "P,1\tYes\t1024.5\t768.25\t512345.67812\t6123456.78934\t101.25012\r\n"
      "Q\"2\tNo\t0.1\t0.2\t0.30000000000000004\t-1e-07\t0\r\n"
      "3\tYes\t3.14159265358979\t2.718281828459045\t1e300\t-0.0\t-98.5\r\n")
write("formats.prj",
      'PROJCS["WGS 84 / UTM zone 33N",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,'
      '298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0],'
      'UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4326"]],PROJECTION["Transverse_Mercator"],'
      'PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",15],PARAMETER["scale_factor",0.9996],'
      'PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1],'
      'AUTHORITY["EPSG","32633"]]')
write("scan.vrt",
      '<VRTDataset rasterXSize="4000" rasterYSize="3000">\n'
      '  <GCPList Projection="GEOGCS[&quot;WGS 84&quot;,DATUM[&quot;WGS_1984&quot;,SPHEROID[&quot;WGS 84&quot;,'
      '6378137,298.257223563]],PRIMEM[&quot;Greenwich&quot;,0],UNIT[&quot;degree&quot;,0.0174532925199433],'
      'AUTHORITY[&quot;EPSG&quot;,&quot;4326&quot;]]">\n'
      '    <GCP Id="north" Info="" Pixel="10.5" Line="20.25" X="15.125" Y="52.0625" Z="101.5"/>\n'
      '    <GCP Id="" Info="" Pixel="3999" Line="2999" X="15.5" Y="51.75"/>\n'
      '  </GCPList>\n'
      '</VRTDataset>\n')
write("qgis_tabs.points",
      "mapX\tmapY\tpixelX\tpixelY\tenable\n"
      "512345.678\t6123456.789\t1024.5\t-768.25\t1\n"
      "512402.75\t6123491.333\t12\t-7.5\t0\n")
write("gcp_list.txt",
      "EPSG:32633\n"
      "512345.678 6123456.789 101.5 1024.5 768.25 IMG_0001.JPG gcp 1\n"
      "512345.678\t6123456.789\t101.5\t2048\t100\tIMG_0002.JPG\tgcp 1\n"
      "512400.125  6123500.25  NaN  10  20  IMG_0002.JPG  gcp 2\n")
write("semicolons.csv",
      "Label;Easting;Northing;Height;Pixel;Line;Enabled\r\n"
      "\"a;b\";512345,678;6123456,789;101,5;10,5;20,25;yes\r\n"
      "c;512402,75;6123491,333;0;0;0;no\r\n")
