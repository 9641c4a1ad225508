#!/usr/bin/python3
"""Writes the example files of this folder.

roads.shp/.shx/.dbf   three PolyLine records, two of them with two parts, in survey-like
                      projected coordinates (metres).
levels.shp/.shx/.dbf  two PolyLineZ records whose vertices carry heights.
control_points.gcp    five ground control points for the GCP-to-shape direction.

Run with Debian's python3 (package python3-pyshp):  /usr/bin/python3 examples/make_examples.py
"""
import os
import shapefile

HERE = os.path.dirname(os.path.abspath(__file__))


def roads():
    with shapefile.Writer(os.path.join(HERE, "roads"), shapeType=shapefile.POLYLINE) as w:
        w.field("NAME", "C", 20)
        w.line([[[512345.678, 6123456.789], [512360.125, 6123470.5], [512381.004, 6123479.25]],
                [[512390.0, 6123480.0], [512402.75, 6123491.333]]])
        w.record("Mill Road")
        w.line([[[512100.5, 6123300.25], [512150.0, 6123310.0], [512200.875, 6123333.125],
                 [512251.0, 6123341.5]]])
        w.record("Ridge Lane")
        w.line([[[511990.001, 6123001.999], [512010.0, 6123020.0]],
                [[512030.0, 6123040.0], [512050.5, 6123055.5], [512071.25, 6123060.0]]])
        w.record("Brook Path")


def levels():
    with shapefile.Writer(os.path.join(HERE, "levels"), shapeType=shapefile.POLYLINEZ) as w:
        w.field("NAME", "C", 20)
        w.linez([[[512345.678, 6123456.789, 101.25], [512350.0, 6123460.0, 101.5],
                  [512355.5, 6123466.25, 102.0]]])
        w.record("Profile A")
        w.linez([[[512400.0, 6123500.0, 98.75], [512410.0, 6123505.0, 99.125]],
                 [[512420.0, 6123510.0, 99.5], [512430.0, 6123515.0, 100.0]]])
        w.record("Profile B")


def control_points():
    points = [("P1", "Yes", 0.0, 0.0, 512345.678, 6123456.789, 101.25),
              ("P2", "Yes", 0.0, 0.0, 512402.750, 6123491.333, 0.0),
              ("P3", "No", 0.0, 0.0, 512100.500, 6123300.250, 98.5),
              ("P4", "Yes", 0.0, 0.0, 511990.001, 6123001.999, 0.0),
              ("P5", "Yes", 0.0, 0.0, 512071.250, 6123060.000, 97.125)]
    lines = [";S=field survey", ";D=2024-05-17", ";P=UTM zone 33N"]
    for name, flag, ix, iy, x, y, z in points:
        lines.append(name + "\t" + flag + "".join("\t%10.3f" % v for v in (ix, iy, x, y, z)))
    with open(os.path.join(HERE, "control_points.gcp"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("ascii"))


if __name__ == "__main__":
    roads()
    levels()
    control_points()
