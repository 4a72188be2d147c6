#!/usr/bin/env python3
"""Lists the includes of the core that run against its stage order (docs/ARCHITECTURE.md,
"Folders of the core"). Prints every folder-to-folder include with -v. Exit status 1 when any
include runs the wrong way. An argument names another source folder. Folders not named here (the facades above the stages) are not
checked."""
import os
import re
import sys
from collections import defaultdict

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Code", "velrecorder_core", "src", "source")

# Shared folders, lowest first: each may include the ones before it; every stage may include all.
SHARED = ["common", "values", "frames", "gpu", "media"]
# Each stage and the stages directly below it.
BELOW = {
    "project": [], "subtitles": ["project"], "history": ["project"], "devices": [],
    "screen": [], "camera": [], "audio": ["devices"], "mousetrack": [],
    "layers": ["screen", "camera", "devices", "project"], "playback": [],
    "recording": ["layers", "audio", "mousetrack", "history", "project", "playback"],
    "composition": ["playback", "project", "subtitles", "mousetrack"],
    "export": ["composition"],
    "images": [], "windows": ["images"],
}
# What a stage may take from platform/: the seam, the loader and plain helpers.
PLATFORM_FOR_STAGES = {"platform/Platform.h", "platform/PlatformLoader.h", "platform/DesktopWindows.h", "platform/WindowSystem.h",
                       "platform/DisplaySession.h", "platform/ProcessTree.h"}


def below(stage, seen=None):
    seen = set() if seen is None else seen
    for lower in BELOW.get(stage, []):
        if lower not in seen:
            seen.add(lower)
            below(lower, seen)
    return seen


def allowed(src_file, target):
    src_dir, tgt_dir = os.path.dirname(src_file), os.path.dirname(target)
    src, tgt = src_dir.split("/")[0], tgt_dir.split("/")[0]
    if src == tgt or src == "platform":
        return True  # the platform's adapters implement the stages' interfaces
    if tgt == "platform":
        return (target in PLATFORM_FOR_STAGES or tgt_dir == "platform/linux"
                or (src == "screen" and tgt_dir == "platform/x11"))
    if src in SHARED:
        return tgt in SHARED and SHARED.index(tgt) < SHARED.index(src)
    if tgt in SHARED or src not in BELOW:
        return True
    return tgt in below(src)


def includes():
    by_name = {}
    for root, _, files in os.walk(SOURCE):
        for name in files:
            if name.endswith((".h", ".cpp")):
                by_name.setdefault(name, os.path.relpath(os.path.join(root, name), SOURCE))
    for root, _, files in os.walk(SOURCE):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            src = os.path.relpath(path, SOURCE)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for inc in re.findall(r'#include\s+"([^"]+)"', text):
                local = os.path.normpath(os.path.join(os.path.dirname(src), inc))
                if os.path.exists(os.path.join(SOURCE, local)):
                    target = local
                elif os.path.exists(os.path.join(SOURCE, inc)):
                    target = inc
                else:
                    target = by_name.get(os.path.basename(inc))
                if target and os.path.dirname(target) and os.path.dirname(target) != os.path.dirname(src):
                    yield src, target


def main():
    global SOURCE
    verbose = "-v" in sys.argv
    roots = [a for a in sys.argv[1:] if not a.startswith("-")]
    if roots:
        SOURCE = roots[0]
    edges = defaultdict(list)
    wrong = []
    for src, target in includes():
        edges[(os.path.dirname(src), os.path.dirname(target))].append(f"{src} -> {target}")
        if not allowed(src, target):
            wrong.append(f"{src} -> {target}")
    if verbose:
        for (a, b), lines in sorted(edges.items()):
            print(f"{a} -> {b} ({len(lines)})")
    print("\n".join(sorted(wrong)) if wrong else "no include runs against the stage order")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
