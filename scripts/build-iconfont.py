#!/usr/bin/python3
"""Builds the programs' icon font (family "iconfont") from a glyph table.

Each line of the table maps one of our code points either to a glyph of the Material Icons
font, named as in its _variables.scss, or to "svg:<file>", a single-path SVG drawing of our own
on a 24 x 24 grid. The result holds only those glyphs, with a cmap of our code points alone, no
ligatures and the family renamed. Any name or file that cannot be found fails the build: a
silently missing glyph would only show up as an empty button.

Runs on Debian's python3-fonttools; call it with /usr/bin/python3.
"""

import argparse
import re
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

from fontTools import subset
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.svgLib import SVGPath
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

FAMILY = "iconfont"
SVG_GRID = 24.0
SVG_PREFIX = "svg:"


class BuildError(Exception):
    pass


def read_table(path):
    """Returns [(code point, source, line number)] from the glyph table."""
    entries = []
    seen = {}
    for number, raw in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        fields = line.split()
        if len(fields) < 2:
            raise BuildError(f"{path}:{number}: expected a code point and a glyph source")
        try:
            code_point = int(fields[0].upper().removeprefix("U+"), 16)
        except ValueError:
            raise BuildError(f"{path}:{number}: '{fields[0]}' is not a hexadecimal code point")
        if code_point in seen:
            raise BuildError(f"{path}:{number}: U+{code_point:04X} already mapped on line {seen[code_point]}")
        seen[code_point] = number
        entries.append((code_point, fields[1], number))
    if not entries:
        raise BuildError(f"{path}: no glyphs listed")
    return entries


def read_scss_names(path):
    """Material Icons names and their code points, from "name": e5ca entries."""
    text = Path(path).read_text(encoding="utf-8")
    return {m.group(1): int(m.group(2), 16)
            for m in re.finditer(r'"([^"]+)"\s*:\s*([0-9a-fA-F]+)\s*[,)]', text)}


def svg_single_path(path):
    """The path data of an SVG file that holds exactly one <path>."""
    root = ElementTree.parse(path).getroot()
    paths = [e for e in root.iter() if e.tag.rsplit("}", 1)[-1] == "path"]
    if len(paths) != 1 or not paths[0].get("d"):
        raise BuildError(f"{path}: expected exactly one <path> with a 'd' attribute, found {len(paths)}")
    return paths[0].get("d")


def draw_svg_glyph(font, svg_file):
    """Draws an SVG path (24 x 24, y down) into a TrueType glyph on the font's em square."""
    d = svg_single_path(svg_file)
    em = font["head"].unitsPerEm
    ascent = font["hhea"].ascent
    descent = font["hhea"].descent
    height = ascent - descent
    scale = height / SVG_GRID
    # SVG y grows downwards; the glyph's y grows upwards from the baseline.
    ttpen = TTGlyphPen(font.getGlyphSet())
    pen = TransformPen(Cu2QuPen(ttpen, max_err=1.0, reverse_direction=True),
                       (scale, 0, 0, -scale, (em - SVG_GRID * scale) / 2, ascent))
    svg = SVGPath.fromstring(
        f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="{d}"/></svg>'.encode())
    svg.draw(pen)
    glyph = ttpen.glyph()
    if glyph.numberOfContours == 0:
        raise BuildError(f"{svg_file}: the path draws nothing")
    return glyph


def build(args):
    entries = read_table(args.table)
    names = read_scss_names(args.names)
    font = TTFont(args.source)
    source_cmap = font.getBestCmap()
    glyph_order = list(font.getGlyphOrder())
    advance = font["hmtx"][source_cmap[names["check"]]][0] if "check" in names else font["head"].unitsPerEm

    mapping = {}
    for code_point, source, number in entries:
        if source.startswith(SVG_PREFIX):
            svg_file = Path(args.svg_dir) / source[len(SVG_PREFIX):]
            if not svg_file.is_file():
                raise BuildError(f"{args.table}:{number}: no drawing {svg_file}")
            glyph_name = f"velrec_{code_point:04X}"
            glyph = draw_svg_glyph(font, svg_file)
            font["glyf"][glyph_name] = glyph
            glyph.recalcBounds(font["glyf"])
            font["hmtx"][glyph_name] = (advance, glyph.xMin)
            glyph_order.append(glyph_name)
            font.setGlyphOrder(glyph_order)
        else:
            if source not in names:
                raise BuildError(f"{args.table}:{number}: '{source}' is not a Material Icons name")
            glyph_name = source_cmap.get(names[source])
            if glyph_name is None:
                raise BuildError(f"{args.table}:{number}: '{source}' (U+{names[source]:04X}) has no glyph in {args.source}")
        mapping[code_point] = glyph_name

    # Only our code points: the source's own ones and its ligatures must not reach the programs.
    subtable = CmapSubtable.newSubtable(4)
    subtable.platformID, subtable.platEncID, subtable.language = 3, 1, 0
    subtable.cmap = dict(mapping)
    unicode_subtable = CmapSubtable.newSubtable(4)
    unicode_subtable.platformID, unicode_subtable.platEncID, unicode_subtable.language = 0, 3, 0
    unicode_subtable.cmap = dict(mapping)
    font["cmap"].tables = [unicode_subtable, subtable]

    options = subset.Options()
    options.layout_features = []
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.glyph_names = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=mapping.keys())
    subsetter.subset(font)
    for table in ("GSUB", "GPOS", "GDEF"):
        if table in font:
            del font[table]

    name_table = font["name"]
    version = name_table.getDebugName(5) or "Version 1.0"
    for record in list(name_table.names):
        if record.nameID in (16, 17, 21, 22):
            name_table.removeNames(nameID=record.nameID)
    for name_id, value in ((1, FAMILY), (2, "Regular"), (3, f"{FAMILY};{version}"), (4, FAMILY), (6, FAMILY)):
        name_table.setName(value, name_id, 3, 1, 0x409)
        name_table.setName(value, name_id, 1, 0, 0)

    missing = [cp for cp in mapping if cp not in font.getBestCmap()]
    if missing:
        raise BuildError("lost while subsetting: " + ", ".join(f"U+{cp:04X}" for cp in missing))

    Path(args.output).parent.mkdir(parents=True, exist_ok=True)
    tmp = Path(str(args.output) + ".tmp")
    font.save(tmp)
    tmp.replace(args.output)

    if args.notice_out:
        notice = Path(args.notice).read_text(encoding="utf-8")
        licence = Path(args.license).read_text(encoding="utf-8")
        Path(args.notice_out).write_text(notice.rstrip("\n") + "\n\n" + licence, encoding="utf-8")
    print(f"iconfont: {len(mapping)} code points -> {args.output}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="MaterialIcons-Regular.ttf")
    parser.add_argument("--names", required=True, help="the icon font's _variables.scss")
    parser.add_argument("--table", required=True, help="our glyph table")
    parser.add_argument("--svg-dir", required=True, help="folder of our SVG drawings")
    parser.add_argument("--output", required=True, help="the icon font to write")
    parser.add_argument("--notice", help="attribution text put before the licence")
    parser.add_argument("--license", help="the Apache-2.0 licence text")
    parser.add_argument("--notice-out", help="the notice file to write beside the font")
    args = parser.parse_args()
    if args.notice_out and not (args.notice and args.license):
        parser.error("--notice-out needs --notice and --license")
    try:
        build(args)
    except (BuildError, OSError, ElementTree.ParseError) as error:
        print(f"iconfont: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
