"""Helpers of bench/run.sh (run with /usr/bin/python3, which has pyshp).

  tools.py samepoints A.shp B.shp       same shape type, bounding box and points (pyshp)
  tools.py dbfrecords A.dbf B.dbf       same record count, fields and record bytes
  tools.py table RESULTS.tsv [SCALE]    the summary table; exit 1 when a target is missed
"""
import statistics
import struct
import sys


def samepoints(a, b):
    import shapefile

    ra, rb = shapefile.Reader(a), shapefile.Reader(b)
    problems = []
    if ra.shapeType != rb.shapeType:
        problems.append("shape type %d vs %d" % (ra.shapeType, rb.shapeType))
    if len(ra) != len(rb):
        problems.append("record count %d vs %d" % (len(ra), len(rb)))
    if list(ra.bbox) != list(rb.bbox):
        problems.append("box %s vs %s" % (ra.bbox, rb.bbox))
    for i, (sa, sb) in enumerate(zip(ra.iterShapes(), rb.iterShapes())):
        if sa.shapeType != sb.shapeType or [tuple(p) for p in sa.points] != [tuple(p) for p in sb.points]:
            problems.append("record %d: %s %s vs %s %s" % (i, sa.shapeType, sa.points, sb.shapeType, sb.points))
            break
    ra.close()
    rb.close()
    for p in problems:
        print("    " + p)
    return 1 if problems else 0


def _dbf(path):
    with open(path, "rb") as f:
        data = f.read()
    count, header_len, record_len = struct.unpack_from("<IHH", data, 4)
    fields = []
    pos = 32
    while pos < header_len and data[pos] != 0x0D:
        d = data[pos:pos + 32]
        fields.append((d[:11].split(b"\0")[0], d[11:12], d[16], d[17]))
        pos += 32
    records = data[header_len:header_len + count * record_len]
    return count, record_len, fields, records, len(records) == count * record_len


def dbfrecords(a, b):
    ca, la, fa, ra, oka = _dbf(a)
    cb, lb, fb, rb, okb = _dbf(b)
    problems = []
    if not (oka and okb):
        problems.append("a table is shorter than its record count says")
    if (ca, la, fa) != (cb, lb, fb):
        problems.append("records/record length/fields %s vs %s" % ((ca, la, fa), (cb, lb, fb)))
    elif ra != rb:
        first = next(i for i in range(len(ra)) if ra[i] != rb[i]) // la
        problems.append("record %d: %r vs %r" % (first, ra[first * la:(first + 1) * la], rb[first * la:(first + 1) * la]))
    for p in problems:
        print("    " + p)
    return 1 if problems else 0


# Targets: ours / fastest peer, and peak bytes per vertex (whole process, mapped input included).
TARGET_RATIO = 0.10
TARGET_BYTES = {"shp2gcp": 130, "gcp2shp": 40}


# The web module under node may take this many times the native program's time.
WEB_RATIO = 3.0


def table(path, scale="1"):
    rows = {}
    order = []
    units = {}
    with open(path) as f:
        for line in f:
            case, tool, rnd, seconds, rss, units_, ok, cpu = line.rstrip("\n").split("\t")
            key = (case, tool)
            if key not in rows:
                rows[key] = []
                order.append(key)
            units[case] = int(units_)
            if ok == "ok":
                rows[key].append((float(seconds), int(rss), float(cpu)))
    cases = []
    for case, _ in order:
        if case not in cases:
            cases.append(case)
    missed = 0
    fmt = "%-15s %-9s %4s %9s %7s %11s %9s %8s %8s"
    print(fmt % ("case", "tool", "runs", "median s", "cpu s", "vertices/s", "peak MiB", "B/vertex", "vs best"))
    for case in cases:
        n = units[case]
        medians = {}
        for (c, tool) in order:
            if c == case and rows[(c, tool)]:
                medians[tool] = statistics.median(r[0] for r in rows[(c, tool)])
        peers = {t: m for t, m in medians.items() if t != "lodrin"}
        best = min(peers.values()) if peers else None
        for (c, tool) in order:
            if c != case:
                continue
            runs = rows[(c, tool)]
            if not runs:
                print(fmt % (case, tool, "0", "-", "-", "-", "-", "-", "failed"))
                continue
            med = medians[tool]
            rss = max(r[1] for r in runs)
            cpu = statistics.median(r[2] for r in runs)
            ratio = "%.3f" % (med / best) if best else "-"
            # Rates and bytes per vertex mean nothing for a run of a point or two.
            rate = "%.0f" % (n / med) if med > 0 and n > 1 else "-"
            print(fmt % (case, tool, len(runs), "%.3f" % med, "%.2f" % cpu, rate, "%.1f" % (rss / 1024.0),
                         "%.0f" % (rss * 1024.0 / n) if n > 1 else "-", ratio))
        if case == "web":
            # The web module against the native program on the same conversion.
            if "native" in medians and "module" in medians:
                ratio = medians["module"] / medians["native"]
                ok_ratio = ratio <= WEB_RATIO
                missed += not ok_ratio
                print("  web: module %.3f s, native %.3f s: %.2f times (target <= %.0f) %s" % (
                    medians["module"], medians["native"], ratio, WEB_RATIO, "met" if ok_ratio else "MISSED"))
            # The module's work alone, without the page's files in memory: for comparison.
            if "native" in medians and "module-disk" in medians:
                print("  web: module on node's files %.3f s: %.2f times native" % (
                    medians["module-disk"], medians["module-disk"] / medians["native"]))
            continue
        if case == "sync":
            # Not a comparison with peers: what --sync adds to the same conversion.
            if "plain" in medians and "sync" in medians:
                print("  sync: --sync adds %.3f s (%.2f times the time without it)" % (
                    medians["sync"] - medians["plain"], medians["sync"] / medians["plain"]))
            continue
        if "lodrin" in medians and best:
            direction = case.split("-")[0]
            ratio = medians["lodrin"] / best
            bpv = max(r[1] for r in rows[(case, "lodrin")]) * 1024.0 / n if n else 0
            ok_ratio = ratio <= TARGET_RATIO
            ok_bytes = bpv <= TARGET_BYTES.get(direction, float("inf"))
            missed += (not ok_ratio) + (not ok_bytes)
            print("  %s: lodrin/best peer %.3f (target <= %.2f) %s; %.0f bytes/vertex (target <= %d) %s" % (
                case, ratio, TARGET_RATIO, "met" if ok_ratio else "MISSED",
                bpv, TARGET_BYTES.get(direction, 0), "met" if ok_bytes else "MISSED"))
        if "lodrin" in medians and len(peers) > 1:
            print("  %s: lodrin/%s" % (case, ", lodrin/".join(
                "%s %.3f" % (tool, medians["lodrin"] / m) for tool, m in sorted(peers.items()))))
        if "lodrin" not in medians:
            print("  %s: no successful lodrin run" % case)
            missed += 1
    if float(scale) != 1:
        print("  (BENCH_SCALE=%s: the targets are meant for the full-size inputs, BENCH_SCALE=1)" % scale)
    return 1 if missed else 0


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "samepoints":
        return samepoints(sys.argv[2], sys.argv[3])
    if len(sys.argv) == 4 and sys.argv[1] == "dbfrecords":
        return dbfrecords(sys.argv[2], sys.argv[3])
    if len(sys.argv) in (3, 4) and sys.argv[1] == "table":
        return table(*sys.argv[2:])
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
