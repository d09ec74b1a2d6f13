#!/usr/bin/env python3
"""Lays the prepared page resources out for an ordinary browser (files with
extensions, the bridge stand-in loaded first) so that the pages can be looked
at and screenshotted in headless Chromium.

usage: make_preview.py RES_DIR OUT_DIR
RES_DIR is the build's launcher/pages/res; demo game pictures are rendered
into OUT_DIR/prog/GamePic."""
import os
import re
import shutil
import subprocess
import sys

res, out = sys.argv[1], sys.argv[2]
here = os.path.dirname(os.path.abspath(__file__))
art = os.path.join(here, "..", "..", "art", "demo")
shutil.rmtree(out, ignore_errors=True)
ext = {"JS": ".js", "CSS": ".css", "JPG": ".png", "JPG2X": ".png", "JPGEN": ".png", "JPGEN2X": ".png",
       "PNG": ".png"}
pictures = ("JPG", "JPG2X", "JPGEN", "JPGEN2X", "PNG")


def rename(m):
    kind, number = m.group(2), m.group(3)
    return m.group(1) + kind + "/" + number + ext[kind]


def rewrite(text):
    text = re.sub(r'(\.\./|/|)(JS|CSS|JPG|JPG2X|JPGEN|JPGEN2X|PNG)/#(\d+)', rename, text)
    text = text.replace('src="/JPG/', 'src="JPG/')
    text = re.sub(r'(src|href)="(\d{3})"', r'\1="\2.html"', text)
    return text


for root, _, files in os.walk(res):
    for name in files:
        if name.endswith(".xml"):
            continue
        src = os.path.join(root, name)
        rel = os.path.relpath(src, res)
        kind = rel.split(os.sep)[0]
        dst = os.path.join(out, rel + (ext.get(kind, ".html") if kind in ext or rel.isdigit() else ""))
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        if kind in pictures:
            shutil.copy(src, dst)
            continue
        with open(src, encoding="utf-8") as f:
            text = f.read()
        if kind in ("CSS",) or rel.isdigit():
            text = rewrite(text)
        if rel == os.path.join("JS", "240"):  # pictures.js makes the pictures' addresses
            text = text.replace('+ "/#" + id', '+ "/" + id + ".png"')
        if rel.isdigit() and rel in ("103", "104"):
            text = text.replace("<script", '<script src="stub.js"></script>\n<script', 1)
            text = text.replace("</body>", '<script src="scenes.js"></script>\n'
                                '<script src="selfcheck.js"></script>\n</body>')
        with open(dst, "w", encoding="utf-8") as f:
            f.write(text)
for name in ("stub.js", "scenes.js", "selfcheck.js"):
    shutil.copy(os.path.join(here, name), os.path.join(out, name))
pics = os.path.join(out, "prog", "GamePic")
os.makedirs(pics, exist_ok=True)
for name in os.listdir(art):
    subprocess.run(["rsvg-convert", "-w", "48", "-h", "48", "-o",
                    os.path.join(pics, name[:-4] + ".png"), os.path.join(art, name)], check=True)
