#!/usr/bin/env python3
"""Writes the crafted archives of the zip-extraction test into the folder given as argument."""
import stat
import sys
import zipfile

folder = sys.argv[1]


def link(archive, name, target):
    info = zipfile.ZipInfo(name)
    info.create_system = 3  # Unix, so the mode below counts
    info.external_attr = (stat.S_IFLNK | 0o777) << 16
    archive.writestr(info, target)


def make(name, build):
    with zipfile.ZipFile(f"{folder}/{name}", "w", zipfile.ZIP_DEFLATED) as archive:
        build(archive)


make("good.zip", lambda z: (z.writestr("a/b.txt", "inner"), z.writestr("c.txt", "top"), link(z, "a/link", "b.txt")))
make("Mixed.ZiP", lambda z: z.writestr("m.txt", "mixed"))
make("dotdot.zip", lambda z: (z.writestr("../escape.txt", "out"), z.writestr("ok.txt", "ok")))
make("absolute.zip", lambda z: (z.writestr(f"{folder}/absolute.txt", "out"), z.writestr("ok.txt", "ok")))
make("link-out.zip", lambda z: (link(z, "up", "../.."), z.writestr("up/through.txt", "out"), z.writestr("ok.txt", "ok")))
make("link-absolute.zip", lambda z: (link(z, "abs", folder), z.writestr("abs/through.txt", "out")))
with open(f"{folder}/good.tar", "wb") as other:
    other.write(open(f"{folder}/good.zip", "rb").read())
