#!/usr/bin/env python3
"""Writes the one-file page: make_page.py TEMPLATE MODULE_JS OUTPUT.

The template's `<!--LODRIN_MODULE-->` becomes `<script id="lodrin-module">` holding the module
(lodrin.js, the WebAssembly inside). Its `<script src="NAME">` and `<link rel="stylesheet"
href="NAME">` of files beside the template are put inline, so that the page asks for no other
address. A `</script` inside inlined code is written `<\\/script`, which means the same in
JavaScript and does not end the element. The template's `/*LODRIN_FORMATS*/[]` becomes the rows
of the format registry as the module gives them (Module.formatRows, run under node).
"""
import pathlib
import re
import shutil
import subprocess
import sys

PLACEHOLDER = "<!--LODRIN_MODULE-->"
FORMATS_PLACEHOLDER = "/*LODRIN_FORMATS*/[]"
# Loads the module (argument 1) under node and prints its format rows as JSON.
FORMATS_SCRIPT = ("require(process.argv[1])({print() {}, printErr() {}})"
                  ".then((m) => process.stdout.write(JSON.stringify(m.formatRows())))")


def format_rows(module_path: pathlib.Path) -> str:
    node = shutil.which("node") or shutil.which("nodejs")
    if node is None:
        raise SystemExit("make_page.py: node is needed to read the module's format rows")
    run = subprocess.run([node, "-e", FORMATS_SCRIPT, str(module_path.resolve())],
                         capture_output=True, text=True, check=False)
    if run.returncode != 0 or not run.stdout.startswith("["):
        raise SystemExit(f"make_page.py: the module's format rows could not be read: {run.stderr.strip()}")
    return run.stdout


def script_text(code: str) -> str:
    return re.sub(r"</(script)", r"<\\/\1", code, flags=re.IGNORECASE)


def main() -> int:
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[0], file=sys.stderr)
        return 2
    template_path, module_path, output_path = map(pathlib.Path, sys.argv[1:])
    page = template_path.read_text(encoding="utf-8")
    if page.count(PLACEHOLDER) != 1:
        print(f"{template_path}: needs {PLACEHOLDER} exactly once", file=sys.stderr)
        return 1
    folder = template_path.parent

    def local(name: str) -> pathlib.Path:
        path = folder / name
        if "://" in name or name.startswith("/") or not path.is_file():
            raise SystemExit(f"{template_path}: {name} is not a file beside the template")
        return path

    def inline_script(match: re.Match) -> str:
        code = local(match.group(2)).read_text(encoding="utf-8")
        return f"<script{match.group(1)}{match.group(3)}>{script_text(code)}</script>"

    def inline_style(match: re.Match) -> str:
        return f"<style>{local(match.group(1)).read_text(encoding='utf-8')}</style>"

    page = re.sub(r'<script([^>]*?)\s+src="([^"]+)"([^>]*)>\s*</script>', inline_script, page)
    page = re.sub(r'<link\s+rel="stylesheet"\s+href="([^"]+)"\s*/?>', inline_style, page)
    if FORMATS_PLACEHOLDER in page:
        page = page.replace(FORMATS_PLACEHOLDER, script_text(format_rows(module_path)))
    module = module_path.read_text(encoding="utf-8")
    page = page.replace(PLACEHOLDER, f'<script id="lodrin-module">{script_text(module)}</script>')
    output_path.write_text(page, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
