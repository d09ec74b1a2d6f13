#!/usr/bin/env python3
"""Writes the SVG sources of the launcher's pictures into this folder.

The SVG files are committed; the build renders them with rsvg-convert at the
sizes of the resource catalogue. Run this script again after changing a
drawing here (python3 make_art.py).

Shared parts (icons, the window mock-up of the guide pictures) are drawn once
here so that the sprites, the top-bar buttons and the guide stay alike.

Pictures with words in them come in each language of the pages: NAME.svg in
Chinese, NAME-en.svg in English (WORDS below). python3 make_art.py FOLDER
writes into FOLDER instead (the tests compare that with the committed files).
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = HERE
FONT = "WenQuanYi Micro Hei, Microsoft YaHei, sans-serif"

# Palette of the pages.
FACE = "#383646"
BORDER = "#1c1823"
TITLE = "#2e2a37"
FRAME = "#393544"
ORANGE = "#ff9000"
AMBER = "#f7ab07"
PURPLE = "#452875"
MENU = "#17181d"
TEXT = "#b5b2c2"

# The words drawn into the pictures, per language (the English ones follow
# the pages' own, src/texts.js).
WORDS = {
    "zh": {
        "name": "星岚", "box": "游戏盒", "fullName": "星岚游戏盒",
        "slogan": "你的游戏，一键即达",
        "download": "星岚官方下载站", "downloadLine": "新版抢先下载 · 安全 · 极速",
        "features": [("games", "一键启动", "单击图标，马上开玩"),
                     ("add", "轻松添加", "拖入图标或选择exe文件"),
                     ("plugin", "游戏插件", "为你的游戏添加助手")],
        "desktopIcons": "桌面上的游戏图标", "draggedFile": "太空射击.exe", "allGames": "所有游戏",
        "addHint": "拖进来就能添加，或点下面的按钮选择exe文件",
        "nav": ["我的游戏", "添加游戏", "游戏插件", "系统设置", "使用向导"],
        "feedback": "反馈", "recent": "最近玩过的游戏", "gridTip": "拖动图标可以调整顺序，右键图标查看更多操作",
        "version": "成功为您的游戏保驾护航 V1.0.5",
        "games": ["星际远征", "极速狂飙", "绿茵传奇", "剑与魔法", "方块世界", "太空射击", "欢乐棋牌",
                  "龙之谷地", "银河战线", "街头赛车", "侠客行", "像素农场", "星际快递", "篮球之星"],
        "next": "点击任意处继续", "start": "点击开始使用",
        "guide1": ("添加游戏", ["点击顶部的「添加游戏」，选择游戏的exe文件；",
                                "也可以把桌面上的游戏图标直接拖进窗口。"]),
        "guide2": ("一键启动", ["单击游戏图标即可启动游戏，",
                                "玩过的游戏会出现在「最近玩过的游戏」里。"]),
        "guide3": ("右键菜单", ["右键单击游戏图标：运行游戏、重命名、",
                                "修改图标、打开文件位置或删除图标。",
                                "在「所有游戏」里拖动图标可以调整顺序。"]),
        "guide4": ("系统设置", ["在「系统设置」里设置开机自动运行、",
                                "关闭按钮的做法（提示、隐藏到托盘、直接退出）和更新方式。"]),
        "guide5": ("托盘图标", ["关闭窗口时，星岚可以隐藏到屏幕右下角的托盘；",
                                "单击托盘图标重新打开窗口，右键打开菜单，",
                                "选择「退出」即可关闭星岚。"]),
        "menu": ["运行游戏", "重命名", "修改图标", "文件位置", "删除图标"],
        "settings": "系统设置", "autoRun": "开机自动运行", "onClose": "退出设置：",
        "closeChoices": ["提示框", "隐藏到托盘", "直接退出"], "onUpdate": "更新设置：",
        "updateChoices": ["提示更新", "自动更新", "手动更新"],
        "trayMenu": ["隐藏窗口", "官方网站", "退出"],
    },
    "en": {
        "name": "Velto", "box": "Game Box", "fullName": "Velto Game Box",
        "slogan": "Your games, one click away",
        "download": "Velto downloads", "downloadLine": "New versions first · safe · fast",
        "features": [("games", "One click to play", "Click a game's icon and play"),
                     ("add", "Easy to add", "Drop an icon or pick the program"),
                     ("plugin", "Game plug-ins", "Helpers for your games")],
        "desktopIcons": "Game icons on the desktop", "draggedFile": "Space Shooter.exe",
        "allGames": "All games",
        "addHint": "Drag a game in to add it, or pick it with the buttons below",
        "nav": ["My games", "Add game", "Plug-ins", "Settings", "Guide"],
        "feedback": "Feedback", "recent": "Recently played", "gridTip": "Drag to reorder, right-click for more",
        "version": "Looking after your games V1.0.5",
        "games": ["Star Voyage", "Top Speed", "Green Legend", "Sword Saga", "Block World",
                  "Space Shooter", "Card Party", "Dragon Vale", "Galaxy Front", "Street Racer",
                  "Wanderer", "Pixel Farm", "Star Courier", "Hoop Star"],
        "next": "Click anywhere to go on", "start": "Click to start",
        "guide1": ("Adding games", ["Click \"Add game\" at the top and pick the",
                                    "game's program, or drag the game's icon",
                                    "from the desktop into the window."]),
        "guide2": ("One click to play", ["Click a game's icon to start the game;",
                                         "the games you played show under",
                                         "\"Recently played\"."]),
        "guide3": ("The right-click menu", ["Right-click a game's icon to play it, rename it,",
                                            "set its icon, open its location or remove it.",
                                            "Drag icons in \"All games\" to reorder them."]),
        "guide4": ("Settings", ["In \"Settings\": start when you log in, what the close",
                                "button does (ask, hide in the tray, quit) and",
                                "how updates come."]),
        "guide5": ("The tray icon", ["When the window closes, Velto can stay in the tray",
                                     "at the bottom right: click its icon to open the window,",
                                     "right-click it for the menu and choose \"Quit\" to end."]),
        "menu": ["Play", "Rename", "Set icon", "Location", "Remove"],
        "settings": "Settings", "autoRun": "Start when I log in", "onClose": "On close:",
        "closeChoices": ["Ask", "Tray", "Quit"], "onUpdate": "Updates:",
        "updateChoices": ["Ask", "Automatic", "Manual"],
        "trayMenu": ["Hide window", "Website", "Quit"],
    },
}


def art_name(base, lang):
    """The drawing's file: NAME.svg in Chinese, NAME-en.svg in English."""
    return f"{base}.svg" if lang == "zh" else f"{base}-{lang}.svg"


def gradient(gid, stops, x2=0, y2=1):
    """A linear gradient; stops are (offset, colour) or (offset, colour, opacity)."""
    out = f'<linearGradient id="{gid}" x1="0" y1="0" x2="{x2}" y2="{y2}">'
    for stop in stops:
        opacity = f' stop-opacity="{stop[2]}"' if len(stop) > 2 else ""
        out += f'<stop offset="{stop[0]}" stop-color="{stop[1]}"{opacity}/>'
    return out + "</linearGradient>"


# Gradients shared by the top bar, its buttons and the guide's window.
HEADER_GRADIENT = [(0, "#3c3352"), (0.55, "#2b2539"), (1, "#221e2c")]
AMBER_GRADIENT = [(0, "#ffd05a"), (1, "#f08400")]
HOVER_GRADIENT = [(0, "#6a47a8"), (0.55, "#452875"), (1, "#2c1a4d")]
HEADING_GRADIENT = [(0, ORANGE, 0.22), (1, ORANGE, 0)]


def write(name, width, height, body, defs=""):
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" '
           f'xmlns:xlink="http://www.w3.org/1999/xlink" width="{width}" '
           f'height="{height}" viewBox="0 0 {width} {height}">\n')
    if defs:
        svg += f"<defs>\n{defs}\n</defs>\n"
    svg += body + "\n</svg>\n"
    with open(os.path.join(OUT, name), "w", encoding="utf-8") as f:
        f.write(svg)


def text(x, y, s, size, fill, weight="normal", anchor="start", extra=""):
    s = s.replace("&", "&amp;").replace("<", "&lt;")
    return (f'<text x="{x}" y="{y}" font-family="{FONT}" font-size="{size}" '
            f'font-weight="{weight}" fill="{fill}" text-anchor="{anchor}" {extra}>{s}</text>')


# ---------------------------------------------------------------- shapes

def gear_path(cx, cy, teeth, ro, ri, hole):
    """A gear outline with square-ish teeth and a round hole (even-odd)."""
    pts = []
    step = 2 * math.pi / teeth
    for i in range(teeth):
        a = i * step - math.pi / 2
        for da, r in ((-0.30, ri), (-0.17, ro), (0.17, ro), (0.30, ri)):
            ang = a + da * step * 1.45
            pts.append((cx + r * math.cos(ang), cy + r * math.sin(ang)))
    d = "M" + " L".join(f"{x:.2f} {y:.2f}" for x, y in pts) + "Z"
    d += (f" M{cx - hole:.2f} {cy:.2f} a{hole} {hole} 0 1 0 {2 * hole} 0"
          f" a{hole} {hole} 0 1 0 {-2 * hole} 0Z")
    return d


def star_path(cx, cy, ro, ri, points=4, rot=-90):
    pts = []
    for i in range(points * 2):
        r = ro if i % 2 == 0 else ri
        a = math.radians(rot + i * 180 / points)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return "M" + " L".join(f"{x:.2f} {y:.2f}" for x, y in pts) + "Z"


# Large icons in a 30 x 30 box, drawn as filled shapes (fill set by the user).
BIG_ICONS = {
    "games": ('<path fill-rule="evenodd" d="M8.5 8 h13 a7.2 7.2 0 0 1 6.9 5.2 l1.3 6.3 '
              'a3.8 3.8 0 0 1 -6.6 3.3 l-3.1 -3.6 h-10 l-3.1 3.6 a3.8 3.8 0 0 1 -6.6 -3.3 '
              'l1.3 -6.3 A7.2 7.2 0 0 1 8.5 8z M8 11.5 h2.2 v2.3 h2.3 v2.2 h-2.3 v2.3 h-2.2 '
              'v-2.3 h-2.3 v-2.2 h2.3z M21.2 11.8 a1.5 1.5 0 1 0 0.01 0z '
              'M24.2 14.8 a1.5 1.5 0 1 0 0.01 0z"/>'),
    "add": ('<path fill-rule="evenodd" d="M9 3 h12 a6 6 0 0 1 6 6 v12 a6 6 0 0 1 -6 6 h-12 '
            'a6 6 0 0 1 -6 -6 v-12 a6 6 0 0 1 6 -6z M13.4 8.5 v5 h-5 v3.2 h5 v5 h3.2 v-5 '
            'h5 v-3.2 h-5 v-5z"/>'),
    "settings": f'<path fill-rule="evenodd" d="{gear_path(15, 15, 8, 13.5, 10.2, 4.6)}"/>',
    "guide": ('<path fill-rule="evenodd" d="M15 2 a13 13 0 1 1 -0.01 0z '
              'M15 4.6 a10.4 10.4 0 1 0 0.01 0z"/>'
              '<path d="M22.2 7.8 L17.2 17.2 L7.8 22.2 L12.8 12.8z"/>'
              '<circle cx="15" cy="15" r="1.6" fill="#2a2536"/>'),
    "plugin": ('<path d="M3 9.5 h6.6 a4 4 0 1 1 7.4 0 h6.6 v6.6 a4 4 0 1 1 0 7.4 '
               'v6.1 h-20.6 z"/>'),
}


def big_icon(name, x, y, fill, scale=1.0):
    return (f'<g transform="translate({x},{y}) scale({scale})" fill="{fill}">'
            f'{BIG_ICONS[name]}</g>')


# Small icons in an 18 x 18 box.
def small_icon(kind, color):
    s = f'stroke="{color}" fill="none" stroke-linecap="round" stroke-linejoin="round"'
    if kind == "close":
        return f'<path d="M5 5 L13 13 M13 5 L5 13" {s} stroke-width="1.8"/>'
    if kind == "close-hover":
        return ('<circle cx="9" cy="9" r="8.5" fill="#d9442b"/>'
                '<path d="M5.8 5.8 L12.2 12.2 M12.2 5.8 L5.8 12.2" stroke="#fff" '
                'stroke-width="1.8" stroke-linecap="round"/>')
    if kind == "min":
        return f'<path d="M4.5 11.5 H13.5" {s} stroke-width="1.8"/>'
    if kind == "min-hover":
        return ('<rect x="0.5" y="0.5" width="17" height="17" rx="3" fill="#5a5172"/>'
                '<path d="M4.5 11.5 H13.5" stroke="#fff" stroke-width="1.8" stroke-linecap="round"/>')
    if kind == "menu":
        return f'<path d="M4 5.5 H14 M4 9 H14 M4 12.5 H14" {s} stroke-width="1.6"/>'
    if kind == "menu-hover":
        return ('<rect x="0.5" y="0.5" width="17" height="17" rx="3" fill="#5a5172"/>'
                '<path d="M4 5.5 H14 M4 9 H14 M4 12.5 H14" stroke="#fff" stroke-width="1.6" '
                'stroke-linecap="round"/>')
    if kind == "feedback":
        return (f'<path d="M3.5 3.5 h11 a1.5 1.5 0 0 1 1.5 1.5 v6 a1.5 1.5 0 0 1 -1.5 1.5 '
                f'h-6 l-3.5 3 v-3 h-1.5 a1.5 1.5 0 0 1 -1.5 -1.5 v-6 a1.5 1.5 0 0 1 1.5 -1.5z" '
                f'{s} stroke-width="1.4"/><path d="M6 7.2 H12 M6 9.6 H10" {s} stroke-width="1.2"/>')
    if kind == "clock":
        return (f'<circle cx="9" cy="9" r="7.2" {s} stroke-width="1.7"/>'
                f'<path d="M9 4.8 V9 L12 10.8" {s} stroke-width="1.7"/>')
    if kind == "grid":
        return "".join(f'<rect x="{x}" y="{y}" width="6.4" height="6.4" rx="1.4" fill="{color}"/>'
                       for x in (1.8, 9.8) for y in (1.8, 9.8))
    if kind == "run":
        return (f'<circle cx="9" cy="9" r="7.6" fill="{color}"/>'
                '<path d="M7.2 5.4 L12.6 9 L7.2 12.6z" fill="#17181d"/>')
    if kind == "rename":
        return (f'<path d="M3 15 L3.8 11.6 L11.8 3.6 a1.4 1.4 0 0 1 2 0 L14.4 4.2 '
                f'a1.4 1.4 0 0 1 0 2 L6.4 14.2z" fill="{color}"/>'
                '<path d="M10.5 5 L13 7.5" stroke="#17181d" stroke-width="1"/>'
                f'<path d="M9 15 H15" {s} stroke-width="1.4"/>')
    if kind == "picture":
        return (f'<rect x="2" y="3.5" width="14" height="11" rx="1.5" {s} stroke-width="1.5"/>'
                f'<path d="M3.5 13 L7.5 8.5 L10 11 L11.8 9.5 L14.5 13z" fill="{color}"/>'
                f'<circle cx="12" cy="6.8" r="1.3" fill="{color}"/>')
    if kind == "folder":
        return (f'<path d="M1.8 4.5 a1 1 0 0 1 1 -1 h4 l1.6 1.8 h6.8 a1 1 0 0 1 1 1 v8.2 '
                f'a1 1 0 0 1 -1 1 h-12.4 a1 1 0 0 1 -1 -1z" fill="{color}"/>'
                '<path d="M1.8 7.5 H16.2" stroke="#17181d" stroke-width="0.9" opacity="0.6"/>')
    if kind == "delete":
        return (f'<path d="M4.3 6 h9.4 l-0.8 9 a1.2 1.2 0 0 1 -1.2 1.1 h-5.4 a1.2 1.2 0 0 1 '
                f'-1.2 -1.1z" fill="{color}"/>'
                f'<path d="M3 4.2 H15 M7 4 V2.6 H11 V4" {s} stroke-width="1.5"/>'
                '<path d="M7.3 8 V14 M10.7 8 V14" stroke="#17181d" stroke-width="1.1"/>')
    if kind == "gear":
        return f'<path fill="{color}" fill-rule="evenodd" d="{gear_path(9, 9, 8, 8, 6.1, 2.6)}"/>'
    if kind == "update":
        return (f'<path d="M14.6 7.6 A5.9 5.9 0 0 0 3.6 6.2 M3.4 10.4 A5.9 5.9 0 0 0 14.4 11.8" '
                f'{s} stroke-width="1.7"/>'
                f'<path d="M2.4 2.8 L3.4 6.8 L7.3 5.7z M15.6 15.2 L14.6 11.2 L10.7 12.3z" fill="{color}"/>')
    if kind == "globe":
        return (f'<circle cx="9" cy="9" r="7.3" {s} stroke-width="1.5"/>'
                f'<ellipse cx="9" cy="9" rx="3.2" ry="7.3" {s} stroke-width="1.3"/>'
                f'<path d="M2 9 H16 M3.2 5.2 H14.8 M3.2 12.8 H14.8" {s} stroke-width="1.1"/>')
    if kind == "info":
        return (f'<circle cx="9" cy="9" r="8" fill="{color}"/>'
                '<path d="M9 4.6 V10.2" stroke="#17181d" stroke-width="2" stroke-linecap="round"/>'
                '<circle cx="9" cy="13.2" r="1.2" fill="#17181d"/>')
    raise ValueError(kind)


# The sprite PNG 154: one icon every 35 pixels from the top (the style sheet
# shows them in 18-pixel boxes at these offsets).
SPRITE_154 = [
    ("close", "#a7a2b8"), ("close-hover", None),          # 0, 35
    ("min", "#a7a2b8"), ("min-hover", None),              # 70, 105
    ("menu", "#a7a2b8"), ("menu-hover", None),            # 140, 175
    ("feedback", "#8f8aa3"), ("feedback", AMBER),         # 210, 245
    ("clock", ORANGE), ("grid", ORANGE),                  # 280, 315
    ("run", "#5ccc6e"), ("rename", AMBER),                # 350, 385
    ("picture", "#5aa9f0"), ("folder", "#e8b44a"),        # 420, 455
    ("delete", "#e5604f"), ("gear", "#c3bdd8"),           # 490, 525
    ("update", "#58c1e0"), ("globe", "#7fa8f0"),          # 560, 595
    ("close", "#b7b2c6"), ("close", ORANGE),              # 630, 665
    ("info", AMBER),                                      # 700
]


def make_icons_sprite():
    body = "".join(f'<g transform="translate(0,{i * 35})">{small_icon(k, c)}</g>\n'
                   for i, (k, c) in enumerate(SPRITE_154))
    write("icons.svg", 18, 735, body)


def make_dialog_buttons():
    """PNG 158: 110 x 30 faces; the element's own corners and frame come from
    the style sheet, so each face is a plain gradient that may be cut short."""
    faces = [("#4d4960", "#3b3849", "#625d78"),   # but2
             ("#5d5874", "#47435a", "#77718f"),   # but2 hovered
             ("#ffa629", "#e47500", "#ffc870"),   # but1
             ("#ffb64a", "#f08a10", "#ffd995")]   # but1 hovered
    defs = ""
    body = ""
    for i, (top, bottom, light) in enumerate(faces):
        defs += (f'<linearGradient id="b{i}" x1="0" y1="0" x2="0" y2="1">'
                 f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>'
                 '</linearGradient>\n')
        y = i * 30
        body += (f'<rect x="0" y="{y}" width="110" height="30" fill="url(#b{i})"/>'
                 f'<rect x="0" y="{y}" width="110" height="1" fill="{light}"/>'
                 f'<rect x="0" y="{y + 29}" width="110" height="1" fill="#000" opacity="0.35"/>\n')
    write("buttons.svg", 110, 120, body, defs)


def make_nav_button(name, icon):
    """A 70 x 140 top-bar button: normal look above, hovered look below; the
    page writes the label over the lower part of each half."""
    defs = (gradient("amber", AMBER_GRADIENT) + gradient("hov", HOVER_GRADIENT) +
            '<radialGradient id="glow" cx="0.5" cy="0.35" r="0.6">'
            '<stop offset="0" stop-color="#ffb347" stop-opacity="0.45"/>'
            '<stop offset="1" stop-color="#ffb347" stop-opacity="0"/></radialGradient>'
            '<filter id="shadow" x="-20%" y="-20%" width="140%" height="140%">'
            '<feGaussianBlur in="SourceAlpha" stdDeviation="0.8"/><feOffset dx="0" dy="1" result="o"/><feFlood flood-color="#000" flood-opacity="0.6"/><feComposite in2="o" operator="in"/><feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge>'
            '</filter>')
    body = (f'<g filter="url(#shadow)">{big_icon(icon, 20, 8, "url(#amber)")}</g>'
            '<rect x="2.5" y="72.5" width="65" height="65" rx="7" fill="url(#hov)" '
            'stroke="#8a6cc8" stroke-opacity="0.7"/>'
            '<rect x="3.5" y="73.5" width="63" height="30" rx="6" fill="url(#glow)"/>'
            '<path d="M9 73.5 H61" stroke="#b9a2ea" stroke-opacity="0.6"/>'
            f'<g filter="url(#shadow)">{big_icon(icon, 20, 78, "#ffffff")}</g>')
    write(name, 70, 140, body, defs)


def make_header():
    defs = gradient("g", HEADER_GRADIENT)
    body = ('<rect width="1" height="93" fill="url(#g)"/>'
            '<rect y="0" width="1" height="1" fill="#56497a"/>'
            '<rect y="93" width="1" height="1" fill="#1a1722"/>'
            '<rect y="94" width="1" height="1" fill="#6a4fa0"/>'
            '<rect y="95" width="1" height="1" fill="#15121b"/>')
    write("header.svg", 1, 96, body, defs)


def make_heading():
    defs = (gradient("g", HEADING_GRADIENT, 1, 0)
            + gradient("l", [(0, ORANGE), (1, ORANGE, 0)], 1, 0))
    body = ('<rect x="0" y="0" width="164" height="30" fill="url(#g)"/>'
            '<rect x="0" y="0" width="3" height="30" fill="#ff9000"/>'
            '<rect x="0" y="28" width="164" height="2" fill="url(#l)"/>')
    write("heading.svg", 164, 30, body, defs)


def make_separator():
    defs = ('<linearGradient id="d" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#141119" stop-opacity="0"/>'
            '<stop offset="0.5" stop-color="#141119"/>'
            '<stop offset="1" stop-color="#141119" stop-opacity="0"/></linearGradient>'
            '<linearGradient id="l" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#5a4d7a" stop-opacity="0"/>'
            '<stop offset="0.5" stop-color="#5a4d7a"/>'
            '<stop offset="1" stop-color="#5a4d7a" stop-opacity="0"/></linearGradient>')
    body = ('<rect x="0" width="1" height="32" fill="url(#d)"/>'
            '<rect x="1" width="1" height="32" fill="url(#l)"/>')
    write("separator.svg", 2, 32, body, defs)


def make_side_background():
    body = ('<rect x="0" y="0" width="1" height="4" fill="#25222e"/>'
            '<rect x="1" y="0" width="1" height="4" fill="#4a4560"/>')
    write("side-bg.svg", 2, 6, body)


def emblem(cx, cy, r, uid):
    """The launcher's mark: a four-pointed star in a ring, with an orbit."""
    return (f'<defs><radialGradient id="eb{uid}" cx="0.5" cy="0.4" r="0.6">'
            '<stop offset="0" stop-color="#6c4bb0"/><stop offset="1" stop-color="#2d1b52"/>'
            f'</radialGradient><linearGradient id="es{uid}" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#ffe08a"/><stop offset="1" stop-color="#ff8a00"/>'
            '</linearGradient></defs>'
            f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="url(#eb{uid})" stroke="#9b7be0" '
            f'stroke-width="{r * 0.06:.2f}"/>'
            f'<ellipse cx="{cx}" cy="{cy}" rx="{r * 1.02:.2f}" ry="{r * 0.34:.2f}" fill="none" '
            f'stroke="#ffb347" stroke-opacity="0.55" stroke-width="{r * 0.05:.2f}" '
            f'transform="rotate(-24 {cx} {cy})"/>'
            f'<path d="{star_path(cx, cy, r * 0.78, r * 0.2)}" fill="url(#es{uid})"/>'
            f'<path d="{star_path(cx + r * 0.46, cy - r * 0.46, r * 0.2, r * 0.06)}" fill="#fff" '
            'opacity="0.9"/>')


def make_logo(lang):
    w = WORDS[lang]
    # The English name is wider: the box's words move right of it.
    rule = 117 if lang == "zh" else 121
    spacing = ("2", "1") if lang == "zh" else ("0.5", "0")
    defs = ('<linearGradient id="t" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#ffd27a"/>'
            '</linearGradient>'
            '<filter id="s" x="-10%" y="-10%" width="120%" height="130%">'
            '<feGaussianBlur in="SourceAlpha" stdDeviation="1"/><feOffset dx="0" dy="1.5" result="o"/><feFlood flood-color="#000" flood-opacity="0.7"/><feComposite in2="o" operator="in"/><feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge>'
            '</filter>')
    body = (f'<g filter="url(#s)">{emblem(24.5, 24.5, 20, "l")}</g>'
            + text(54, 31, w["name"], 27, "url(#t)", "bold",
                   extra=f'filter="url(#s)" letter-spacing="{spacing[0]}"')
            + f'<rect x="{rule}" y="11" width="1" height="26" fill="#6a5a92"/>'
            + text(rule + 8, 23, w["box"], 14 if lang == "zh" else 13, "#e9ddff", "bold",
                   extra=f'letter-spacing="{spacing[1]}"')
            + text(rule + 8, 38, "VELTO GAME BOX", 7.6 if lang == "zh" else 6.2, "#a898d0",
                   extra='letter-spacing="0.6"'))
    write(art_name("logo", lang), 206, 49, body, defs)


def make_banner(lang):
    w = WORDS[lang]
    defs = ('<linearGradient id="bg" x1="0" y1="0" x2="1" y2="1">'
            '<stop offset="0" stop-color="#5a35a0"/><stop offset="0.6" stop-color="#31205a"/>'
            '<stop offset="1" stop-color="#1f1638"/></linearGradient>'
            '<linearGradient id="o" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#ffc14d"/><stop offset="1" stop-color="#ff8000"/>'
            '</linearGradient>'
            '<linearGradient id="streak" x1="0" y1="0" x2="1" y2="0">'
            '<stop offset="0" stop-color="#fff" stop-opacity="0"/>'
            '<stop offset="0.5" stop-color="#fff" stop-opacity="0.12"/>'
            '<stop offset="1" stop-color="#fff" stop-opacity="0"/></linearGradient>')
    stars = "".join(f'<circle cx="{x}" cy="{y}" r="{r}" fill="#fff" opacity="{o}"/>'
                    for x, y, r, o in [(150, 10, 0.8, 0.6), (200, 50, 0.7, 0.5), (232, 18, 1, 0.7),
                                       (120, 56, 0.6, 0.4), (180, 28, 0.5, 0.5), (90, 8, 0.6, 0.5)])
    body = ('<rect width="250" height="64" fill="url(#bg)"/>'
            '<path d="M120 64 L170 0 H200 L150 64z" fill="url(#streak)"/>'
            '<path d="M165 64 L215 0 H228 L178 64z" fill="url(#streak)"/>'
            + stars +
            '<circle cx="32" cy="32" r="21" fill="url(#o)"/>'
            '<circle cx="32" cy="32" r="21" fill="none" stroke="#fff" stroke-opacity="0.35"/>'
            '<path d="M28.5 18 h7 v11 h6 l-9.5 10.5 l-9.5 -10.5 h6z" fill="#fff"/>'
            '<rect x="21" y="42.5" width="22" height="3" rx="1.5" fill="#fff"/>'
            + text(62, 29, w["download"], 17 if lang == "zh" else 15, "#ffffff", "bold",
                   extra='letter-spacing="1"' if lang == "zh" else "")
            + text(63, 47, w["downloadLine"], 11 if lang == "zh" else 10, "#e3d6ff")
            + '<path d="M226 26 l6 6 l-6 6 M234 26 l6 6 l-6 6" fill="none" stroke="#ffb347" '
              'stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>'
            '<rect x="0.5" y="0.5" width="249" height="63" fill="none" stroke="#7d5fc0" '
            'stroke-opacity="0.6"/>')
    write(art_name("banner", lang), 250, 64, body, defs)


def make_side_picture(lang):
    w = WORDS[lang]
    defs = ('<linearGradient id="bg" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#322c44"/><stop offset="1" stop-color="#26232f"/>'
            '</linearGradient>'
            '<radialGradient id="halo" cx="0.5" cy="0.5" r="0.5">'
            '<stop offset="0" stop-color="#8a5cff" stop-opacity="0.45"/>'
            '<stop offset="1" stop-color="#8a5cff" stop-opacity="0"/></radialGradient>')
    dots = ""
    seed = 7
    for i in range(46):
        seed = (seed * 1103515245 + 12345) % 2 ** 31
        x = seed % 250
        seed = (seed * 1103515245 + 12345) % 2 ** 31
        y = seed % 200
        r = 0.5 + (i % 3) * 0.35
        dots += f'<circle cx="{x}" cy="{y}" r="{r:.2f}" fill="#fff" opacity="{0.25 + (i % 4) * 0.15:.2f}"/>'
    lines = ('<path d="M40 40 L78 62 L60 96 M190 30 L214 72 L180 92" fill="none" stroke="#fff" '
             'stroke-opacity="0.18" stroke-width="0.8"/>')
    feats = ""
    for i, (icon, title, sub) in enumerate(w["features"]):
        y = 214 + i * 42
        feats += (f'<rect x="22" y="{y}" width="206" height="34" rx="5" fill="#ffffff" '
                  'fill-opacity="0.04" stroke="#ffffff" stroke-opacity="0.06"/>'
                  + big_icon(icon, 30, y + 6, "#f7ab07", 0.72)
                  + text(62, y + 15, title, 12.5, "#f3eefe", "bold")
                  + text(62, y + 29, sub, 10.5, "#9d97b3"))
    body = ('<rect width="250" height="350" fill="url(#bg)"/>' + dots + lines +
            '<circle cx="125" cy="96" r="78" fill="url(#halo)"/>' +
            emblem(125, 92, 42, "p") +
            text(125, 168, w["fullName"], 20, "#ffffff", "bold", "middle",
                 'letter-spacing="2"' if lang == "zh" else 'letter-spacing="1"') +
            text(125, 190, w["slogan"], 12, "#c9b8f5", anchor="middle") + feats +
            '<rect x="0.5" y="0.5" width="249" height="349" fill="none" stroke="#1c1823"/>')
    write(art_name("side-picture", lang), 250, 350, body, defs)


# Fictional games for the pictures (and the screenshots of the pages).
GAME_ART = {
    "planet": ("#3a63d8", "#1d2d78",
               '<circle cx="24" cy="24" r="10" fill="#ffd27a"/>'
               '<ellipse cx="24" cy="24" rx="17" ry="5" fill="none" stroke="#fff" stroke-width="2.2" '
               'transform="rotate(-20 24 24)"/><circle cx="20" cy="21" r="2.2" fill="#e8a640"/>'),
    "race": ("#e0463a", "#7a1616",
             '<path d="M9 29 l4 -8 h18 l6 8 h3 v5 h-31z" fill="#fff"/>'
             '<circle cx="16" cy="34" r="3.5" fill="#222"/><circle cx="33" cy="34" r="3.5" fill="#222"/>'
             '<path d="M6 16 h12 M3 21 h9" stroke="#ffd0c0" stroke-width="2" stroke-linecap="round"/>'),
    "ball": ("#2fa65a", "#10502a",
             '<circle cx="24" cy="24" r="13" fill="#fff"/>'
             f'<path d="{star_path(24, 24, 5.5, 4.2, 5)}" fill="#222"/>'
             '<path d="M24 18.5 V11 M29.2 22.3 L36 19 M27 28.6 L31 35 M21 28.6 L17 35 M18.8 22.3 L12 19" '
             'stroke="#222" stroke-width="1.6"/>'),
    "sword": ("#c08a20", "#5a3a08",
              '<path d="M33 9 l6 0 l0 6 l-17 17 l-6 -6z" fill="#eef2f8"/>'
              '<path d="M13 27 l8 8 M17 31 l-6 6" stroke="#7a4a10" stroke-width="4" stroke-linecap="round"/>'
              '<path d="M12 25 l11 11" stroke="#ffd27a" stroke-width="3" stroke-linecap="round"/>'),
    "cube": ("#7a9a3a", "#34451a",
             '<path d="M24 10 l13 7 v15 l-13 7 l-13 -7 v-15z" fill="#a5d46a"/>'
             '<path d="M24 24 l13 -7 v15 l-13 7z" fill="#6b8f35"/>'
             '<path d="M24 24 l-13 -7 v15 l13 7z" fill="#89b651"/>'),
    "rocket": ("#21a3c4", "#0c4a60",
               '<path d="M24 7 c7 5 9 14 6 24 h-12 c-3 -10 -1 -19 6 -24z" fill="#fff"/>'
               '<circle cx="24" cy="19" r="3.2" fill="#21a3c4"/>'
               '<path d="M18 27 l-5 7 h6z M30 27 l5 7 h-6z" fill="#ff8a5a"/>'
               '<path d="M21 32 h6 l-3 8z" fill="#ffc14d"/>'),
    "cards": ("#b02a4a", "#4e0e20",
              '<rect x="12" y="10" width="17" height="24" rx="2.5" fill="#fff" transform="rotate(-12 20 22)"/>'
              '<rect x="19" y="13" width="17" height="24" rx="2.5" fill="#fff" transform="rotate(10 27 25)"/>'
              '<path d="M28 19 c3 3 6 5 3 8 c-1.5 1.5 -3 0.5 -3 0.5 l1 3 h-2 l1 -3 c0 0 -1.5 1 -3 -0.5 '
              'c-3 -3 0 -5 3 -8z" fill="#222" transform="rotate(10 27 25)"/>'),
    "dragon": ("#8a3fd0", "#35125e",
               '<path d="M10 32 c6 -4 8 -12 16 -14 c5 -1 9 2 12 -2 c0 6 -4 9 -9 9 c3 2 6 2 8 1 '
               'c-3 5 -10 6 -14 4 c-3 3 -8 4 -13 2z" fill="#ffd27a"/>'
               '<circle cx="31" cy="19.5" r="1.3" fill="#35125e"/>'),
}


def game_icon(kind, x, y, size=48, uid=None):
    top, bottom, glyph = GAME_ART[kind]
    uid = uid or kind
    s = size / 48
    return (f'<defs><linearGradient id="gi{uid}" x1="0" y1="0" x2="0" y2="1">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>'
            '</linearGradient></defs>'
            f'<g transform="translate({x},{y}) scale({s:.4f})">'
            f'<rect x="1" y="1" width="46" height="46" rx="10" fill="url(#gi{uid})"/>'
            '<rect x="1.5" y="1.5" width="45" height="22" rx="9.5" fill="#fff" opacity="0.10"/>'
            f'{glyph}'
            '<rect x="1" y="1" width="46" height="46" rx="10" fill="none" stroke="#000" '
            'stroke-opacity="0.35"/></g>')


def make_default_game():
    defs = ('<linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#5b5474"/><stop offset="1" stop-color="#2f2b3d"/>'
            '</linearGradient>')
    body = ('<rect x="1" y="1" width="46" height="46" rx="10" fill="url(#g)"/>'
            '<rect x="1.5" y="1.5" width="45" height="22" rx="9.5" fill="#fff" opacity="0.08"/>'
            + big_icon("games", 9, 10, "#d5cfea")
            + '<rect x="1" y="1" width="46" height="46" rx="10" fill="none" stroke="#000" '
              'stroke-opacity="0.4"/>')
    write("default-game.svg", 48, 48, body, defs)


def write_demo_icons():
    """48 x 48 game pictures used by the screenshot fixtures (not resources)."""
    folder = os.path.join(OUT, "demo")
    os.makedirs(folder, exist_ok=True)
    for kind in GAME_ART:
        svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">'
               + game_icon(kind, 0, 0) + "</svg>\n")
        with open(os.path.join(folder, kind + ".svg"), "w", encoding="utf-8") as f:
            f.write(svg)


def arrow(x1, y1, cx, cy, x2, y2, color=ORANGE, width=4):
    """A curved arrow from (x1,y1) to (x2,y2) bending towards (cx,cy)."""
    ang = math.atan2(y2 - cy, x2 - cx)
    head = 16
    p1 = (x2 - head * math.cos(ang - 0.45), y2 - head * math.sin(ang - 0.45))
    p2 = (x2 - head * math.cos(ang + 0.45), y2 - head * math.sin(ang + 0.45))
    ex = x2 - 0.6 * head * math.cos(ang)
    ey = y2 - 0.6 * head * math.sin(ang)
    return (f'<path d="M{x1} {y1} Q{cx} {cy} {ex:.1f} {ey:.1f}" fill="none" stroke="{color}" '
            f'stroke-width="{width}" stroke-linecap="round" filter="url(#glow)"/>'
            f'<path d="M{x2} {y2} L{p1[0]:.1f} {p1[1]:.1f} L{p2[0]:.1f} {p2[1]:.1f}z" fill="{color}" '
            'filter="url(#glow)"/>')


def make_add_dialog_picture(lang):
    w = WORDS[lang]
    defs = ('<linearGradient id="bg" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#2f2b3d"/><stop offset="1" stop-color="#25222f"/>'
            '</linearGradient>'
            '<linearGradient id="desk" x1="0" y1="0" x2="1" y2="1">'
            '<stop offset="0" stop-color="#2a4f86"/><stop offset="1" stop-color="#18294a"/>'
            '</linearGradient>'
            '<filter id="glow" x="-30%" y="-30%" width="160%" height="160%">'
            '<feGaussianBlur stdDeviation="1.5" result="b"/><feMerge><feMergeNode in="b"/>'
            '<feMergeNode in="SourceGraphic"/></feMerge></filter>'
            '<filter id="sh" x="-20%" y="-20%" width="140%" height="140%">'
            '<feGaussianBlur in="SourceAlpha" stdDeviation="3"/><feOffset dx="0" dy="3" result="o"/><feFlood flood-color="#000" flood-opacity="0.55"/><feComposite in2="o" operator="in"/><feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge>'
            '</filter>')
    # Desktop on the left with a game icon being dragged.
    desk = ('<rect x="18" y="22" width="160" height="140" rx="8" fill="url(#desk)" '
            'stroke="#4a6aa8" stroke-opacity="0.6"/>'
            + text(98, 182, w["desktopIcons"], 12, "#c9c3dc", anchor="middle")
            + '<g opacity="0.55">' + game_icon("cube", 34, 40, 34, "a1") + '</g>'
            + '<g opacity="0.55">' + game_icon("cards", 34, 110, 34, "a2") + '</g>'
            + '<rect x="80" y="62" width="70" height="78" rx="6" fill="#ffffff" fill-opacity="0.12" '
              'stroke="#ffffff" stroke-opacity="0.35" stroke-dasharray="4 3"/>'
            + f'<g filter="url(#sh)">{game_icon("rocket", 91, 70, 48, "a3")}</g>'
            + text(115, 133, w["draggedFile"], 10.5 if lang == "zh" else 9.5, "#ffffff", anchor="middle")
            + '<path d="M134 92 l0 22 l5 -5 l4 9 l3.5 -1.5 l-4 -9 l7 0z" fill="#fff" '
              'stroke="#111" stroke-width="1.2" stroke-linejoin="round"/>')
    # The launcher window on the right with a free slot.
    win = ('<g filter="url(#sh)"><rect x="262" y="22" width="196" height="150" rx="5" fill="#383646" '
           'stroke="#1c1823"/>'
           '<rect x="262" y="22" width="196" height="30" rx="5" fill="#2e2a37"/>'
           '<rect x="262" y="47" width="196" height="5" fill="#2e2a37"/>'
           '<rect x="262" y="51" width="196" height="1.5" fill="#6a4fa0"/></g>'
           + emblem(278, 37, 9, "w")
           + text(292, 42, w["name"], 12, "#ffffff", "bold")
           + text(272, 70, w["allGames"], 10, ORANGE, "bold"))
    tiles = ["planet", "race", "ball", "sword", "dragon"]
    for i, kind in enumerate(tiles):
        col, row = i % 4, i // 4
        win += game_icon(kind, 274 + col * 45, 80 + row * 44, 30, f"t{i}")
    win += ('<rect x="317" y="122" width="34" height="34" rx="7" fill="#ff9000" fill-opacity="0.15" '
            'stroke="#ff9000" stroke-width="1.6" stroke-dasharray="4 3"/>'
            '<path d="M334 131 v16 M326 139 h16" stroke="#ffb347" stroke-width="2.4" '
            'stroke-linecap="round"/>')
    body = ('<rect width="475" height="225" fill="url(#bg)"/>' + desk + win
            + arrow(160, 84, 230, 40, 318, 128)
            + text(237, 208, w["addHint"], 12.5, "#f7ab07",
                   anchor="middle")
            + '<rect x="0.5" y="0.5" width="474" height="224" fill="none" stroke="#1c1823"/>')
    write(art_name("add-dialog", lang), 475, 225, body, defs)


# ---------------------------------------------------------------- guide

NAV = ["games", "add", "plugin", "settings", "guide"]
NAV_X0 = 268
NAV_STEP = 96  # 70 + separator 14 + margin 12


def nav_x(i):
    return NAV_X0 + i * NAV_STEP


GAME_KINDS = ["planet", "race", "ball", "sword", "cube", "rocket", "cards", "dragon",
              "planet", "race", "sword", "cube", "rocket", "ball"]


def game(i, lang):
    """The mock-up's game i: its picture kind and its name."""
    return GAME_KINDS[i], WORDS[lang]["games"][i]


def window_mockup(lang, count=14):
    """The main window as the player sees it, drawn for the guide pictures."""
    w = WORDS[lang]
    rule = 136 if lang == "zh" else 143
    defs = (gradient("hdr", HEADER_GRADIENT) + gradient("amber", AMBER_GRADIENT)
            + gradient("hov", HOVER_GRADIENT) + gradient("head", HEADING_GRADIENT, 1, 0))
    out = ('<rect width="1000" height="600" fill="#383646"/>'
           '<rect width="1000" height="93" fill="url(#hdr)"/>'
           '<rect y="94" width="1000" height="1" fill="#6a4fa0"/>'
           '<rect y="95" width="1000" height="1" fill="#15121b"/>'
           + emblem(43, 48.5, 20, "m")
           + text(73, 55, w["name"], 27, "#fff6e0", "bold",
                  extra='letter-spacing="2"' if lang == "zh" else 'letter-spacing="0.5"')
           + f'<rect x="{rule}" y="35" width="1" height="26" fill="#6a5a92"/>'
           + text(rule + 8, 47, w["box"], 14 if lang == "zh" else 13, "#e9ddff", "bold")
           + text(rule + 8, 62, "VELTO GAME BOX", 7.6 if lang == "zh" else 6.2, "#a898d0"))
    for i, (icon, label) in enumerate(zip(NAV, w["nav"])):
        x = nav_x(i)
        if i == 0:
            out += (f'<rect x="{x + 2.5}" y="15.5" width="65" height="65" rx="7" fill="url(#hov)" '
                    'stroke="#8a6cc8" stroke-opacity="0.7"/>' + big_icon(icon, x + 20, 21, "#fff"))
            color = "#ffffff"
        else:
            out += (f'<rect x="{x - 14}" y="32" width="1" height="32" fill="#141119"/>'
                    f'<rect x="{x - 13}" y="32" width="1" height="32" fill="#5a4d7a"/>'
                    + big_icon(icon, x + 20, 21, "url(#amber)"))
            color = AMBER
        out += text(x + 35, 72, label, 14 if lang == "zh" else 12, color, anchor="middle")
    # right-hand buttons
    out += ((text(872, 26, w["feedback"], 12, "#8f8aa3") if lang == "zh"
             else text(897, 26, w["feedback"], 11, "#8f8aa3", anchor="end"))
            + '<rect x="903" y="15" width="1" height="14" fill="#4a4458"/>'
            + "".join(f'<g transform="translate({x},12)">{small_icon(k, "#a7a2b8")}</g>'
                      for x, k in ((914, "menu"), (938, "min"), (962, "close"))))
    # headings and lists
    for y, label, icon in ((106, w["recent"], "clock"), (262, w["allGames"], "grid")):
        out += (f'<rect x="16" y="{y}" width="164" height="30" fill="url(#head)"/>'
                f'<rect x="16" y="{y}" width="3" height="30" fill="#ff9000"/>'
                f'<rect x="16" y="{y + 30}" width="710" height="1" fill="#2b2833"/>'
                f'<rect x="16" y="{y + 31}" width="710" height="1" fill="#45424f"/>'
                f'<g transform="translate(26,{y + 6})">{small_icon(icon, ORANGE)}</g>'
                + text(50, y + 20, label, 14, ORANGE, "bold"))
    out += text(722, 282, w["gridTip"], 12, "#6f6a80", anchor="end")
    for i in range(5):
        kind, name = game([5, 0, 3, 6, 1][i], lang)
        out += tile(16 + i * 100, 146, kind, name, f"r{i}")
    for i in range(count):
        kind, name = game(i, lang)
        out += tile(16 + (i % 7) * 100, 300 + (i // 7) * 95, kind, name, f"a{i}")
    # side column
    out += ('<rect x="732" y="96" width="1" height="502" fill="#25222e"/>'
            '<rect x="733" y="96" width="1" height="502" fill="#4a4560"/>'
            '<rect x="740" y="106" width="250" height="64" fill="#3d2a6e"/>'
            '<circle cx="772" cy="138" r="21" fill="#ff9a1a"/>'
            '<path d="M768.5 124 h7 v11 h6 l-9.5 10.5 l-9.5 -10.5 h6z" fill="#fff"/>'
            + text(802, 135, w["download"], 17 if lang == "zh" else 15, "#fff", "bold")
            + text(803, 153, w["downloadLine"], 11 if lang == "zh" else 10, "#e3d6ff")
            + '<rect x="740" y="178" width="250" height="350" fill="#2c2838"/>'
            + emblem(865, 270, 42, "s")
            + text(865, 346, w["fullName"], 20, "#fff", "bold", "middle")
            + text(865, 368, w["slogan"], 12, "#c9b8f5", anchor="middle")
            + text(865, 554, w["version"], 12, "#7d7890", anchor="middle"))
    out += '<rect x="0.5" y="0.5" width="999" height="599" fill="none" stroke="#1c1823"/>'
    return defs, out


def tile(x, y, kind, name, uid, look=None):
    out = ""
    if look == "hover":
        out += (f'<rect x="{x + 0.5}" y="{y + 0.5}" width="89" height="94" rx="3" fill="#413e51" '
                'stroke="#4d4b5a"/>')
    out += game_icon(kind, x + 21, y + 13, 48, uid)
    color = "#ff8000" if look else TEXT
    out += text(x + 45, y + 80, name, 12, color, anchor="middle")
    return out


def guide_picture(lang, name, step, spot, caption_box, words, extra="", arrow_svg="",
                  last=False, count=14):
    """A guide picture: the window dimmed except for `spot` (x, y, w, h, r),
    an arrow and a caption (`words`: its title and lines)."""
    title, lines = words
    defs, ui = window_mockup(lang, count)
    defs += ('<filter id="glow" x="-50%" y="-50%" width="200%" height="200%">'
             '<feGaussianBlur stdDeviation="2.2" result="b"/><feMerge><feMergeNode in="b"/>'
             '<feMergeNode in="SourceGraphic"/></feMerge></filter>'
             '<filter id="sh" x="-20%" y="-20%" width="140%" height="140%">'
             '<feGaussianBlur in="SourceAlpha" stdDeviation="5"/><feOffset dx="0" dy="4" result="o"/><feFlood flood-color="#000" flood-opacity="0.6"/><feComposite in2="o" operator="in"/><feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge>'
             '</filter>'
             '<linearGradient id="cap" x1="0" y1="0" x2="0" y2="1">'
             '<stop offset="0" stop-color="#4a3380"/><stop offset="1" stop-color="#2c1f4e"/>'
             '</linearGradient>')
    sx, sy, sw, sh, sr = spot
    dim = (f'<path fill="#0b0910" fill-opacity="0.72" fill-rule="evenodd" d="M0 0 H1000 V600 H0z '
           f'M{sx + sr} {sy} H{sx + sw - sr} A{sr} {sr} 0 0 1 {sx + sw} {sy + sr} V{sy + sh - sr} '
           f'A{sr} {sr} 0 0 1 {sx + sw - sr} {sy + sh} H{sx + sr} A{sr} {sr} 0 0 1 {sx} {sy + sh - sr} '
           f'V{sy + sr} A{sr} {sr} 0 0 1 {sx + sr} {sy}z"/>'
           f'<rect x="{sx}" y="{sy}" width="{sw}" height="{sh}" rx="{sr}" fill="none" '
           f'stroke="#ff9000" stroke-width="3" filter="url(#glow)"/>')
    cx, cy, cw, ch = caption_box
    cap = (f'<g filter="url(#sh)"><rect x="{cx}" y="{cy}" width="{cw}" height="{ch}" rx="10" '
           'fill="url(#cap)" stroke="#8a6cc8" stroke-opacity="0.8"/></g>'
           f'<circle cx="{cx + 34}" cy="{cy + 36}" r="19" fill="#ff9000"/>'
           + text(cx + 34, cy + 43, str(step), 21, "#fff", "bold", "middle")
           + text(cx + 64, cy + 44, title, 22, "#ffffff", "bold"))
    for i, line in enumerate(lines):
        cap += text(cx + 26, cy + 82 + i * 26, line, 15, "#e6ddff")
    steps = "".join(f'<circle cx="{cx + cw - 98 + i * 16}" cy="{cy + ch - 22}" r="4.5" '
                    f'fill="{"#ff9000" if i + 1 == step else "#6b5a96"}"/>' for i in range(5))
    hint = WORDS[lang]["start" if last else "next"]
    cap += steps + text(cx + 26, cy + ch - 17, hint, 12.5, "#b6a8dc")
    write(art_name(name, lang), 1000, 600, ui + dim + extra + arrow_svg + cap, defs)


def make_guides(lang):
    w = WORDS[lang]
    # 1: adding a game (the "添加游戏" button; a desktop icon dragged in).
    ax = nav_x(1)
    guide_picture(
        lang, "guide-1", 1, (ax - 6, 10, 82, 76, 10), (40, 340, 430, 176), w["guide1"],
        extra=('<g opacity="0.95">' + game_icon("rocket", 820, 420, 56, "g1") + '</g>'
               + text(848, 494, game(5, lang)[1], 13, "#fff", anchor="middle")
               + '<path d="M862 452 l0 24 l5.5 -5.5 l4.4 9.6 l3.8 -1.6 l-4.4 -9.6 l7.7 0z" '
                 'fill="#fff" stroke="#111" stroke-width="1.2"/>'
               + '<rect x="600" y="390" width="90" height="95" rx="4" fill="#ff9000" '
                 'fill-opacity="0.12" stroke="#ffb347" stroke-width="2" stroke-dasharray="7 5"/>'
               + '<path d="M645 420 v34 M628 437 h34" stroke="#ffb347" stroke-width="3" '
                 'stroke-linecap="round"/>'),
        arrow_svg=(arrow(250, 336, 300, 180, ax + 35, 96)
                   + arrow(812, 440, 760, 400, 700, 432, "#ffb347", 3)),
        count=13)
    # 2: starting a game with one click.
    gx, gy = 16 + 2 * 100, 300
    guide_picture(
        lang, "guide-2", 2, (gx - 4, gy - 4, 98, 103, 8),
        (360, 150, 420, 164) if lang == "zh" else (360, 130, 420, 184), w["guide2"],
        extra=(tile(gx, gy, *game(2, lang), "g2", "hover")
               + f'<path d="M{gx + 52} {gy + 44} l0 24 l5.5 -5.5 l4.4 9.6 l3.8 -1.6 l-4.4 -9.6 '
                 'l7.7 0z" fill="#fff" stroke="#111" stroke-width="1.2"/>'),
        arrow_svg=arrow(440, 318, 380, 360, gx + 98, gy + 30))
    # 3: the right-click menu.
    mx, my = 16 + 3 * 100, 395
    menu = (f'<g filter="url(#sh)"><rect x="{mx + 60}" y="{my + 50}" width="92" height="146" '
            f'fill="{MENU}" stroke="#000"/><rect x="{mx + 61}" y="{my + 51}" width="90" height="144" '
            'fill="none" stroke="#434448"/></g>')
    entries = [("run", "#5ccc6e"), ("rename", AMBER), ("picture", "#5aa9f0"), ("folder", "#e8b44a"),
               ("delete", "#e5604f")]
    for i, ((k, c), label) in enumerate(zip(entries, w["menu"])):
        ey = my + 53 + i * 28
        if i == 1:
            menu += f'<rect x="{mx + 62}" y="{ey}" width="88" height="28" fill="{PURPLE}"/>'
        menu += (f'<g transform="translate({mx + 68},{ey + 5})">{small_icon(k, c)}</g>'
                 + text(mx + 90, ey + 19, label, 12, "#cfcbe0"))
    guide_picture(
        lang, "guide-3", 3, (mx - 4, my - 4, 160, 204, 8),
        (520, 130, 440, 190) if lang == "zh" else (500, 130, 470, 190), w["guide3"],
        extra=tile(mx, my, *game(10, lang), "g3", "hover") + menu,
        arrow_svg=arrow(600, 322, 560, 450, mx + 158, my + 95))
    # 4: settings (the "系统设置" button and the settings window).
    sx = nav_x(3)
    dlg = ('<g filter="url(#sh)"><rect x="470" y="150" width="300" height="200" rx="4" fill="#383646" '
           'stroke="#393544" stroke-width="4"/></g>'
           '<rect x="472" y="152" width="296" height="30" fill="#2e2a37"/>'
           + text(484, 172, w["settings"], 13, "#fff")
           + '<g transform="translate(742,158)">' + small_icon("close", "#b7b2c6") + '</g>'
           + '<rect x="490" y="198" width="12" height="12" rx="2" fill="#2a2d33" stroke="#8a8599"/>'
           + '<path d="M492.5 204 l2.5 2.5 l4.5 -5" stroke="#ff9000" stroke-width="2" fill="none"/>'
           + text(508, 209, w["autoRun"], 12, "#dcdcdc")
           + text(490, 240, w["onClose"], 12, ORANGE, "bold")
           + "".join(f'<circle cx="{496 + i * 86}" cy="260" r="5.5" fill="#2a2d33" stroke="#8a8599"/>'
                     + (f'<circle cx="{496 + i * 86}" cy="260" r="2.8" fill="#ff9000"/>' if i == 1 else "")
                     + text(506 + i * 86, 264, lbl, 12, "#dcdcdc")
                     for i, lbl in enumerate(w["closeChoices"]))
           + text(490, 294, w["onUpdate"], 12, ORANGE, "bold")
           + "".join(f'<circle cx="{496 + i * 86}" cy="314" r="5.5" fill="#2a2d33" stroke="#8a8599"/>'
                     + (f'<circle cx="{496 + i * 86}" cy="314" r="2.8" fill="#ff9000"/>' if i == 0 else "")
                     + text(506 + i * 86, 318, lbl, 12, "#dcdcdc")
                     for i, lbl in enumerate(w["updateChoices"])))
    guide_picture(
        lang, "guide-4", 4, (sx - 6, 10, 82, 76, 10),
        (150, 380, 470, 164) if lang == "zh" else (150, 370, 470, 184), w["guide4"],
        extra=dlg,
        arrow_svg=arrow(sx + 35, 96, sx + 120, 110, 600, 148))
    # 5: the tray.
    tray = ('<rect x="0" y="560" width="1000" height="40" fill="#14121b"/>'
            '<rect x="0" y="560" width="1000" height="1" fill="#3b3550"/>'
            + text(952, 585, "21:30", 13, "#d8d3e8", anchor="middle")
            + "".join(f'<rect x="{x}" y="572" width="16" height="16" rx="3" fill="{c}"/>'
                      for x, c in ((820, "#4a6aa8"), (850, "#5ccc6e")))
            + emblem(890, 580, 10, "tray")
            + '<g filter="url(#sh)"><rect x="730" y="440" width="120" height="108" fill="#f4f3f7" '
              'stroke="#8c8898"/></g>'
            + text(748, 466, w["trayMenu"][0], 13, "#222")
            + '<rect x="736" y="478" width="108" height="1" fill="#c9c6d3"/>'
            + '<rect x="732" y="484" width="116" height="28" fill="#d6cdf0"/>'
            + text(748, 503, w["trayMenu"][1], 13, "#222")
            + text(748, 536, w["trayMenu"][2], 13, "#222"))
    guide_picture(
        lang, "guide-5", 5, (872, 562, 36, 36, 8),
        (300, 200, 460, 190) if lang == "zh" else (270, 200, 490, 190), w["guide5"],
        extra=tray,
        arrow_svg=arrow(700, 392, 915, 430, 893, 558),
        last=True)


def make_search_icon():
    """The magnifier at the left of the main page's search field."""
    write("search.svg", 14, 14,
          '<circle cx="5.8" cy="5.8" r="4.3" fill="none" stroke="#8f8aa3" stroke-width="1.6"/>\n'
          '<line x1="9" y1="9" x2="12.8" y2="12.8" stroke="#8f8aa3" stroke-width="1.8" '
          'stroke-linecap="round"/>')


def main():
    make_icons_sprite()
    make_dialog_buttons()
    for name, icon in (("nav-games.svg", "games"), ("nav-add.svg", "add"),
                       ("nav-settings.svg", "settings"), ("nav-guide.svg", "guide"),
                       ("nav-plugin.svg", "plugin")):
        make_nav_button(name, icon)
    make_header()
    make_heading()
    make_separator()
    make_side_background()
    for lang in WORDS:
        make_logo(lang)
        make_banner(lang)
        make_side_picture(lang)
    make_default_game()
    make_search_icon()
    for lang in WORDS:
        make_add_dialog_picture(lang)
        make_guides(lang)
    write_demo_icons()


if __name__ == "__main__":
    if len(sys.argv) > 1:
        OUT = sys.argv[1]
        os.makedirs(OUT, exist_ok=True)
    main()
