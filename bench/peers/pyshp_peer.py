"""Benchmark peer on pyshp (run with /usr/bin/python3): the same work as lodrin.

  pyshp_peer.py shp2gcp IN.shp OUT.gcp   every vertex -> one GCP line, the lodrin layout
  pyshp_peer.py gcp2shp IN.gcp OUT.shp   every GCP line -> one Point record, NAME = 1..N
"""
import sys

import shapefile

POINT_TYPES = {1, 3, 5, 8, 11, 13}  # the record types lodrin takes points from
Z_TYPES = {11, 13}


def shp_to_gcp(src, dst):
    reader = shapefile.Reader(src)
    n = 0
    with open(dst, "w", newline="", buffering=1 << 16) as out:
        write = out.write
        for shape in reader.iterShapes():
            t = shape.shapeType
            if t not in POINT_TYPES:
                continue
            pts = shape.points
            zs = shape.z if t in Z_TYPES else None
            for i, (x, y) in enumerate(pts):
                write("%d\tYes\t%10.3f\t%10.3f\t%10.3f\t%10.3f\t%10.3f\r\n"
                      % (n, 0.0, 0.0, x, y, zs[i] if zs is not None else 0.0))
                n += 1
    reader.close()


def gcp_to_shp(src, dst):
    writer = shapefile.Writer(dst, shapeType=shapefile.POINT)
    writer.field("NAME", "C", size=9)
    record = 0
    with open(src, "r", newline="", encoding="latin-1") as inp:
        for line in inp:
            if line.startswith(";"):
                continue
            tokens = line.split()
            if len(tokens) < 7:
                continue
            writer.point(float(tokens[4]), float(tokens[5]))
            record += 1
            writer.record(str(record))
    writer.close()


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "shp2gcp":
        shp_to_gcp(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 4 and sys.argv[1] == "gcp2shp":
        gcp_to_shp(sys.argv[2], sys.argv[3])
    else:
        sys.exit("usage: pyshp_peer.py shp2gcp IN.shp OUT.gcp | gcp2shp IN.gcp OUT.shp")


if __name__ == "__main__":
    main()
