#!/usr/bin/python3
"""The page in headless Chromium, opened from a file:// address.

Gives the page files through its file input, converts, takes the download and compares it byte
for byte with build/lodrin-convert's output of the same files (a .DBF's date of last update
aside), checks that a failure is worded as lodrin-convert words it, that a file changed on disk
after it was chosen fails as a file that cannot be read, that the page asked for no address but
its own, and saves a screenshot.

Usage: page_test.py [PAGE [LODRIN_CONVERT]] [--screenshot PNG] [--work DIR]
(defaults build-web/lodrin.html, build/lodrin-convert and build-web/page.png)
"""
import argparse
import io
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

ROOT = pathlib.Path(__file__).resolve().parents[2]
TIMEOUT = 120

checks = {"cases": 0, "files compared": 0, "messages compared": 0, "requests checked": 0}


class Failure(Exception):
    pass


def expect(cond, what):
    if not cond:
        raise Failure(what)


def same_output(name, ours, theirs):
    """Byte equality; a dBase table's bytes 1-3 are the date it was written and may differ."""
    if name.lower().endswith(".dbf") and len(ours) == len(theirs) and len(ours) >= 4:
        ours, theirs = ours[:1] + ours[4:], theirs[:1] + theirs[4:]
    return ours == theirs


def native(convert, files, args, folder):
    """Runs lodrin-convert on copies of FILES in FOLDER; returns (status, stdout, stderr, outputs)."""
    folder.mkdir(parents=True)
    for f in files:
        shutil.copyfile(f, folder / f.name)
    before = set(os.listdir(folder))
    names = [f.name for f in files if f.suffix.lower() in (".shp", ".gcp", ".points", ".csv", ".vrt", ".xml")]
    run = subprocess.run([str(convert), *args, "--", *names], cwd=folder, capture_output=True, text=True)
    outputs = {n: (folder / n).read_bytes() for n in sorted(set(os.listdir(folder)) - before)}
    return run.returncode, run.stdout.splitlines(), run.stderr.splitlines(), outputs


class Page:
    def __init__(self, page, downloads):
        self.downloads = downloads
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                  "--window-size=1200,1900",
                  # Any request to another address goes to a closed port and fails (the
                  # loopback address, where the served page lies, is reached directly).
                  "--proxy-server=http://127.0.0.1:9",
                  "--no-first-run", "--disable-background-networking", "--disable-component-update",
                  "--disable-sync", "--disable-default-apps", "--disable-extensions"):
            options.add_argument(a)
        options.add_experimental_option("prefs", {
            "download.default_directory": str(downloads),
            "download.prompt_for_download": False,
            "safebrowsing.enabled": False,
        })
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        service = Service("/usr/bin/chromedriver")
        self.d = webdriver.Chrome(service=service, options=options)
        self.d.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(downloads)})
        self.open(page.resolve().as_uri())

    def open(self, url):
        self.url = url
        self.d.get(url)
        self.jobs = 0

    def close(self):
        self.d.quit()

    def el(self, id_):
        return self.d.find_element(By.ID, id_)

    def give(self, files):
        self.el("clear").click() if self.d.find_elements(By.ID, "clear") else None
        self.el("files").send_keys("\n".join(str(f.resolve()) for f in files))
        WebDriverWait(self.d, 10).until(lambda d: not self.el("convert").get_attribute("disabled"))

    def set_options(self, **opts):
        for id_, value in opts.items():
            e = self.el(id_)
            if e.tag_name == "select":
                WebDriverWait(self.d, 10).until(lambda d: value in [o.get_attribute("value") for o in Select(e).options])
                Select(e).select_by_value(value)
            elif e.get_attribute("type") == "checkbox":
                if e.is_selected() != bool(value):
                    e.click()
            else:
                e.clear()
                e.send_keys(str(value))

    def convert(self):
        """Converts; returns (status, log lines, error lines)."""
        log_before = len(self.log_lines())
        self.el("convert").click()
        self.jobs += 1
        WebDriverWait(self.d, TIMEOUT).until(
            lambda d: self.el("page-state").get_attribute("data-done") == str(self.jobs))
        status = int(self.el("page-state").get_attribute("data-status"))
        lines = self.log_lines()[log_before:]
        return status, [t for c, t in lines if c == ""], [t for c, t in lines if c == "err"]

    def log_lines(self):
        return self.d.execute_script(
            "return [...document.querySelectorAll('#log span')].map(s => [s.className, s.textContent.replace(/\\n$/, '')]);")

    def newest_link(self):
        links = self.d.find_elements(By.CSS_SELECTOR, "#results li:first-child a.download")
        return links[0] if links else None

    def download(self, link):
        name = link.get_attribute("download")
        target = self.downloads / name
        if target.exists():
            target.unlink()
        link.click()
        deadline = time.time() + TIMEOUT
        while time.time() < deadline:
            if target.exists() and not any(p.suffix == ".crdownload" for p in self.downloads.iterdir()):
                return name, target.read_bytes()
            time.sleep(0.1)
        raise Failure(f"no download {name} in {self.downloads}")

    def requests(self):
        """Every address the page asked for, from the performance log and the page's own record."""
        urls = []
        for entry in self.d.get_log("performance"):
            msg = json.loads(entry["message"])["message"]
            if msg.get("method") == "Network.requestWillBeSent":
                urls.append(msg["params"]["request"]["url"])
        urls += self.d.execute_script("return [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')].map(e => e.name);")
        return urls


def compare_outputs(case, ours, theirs):
    expect(sorted(ours) == sorted(theirs), f"{case}: the page gave {sorted(ours)}, lodrin-convert {sorted(theirs)}")
    for n in theirs:
        expect(same_output(n, ours[n], theirs[n]), f"{case}: {n} differs from lodrin-convert's")
        checks["files compared"] += 1


def unpack(name, data):
    if not name.endswith(".zip"):
        return {name: data}
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        expect(z.testzip() is None, f"{name}: a CRC does not match")
        return {i.filename: z.read(i) for i in z.infolist()}


def same_messages(case, page_lines, native_lines):
    for line in native_lines:
        expect(line in page_lines, f"{case}: the page does not say {line!r}; it said {page_lines}")
        checks["messages compared"] += 1


def only_own_address(browser):
    """No address but the page's own, the worker's blob: and the module's data: addresses."""
    urls = browser.requests()
    own = browser.url
    foreign = [u for u in urls if not (u.split("#")[0] == own or u.startswith(("blob:", "data:")))]
    checks["requests checked"] += len(urls)
    expect(not foreign, f"the page at {own} asked for other addresses: {foreign[:5]}")
    expect(any(u == own for u in urls), f"the performance log does not even hold {own}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("page", nargs="?", default=str(ROOT / "build-web/lodrin.html"))
    ap.add_argument("convert", nargs="?", default=str(ROOT / "build/lodrin-convert"))
    ap.add_argument("--screenshot", default=str(ROOT / "build-web/page.png"))
    ap.add_argument("--work")
    a = ap.parse_args()
    convert, page = pathlib.Path(a.convert).resolve(), pathlib.Path(a.page).resolve()
    for p in (convert, page):
        if not p.exists():
            sys.exit(f"page_test: {p} is missing (build it first)")
    work = pathlib.Path(a.work or tempfile.mkdtemp(prefix="lodrin-page-"))
    shutil.rmtree(work, ignore_errors=True)
    downloads = work / "downloads"
    downloads.mkdir(parents=True)
    ex = ROOT / "examples"
    has_fit = "--fit" in subprocess.run([str(convert), "--help"], capture_output=True, text=True).stdout

    browser = Page(page, downloads)
    try:
        # 1. A GCP file gives a point set: a ZIP of its .shp, .shx and .DBF, and the .prj of the
        #    coordinate system given beside it.
        gcp = [ex / "control_points.gcp"]
        prj = work / "utm33n.prj"
        prj.write_text('PROJCS["WGS 84 / UTM zone 33N",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",'
                       '6378137,298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],'
                       'PROJECTION["Transverse_Mercator"],UNIT["metre",1],AUTHORITY["EPSG","32633"]]')
        browser.give(gcp + [prj])
        expect(Select(browser.el("to")).first_selected_option.get_attribute("value") == "shp",
               "a .gcp file does not preset the target to a point set")
        browser.set_options(prj=prj.name)
        status, out, err = browser.convert()
        n_status, n_out, n_err, n_files = native(convert, gcp + [prj], ["--verbose", "--prj", prj.name], work / "native1")
        expect(status == n_status == 0, f"gcp -> shp: status {status}, lodrin-convert's {n_status}")
        name, data = browser.download(browser.newest_link())
        expect(name == "control_points.zip", f"gcp -> shp: the download is {name}")
        compare_outputs("gcp -> shp", unpack(name, data), n_files)
        native_gcp = n_files
        same_messages("gcp -> shp", out, n_out)
        checks["cases"] += 1

        # 2. A shape set gives a .gcp, names from the table's field chosen in the list, 6 decimals.
        shape = [ex / "roads.shp", ex / "roads.shx", ex / "roads.dbf"]
        browser.give(shape)
        expect(Select(browser.el("to")).first_selected_option.get_attribute("value") == "gcp",
               "a shape set does not preset the target to a .gcp")
        fields = [o.get_attribute("value") for o in Select(browser.el("nameField")).options][1:]
        expect(fields == ["NAME"], f"the name field list offers {fields}, the table has NAME")
        browser.set_options(nameField="NAME", decimals=6)
        status, out, err = browser.convert()
        n_status, n_out, n_err, n_files = native(convert, shape, ["--verbose", "--decimals", "6", "--name-field", "NAME"],
                                                 work / "native2")
        expect(status == n_status == 0, f"shp -> gcp: status {status}, lodrin-convert's {n_status}")
        name, data = browser.download(browser.newest_link())
        expect(name == "roads.gcp", f"shp -> gcp: the download is {name}")
        compare_outputs("shp -> gcp", {name: data}, n_files)
        same_messages("shp -> gcp", out, n_out)
        checks["cases"] += 1

        # 3. A failure: a shape file without its index; the page says what lodrin-convert says and
        #    offers no download.
        results_before = len(browser.d.find_elements(By.CSS_SELECTOR, "#results a.download"))
        browser.give([ex / "levels.shp"])
        browser.set_options(nameField="", decimals=3)
        status, out, err = browser.convert()
        n_status, n_out, n_err, n_files = native(convert, [ex / "levels.shp"], ["--verbose"], work / "native3")
        expect(n_status == 1 and n_err, f"lodrin-convert converted a shape file without index ({n_status})")
        expect(status == n_status, f"failure: status {status}, lodrin-convert's {n_status}")
        same_messages("failure", err, n_err)
        expect(len(browser.d.find_elements(By.CSS_SELECTOR, "#results a.download")) == results_before,
               "failure: the page offers a download")
        checks["cases"] += 1

        # 4. The fit and its report (when this lodrin-convert fits): the points, the residuals CSV
        #    and the report as lodrin-convert's; the picture shows every point.
        if has_fit:
            # A scan's points: pixel and line to map X and Y, with a few decimetres of error, one
            # point disabled.
            fit = work / "scan.gcp"
            with open(fit, "w", newline="") as f:
                for i in range(12):
                    px, py = 100 + 350 * (i % 4) + 7 * i, 80 + 420 * (i // 4)
                    x = 512000 + 0.5 * px + 0.01 * py + 0.3 * ((i * 37) % 5 - 2)
                    y = 6123000 - 0.5 * py + 0.01 * px + 0.2 * ((i * 53) % 7 - 3)
                    f.write(f"S{i}\t{'No' if i == 5 else 'Yes'}\t{px:.3f}\t{py:.3f}\t{x:.3f}\t{y:.3f}\t0.000\r\n")
            browser.give([fit])
            browser.set_options(fit="affine", to="csv")
            status, out, err = browser.convert()
            n_status, n_out, n_err, n_files = native(
                convert, [fit], ["--to", "csv", "--verbose", "--fit", "affine", "--report-csv", "scan-residuals.csv"],
                work / "native4")
            expect(status == n_status == 0, f"fit: status {status}, lodrin-convert's {n_status} {n_err}")
            name, data = browser.download(browser.newest_link())
            compare_outputs("fit", unpack(name, data), n_files)
            same_messages("fit", out + err, n_out + n_err)
            expect(browser.el("picture-state").get_attribute("data-arrows") == "11", "fit: not one arrow per enabled point")
            checks["cases"] += 1
            browser.give(gcp)
            browser.set_options(fit="", to="shp")
            browser.convert()
        else:
            browser.give(gcp)
            browser.set_options(to="shp")
            browser.convert()
        points = sum(1 for line in (ex / "control_points.gcp").read_text().splitlines() if line and not line.startswith(";"))
        drawn = browser.el("picture-state").get_attribute("data-points")
        expect(drawn == str(points), f"the picture shows {drawn} points of {points}")

        pathlib.Path(a.screenshot).parent.mkdir(parents=True, exist_ok=True)
        browser.el("picture").location_once_scrolled_into_view
        browser.d.save_screenshot(a.screenshot)

        # 5. 300,000 points: the bar moves while the worker converts (a step per 65,536 points), and
        #    the bytes are the same.
        big = work / "many.gcp"
        with open(big, "w", newline="") as f:
            for i in range(300_000):
                f.write(f"P{i}\t{'No' if i % 7 == 0 else 'Yes'}\t{i % 977}.5\t{i % 661}.25\t"
                        f"{500000 + (i * 7919) % 100000}.125\t{6100000 + (i * 104729) % 100000}.5\t{i % 300}.75\r\n")
        browser.give([big])
        browser.set_options(fit="")
        moves_before = int(browser.el("page-state").get_attribute("data-moves") or 0)
        status, out, err = browser.convert()
        moves = int(browser.el("page-state").get_attribute("data-moves") or 0) - moves_before
        n_status, n_out, n_err, n_files = native(convert, [big], ["--verbose"], work / "native5")
        expect(status == n_status == 0, f"300,000 points: status {status}, lodrin-convert's {n_status}")
        name, data = browser.download(browser.newest_link())
        compare_outputs("300,000 points", unpack(name, data), n_files)
        same_messages("300,000 points", out, n_out)
        expect(moves >= 3, f"300,000 points: the progress bar moved {moves} times")
        checks["cases"] += 1

        # 6. A file changed on disk after it was chosen: the browser refuses to read it, and the
        #    page says so as lodrin-convert says of a file it cannot read (status 1), with no download.
        changed = work / "changed.gcp"
        changed.write_bytes((ex / "control_points.gcp").read_bytes())
        browser.give([changed])
        results_before = len(browser.d.find_elements(By.CSS_SELECTOR, "#results a.download"))
        time.sleep(1.1)   # a later modification time, whatever the file system's resolution
        changed.write_bytes((ex / "control_points.gcp").read_bytes() * 2)
        status, out, err = browser.convert()
        expect(status == 1, f"changed file: status {status}")
        expect(any("Cannot read" in line and "changed.gcp" in line for line in err),
               f"changed file: the page does not say it cannot read it; it said {err}")
        expect(len(browser.d.find_elements(By.CSS_SELECTOR, "#results a.download")) == results_before,
               "changed file: the page offers a download")
        checks["cases"] += 1

        only_own_address(browser)

        # 7. The same page from a static web server: the same download, still no other address.
        server = subprocess.Popen([sys.executable, "-u", "-m", "http.server", "--bind", "127.0.0.1", "0"],
                                  cwd=page.resolve().parent, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            port = int(server.stdout.readline().split(" port ")[1].split()[0])
            browser.open(f"http://127.0.0.1:{port}/{page.name}")
            browser.give(gcp + [prj])
            browser.set_options(prj=prj.name)
            status, out, err = browser.convert()
            expect(status == 0, f"served page: status {status}")
            name, data = browser.download(browser.newest_link())
            compare_outputs("served page", unpack(name, data), native_gcp)
            only_own_address(browser)
            checks["cases"] += 1
        finally:
            server.terminate()
            server.wait()
    except Failure as e:
        try:
            browser.d.save_screenshot(str(work / "failure.png"))
        except Exception:
            pass
        print(f"page_test: FAILED: {e} (screenshot {work / 'failure.png'})", file=sys.stderr)
        return 1
    finally:
        browser.close()
    print("page_test: Chromium, the page from file:// and from a static server: " + ", ".join(f"{v} {k}" for k, v in checks.items())
          + f"; no other address asked for; screenshot {a.screenshot}")
    if not a.work:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
