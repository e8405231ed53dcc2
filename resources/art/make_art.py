#!/usr/bin/env python3
"""Regenerates every image and key shape that the plug-in embeds.

Run from anywhere:

    python3 resources/art/make_art.py

It writes the SVG sources of the bitmaps into resources/art/svg/, renders them with
rsvg-convert (Debian package librsvg2-bin) and finishes the background with ImageMagick's
convert (package imagemagick), and writes the six key shapes straight into resources/ as
the SVG files the plug-in embeds. Captions use the embedded Play Bold face from resources/,
found through a private fontconfig file, so no system font changes the result.

Everything is drawn at its final pixel size. The placement constants below follow the
panel's component layout (panel coordinates, 1024 x 578): every control of the panel sits
on the art drawn for it here, so change both together.
"""

import math
import os
import shutil
import subprocess
import sys
import tempfile

ART_DIR = os.path.dirname(os.path.abspath(__file__))
RES_DIR = os.path.dirname(ART_DIR)
SVG_DIR = os.path.join(ART_DIR, "svg")

PANEL_W, PANEL_H = 1024, 578
HALF = 512

ORANGE = "#f97e04"
CAPTION_FONT = "font-family:'Play';font-weight:bold"

# Per-half controls (pitch half; the timbre half is the same shifted right by HALF).
WHEEL_CENTRE = (257.0, 231.0)       # wheel 92,66,330,330 inside tick ring 42,16,430,430
WELL_R = 167.0                      # the wheel is 330 wide: its puck orbits out to ~165
BEZEL_R = 206.0                     # ticks reach 0.93 of the ring's 215 px radius
KNOBS = [(85, 422, "GRAVITY"), (217, 422, "INERTIA"), (351, 422, "SMOOTH")]
KNOB_SIZE = 77
RANGE_BOX = (24, 22, 74, 50)
SNAP_BOX = (416, 22, 74, 50)

# Pitch-half-only controls.
INFO_TOGGLE = (16, 386, 56, 28)
MIDI_BUTTON = (12, 518, 63, 48)
MIDI_LED = (35, 462, 16, 16)
INPUT_LED = (462, 462, 16, 16)
MIXER = (447, 504, 47)
KEYBOARD = (89, 526, 336, 36)
TIMBRE_TOGGLE = (472, 331, 76, 96)
ON_GRAPHIC = (514, 364, 32, 32)

PALETTES = {
    "pitch": dict(bg_top="#2a3342", bg_bottom="#1a212b", caption="#93a4bd",
                  bezel_top="#6f7d92", bezel_bottom="#3f4a5b", bezel_edge="#2b3442",
                  well_mid="#1c2431", well_edge="#0b0f15", track="#3d4b60",
                  platter_top="#242e3d", platter_bottom="#121821",
                  frame_top="#0e131a", frame_bottom="#1a212c", frame_line="#5b6a82",
                  knob_top="#465164", knob_bottom="#161b23", skirt_top="#7a879b",
                  skirt_bottom="#2a313c", plate="#10151c"),
    "timbre": dict(bg_top="#2f2b45", bg_bottom="#1d1a2c", caption="#aaa0d0",
                   bezel_top="#77719a", bezel_bottom="#454060", bezel_edge="#2f2a44",
                   well_mid="#211d33", well_edge="#0d0b16", track="#463f63",
                   platter_top="#2a2540", platter_bottom="#151222",
                   frame_top="#100e1a", frame_bottom="#1e1a2e", frame_line="#6a6290",
                   knob_top="#4c4766", knob_bottom="#181524", skirt_top="#857fa3",
                   skirt_bottom="#2e2a40", plate="#120f1c"),
}


def f(v):
    """Short, stable number text for SVG attributes."""
    return ("%.3f" % v).rstrip("0").rstrip(".")


def polar(cx, cy, r, angle):
    """Point at radius r in direction angle (radians, clockwise from twelve o'clock)."""
    return cx + r * math.sin(angle), cy - r * math.cos(angle)


def svg_document(width, height, body, defs=""):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
            'viewBox="0 0 %d %d">\n<defs>\n%s</defs>\n%s</svg>\n'
            % (width, height, width, height, defs, body))


def caption(x, y, text, colour, size=10.5, spacing=1.6, anchor="middle", rotate=None, opacity=1.0):
    transform = ' transform="rotate(%s %s %s)"' % (f(rotate), f(x), f(y)) if rotate is not None else ""
    return ('<text x="%s" y="%s" text-anchor="%s" fill="%s" fill-opacity="%s" '
            'style="%s;font-size:%spx;letter-spacing:%spx"%s>%s</text>\n'
            % (f(x), f(y), anchor, colour, f(opacity), CAPTION_FONT, f(size), f(spacing), transform, text))


# ---------------------------------------------------------------- background

def background_defs():
    d = []
    for name, p in PALETTES.items():
        d.append('<linearGradient id="%s-bg" x1="0" y1="0" x2="0" y2="1">'
                 '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
                 % (name, p["bg_top"], p["bg_bottom"]))
        d.append('<linearGradient id="%s-bezel" x1="0" y1="0" x2="0.35" y2="1">'
                 '<stop offset="0" stop-color="%s"/><stop offset="0.55" stop-color="%s"/>'
                 '<stop offset="1" stop-color="%s"/></linearGradient>'
                 % (name, p["bezel_top"], mix(p["bezel_top"], p["bezel_bottom"], 0.55), p["bezel_bottom"]))
        d.append('<radialGradient id="%s-well" cx="0.5" cy="0.45" r="0.55">'
                 '<stop offset="0" stop-color="%s"/><stop offset="0.85" stop-color="%s"/>'
                 '<stop offset="1" stop-color="%s"/></radialGradient>'
                 % (name, p["well_mid"], mix(p["well_mid"], p["well_edge"], 0.6), p["well_edge"]))
        d.append('<linearGradient id="%s-platter" x1="0" y1="0" x2="0" y2="1">'
                 '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
                 % (name, p["platter_top"], p["platter_bottom"]))
        d.append('<linearGradient id="%s-frame" x1="0" y1="0" x2="0" y2="1">'
                 '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
                 % (name, p["frame_top"], p["frame_bottom"]))
        d.append('<linearGradient id="%s-knob" x1="0.3" y1="0" x2="0.7" y2="1">'
                 '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
                 % (name, p["knob_top"], p["knob_bottom"]))
        d.append('<linearGradient id="%s-skirt" x1="0.3" y1="0" x2="0.7" y2="1">'
                 '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
                 % (name, p["skirt_top"], p["skirt_bottom"]))
    d.append('<radialGradient id="sheen" cx="0.3" cy="0.2" r="0.8">'
             '<stop offset="0" stop-color="#ffffff" stop-opacity="0.22"/>'
             '<stop offset="0.6" stop-color="#ffffff" stop-opacity="0.03"/>'
             '<stop offset="1" stop-color="#ffffff" stop-opacity="0"/></radialGradient>')
    d.append('<radialGradient id="vignette" cx="0.5" cy="0.45" r="0.75">'
             '<stop offset="0.55" stop-color="#000000" stop-opacity="0"/>'
             '<stop offset="1" stop-color="#000000" stop-opacity="0.35"/></radialGradient>')
    d.append('<filter id="shadow" x="-20%" y="-20%" width="140%" height="140%">'
             '<feGaussianBlur stdDeviation="3"/></filter>')
    d.append('<filter id="softshadow" x="-30%" y="-30%" width="160%" height="160%">'
             '<feGaussianBlur stdDeviation="1.6"/></filter>')
    d.append('<filter id="grain" x="0" y="0" width="100%" height="100%">'
             '<feTurbulence type="fractalNoise" baseFrequency="0.85" numOctaves="2" seed="7"/>'
             '<feColorMatrix type="saturate" values="0"/>'
             '<feComposite in2="SourceAlpha" operator="in"/></filter>')
    d.append('<filter id="brush" x="0" y="0" width="100%" height="100%">'
             '<feTurbulence type="fractalNoise" baseFrequency="0.004 0.6" numOctaves="2" seed="3"/>'
             '<feColorMatrix type="saturate" values="0"/>'
             '<feComposite in2="SourceAlpha" operator="in"/></filter>')
    return "\n".join(d) + "\n"


def mix(a, b, t):
    ca = [int(a[i:i + 2], 16) for i in (1, 3, 5)]
    cb = [int(b[i:i + 2], 16) for i in (1, 3, 5)]
    return "#" + "".join("%02x" % round(x + (y - x) * t) for x, y in zip(ca, cb))


def frame(x, y, w, h, name, rx=6.0):
    """A recessed box with a thin rim, on which a transparent text button or range box sits."""
    p = PALETTES[name]
    return (
        '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="#000" opacity="0.55" filter="url(#softshadow)"/>\n'
        '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="url(#%s-frame)" stroke="%s" stroke-width="1"/>\n'
        '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="none" stroke="#000" stroke-opacity="0.6" stroke-width="1"/>\n'
        '<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="#ffffff" stroke-opacity="0.10" stroke-width="1"/>\n'
        % (f(x - 1), f(y), f(w + 2), f(h + 2), f(rx),
           f(x + 0.5), f(y + 0.5), f(w - 1), f(h - 1), f(rx), name, p["frame_line"],
           f(x + 1.5), f(y + 1.5), f(w - 3), f(h - 3), f(rx - 1),
           f(x + rx), f(y + h + 1.5), f(x + w - rx), f(y + h + 1.5)))


def knob(cx, cy, r, name, dots=11, plate_extra=4.5):
    """Knob body: a dark cap (the drawn bar runs from 0.4 to 0.9 of r) on a metal skirt,
    sunk in a plate with a dotted scale from the start to the end angle."""
    p = PALETTES[name]
    out = []
    plate_r = r + plate_extra
    out.append('<circle cx="%s" cy="%s" r="%s" fill="#000" opacity="0.6" filter="url(#shadow)"/>'
               % (f(cx), f(cy + 1.5), f(plate_r)))
    out.append('<circle cx="%s" cy="%s" r="%s" fill="%s" stroke="#ffffff" stroke-opacity="0.07"/>'
               % (f(cx), f(cy), f(plate_r), p["plate"]))
    start, end = 1.2 * math.pi, 2.8 * math.pi
    for i in range(dots):
        a = start + (end - start) * i / (dots - 1)
        x, y = polar(cx, cy, r + plate_extra * 0.5, a)
        big = i in (0, dots // 2, dots - 1)
        out.append('<circle cx="%s" cy="%s" r="%s" fill="%s" fill-opacity="%s"/>'
                   % (f(x), f(y), f(1.15 if big else 0.8), p["caption"], "0.95" if big else "0.6"))
    out.append('<circle cx="%s" cy="%s" r="%s" fill="#000" opacity="0.7" filter="url(#softshadow)"/>'
               % (f(cx), f(cy + 2), f(r)))
    out.append('<circle cx="%s" cy="%s" r="%s" fill="url(#%s-skirt)"/>' % (f(cx), f(cy), f(r - 0.5), name))
    cap_r = r * 0.93
    out.append('<circle cx="%s" cy="%s" r="%s" fill="url(#%s-knob)" stroke="#000" stroke-opacity="0.5"/>'
               % (f(cx), f(cy), f(cap_r), name))
    out.append('<circle cx="%s" cy="%s" r="%s" fill="url(#sheen)"/>' % (f(cx), f(cy), f(cap_r)))
    out.append('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="#ffffff" stroke-opacity="0.12"/>'
               % (f(cx), f(cy), f(cap_r - 1.2)))
    return "\n".join(out) + "\n"


def led_socket(x, y, size, name):
    cx, cy = x + size / 2.0, y + size / 2.0
    p = PALETTES[name]
    return ('<circle cx="%s" cy="%s" r="%s" fill="#000" opacity="0.6" filter="url(#softshadow)"/>\n'
            '<circle cx="%s" cy="%s" r="%s" fill="url(#%s-skirt)"/>\n'
            '<circle cx="%s" cy="%s" r="%s" fill="#06120f" stroke="#000" stroke-opacity="0.8"/>\n'
            '<circle cx="%s" cy="%s" r="%s" fill="#1f4a40" fill-opacity="0.35"/>\n'
            % (f(cx), f(cy + 1), f(size * 0.62),
               f(cx), f(cy), f(size * 0.62), name,
               f(cx), f(cy), f(size * 0.47),
               f(cx - 1.5), f(cy - 1.5), f(size * 0.18)))


def wheel_well(ox, name):
    """Bezel ring (under the tick ring's ticks and numbers), dark well, the puck's orbit track
    and the lighter track under the follower dial's thin ring."""
    p = PALETTES[name]
    cx, cy = WHEEL_CENTRE[0] + ox, WHEEL_CENTRE[1]
    out = []
    out.append('<circle cx="%s" cy="%s" r="%s" fill="#000" opacity="0.65" filter="url(#shadow)"/>'
               % (f(cx), f(cy + 3), f(BEZEL_R + 1)))
    out.append('<circle cx="%s" cy="%s" r="%s" fill="url(#%s-bezel)"/>' % (f(cx), f(cy), f(BEZEL_R), name))
    out.append('<circle cx="%s" cy="%s" r="%s" fill="url(#sheen)"/>' % (f(cx), f(cy), f(BEZEL_R)))
    out.append('<g opacity="0.06"><circle cx="%s" cy="%s" r="%s" fill="#fff" filter="url(#brush)" '
               'style="mix-blend-mode:overlay"/></g>' % (f(cx), f(cy), f(BEZEL_R)))
    out.append('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="#ffffff" stroke-opacity="0.28" stroke-width="1"/>'
               % (f(cx), f(cy), f(BEZEL_R - 0.8)))
    out.append('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="%s" stroke-width="1.5"/>'
               % (f(cx), f(cy), f(BEZEL_R + 0.2), p["bezel_edge"]))
    # Bevel into the well.
    out.append('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="#000" stroke-opacity="0.35" stroke-width="3"/>'
               % (f(cx), f(cy), f(WELL_R + 2)))
    out.append('<circle cx="%s" cy="%s" r="%s" fill="url(#%s-well)"/>' % (f(cx), f(cy), f(WELL_R), name))
    # Jog-wheel rings where the puck orbits.
    r = 114.0
    while r < WELL_R - 3:
        out.append('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="#ffffff" stroke-opacity="0.035" stroke-width="0.8"/>'
                   % (f(cx), f(cy), f(r)))
        r += 3.2
    out.append('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="#000" stroke-opacity="0.6" stroke-width="1.5"/>'
               % (f(cx), f(cy), f(WELL_R - 0.5)))
    # Raised inner platter under the follower dial.
    out.append('<circle cx="%s" cy="%s" r="%s" fill="#000" opacity="0.7" filter="url(#softshadow)"/>'
               % (f(cx), f(cy + 2), f(111)))
    out.append('<circle cx="%s" cy="%s" r="%s" fill="url(#%s-platter)"/>' % (f(cx), f(cy), f(110), name))
    out.append('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="#ffffff" stroke-opacity="0.10"/>'
               % (f(cx), f(cy), f(109.5)))
    out.append('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="%s" stroke-width="9"/>'
               % (f(cx), f(cy), f(103), p["track"]))
    out.append('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="#000" stroke-opacity="0.45" stroke-width="1"/>'
               % (f(cx), f(cy), f(98.5)))
    out.append('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="#ffffff" stroke-opacity="0.12" stroke-width="1"/>'
               % (f(cx), f(cy), f(107.5)))
    # Dark centre behind the followed value text.
    out.append('<circle cx="%s" cy="%s" r="%s" fill="#05070b" fill-opacity="0.35"/>' % (f(cx), f(cy), f(96)))
    out.append('<circle cx="%s" cy="%s" r="%s" fill="url(#sheen)" opacity="0.35"/>' % (f(cx), f(cy), f(96)))
    return "\n".join(out) + "\n"


def half(ox, name):
    p = PALETTES[name]
    out = [wheel_well(ox, name)]
    title = "PITCH" if name == "pitch" else "TIMBRE"
    out.append(caption(WHEEL_CENTRE[0] + ox, 15, title, p["caption"], size=12, spacing=4))
    for (x, y, w, h), label in ((RANGE_BOX, "RANGE"), (SNAP_BOX, "SNAP")):
        out.append(frame(x + ox, y, w, h, name))
        out.append(caption(x + ox + w / 2.0, y + h + 15, label, p["caption"]))
    for x, y, label in KNOBS:
        r = KNOB_SIZE / 2.0
        out.append(knob(x + ox + r, y + r, r, name))
        out.append(caption(x + ox + r, y + KNOB_SIZE + 16, label, p["caption"], size=10))
    return "".join(out)


def keyboard_strip():
    x0, y0, w, h = KEYBOARD
    out = ['<rect x="%s" y="%s" width="%s" height="%s" rx="4" fill="#000" opacity="0.6" filter="url(#softshadow)"/>'
           % (f(x0 - 5), f(y0 - 4), f(w + 10), f(h + 9)),
           '<rect x="%s" y="%s" width="%s" height="%s" rx="4" fill="#0a0d12" stroke="#5b6a82" stroke-opacity="0.6"/>'
           % (f(x0 - 4.5), f(y0 - 3.5), f(w + 9), f(h + 7)),
           '<linearGradient id="whitekey" x1="0" y1="0" x2="0" y2="1">'
           '<stop offset="0" stop-color="#3c4553"/><stop offset="0.85" stop-color="#566070"/>'
           '<stop offset="1" stop-color="#465060"/></linearGradient>',
           '<linearGradient id="blackkey" x1="0" y1="0" x2="0" y2="1">'
           '<stop offset="0" stop-color="#0c0f14"/><stop offset="0.9" stop-color="#1d232d"/>'
           '<stop offset="1" stop-color="#2a313c"/></linearGradient>']
    # Key pitch w/28, white key w/32 wide, black keys w/56 wide and 20/33 high, the same
    # geometry the keyboard display uses for its lit keys.
    white_w, pitch = w / 32.0, w / 28.0
    for i in range(28):
        x = x0 + i * pitch
        out.append('<rect x="%s" y="%s" width="%s" height="%s" rx="1" fill="url(#whitekey)"/>'
                   % (f(x), f(y0), f(white_w), f(h)))
    unit = w / 168.0
    for octave in range(4):
        for start in (3, 11, 21, 28, 35):
            x = x0 + (octave * 42 + start) * unit
            out.append('<rect x="%s" y="%s" width="%s" height="%s" rx="0.8" fill="url(#blackkey)"/>'
                       % (f(x), f(y0 - 0.5), f(w / 56.0), f(h * 20.0 / 33.0 + 0.5)))
    return "\n".join(out) + "\n"


def pitch_extras():
    p = PALETTES["pitch"]
    out = []
    # Help toggle and MIDI mode button.
    x, y, w, h = INFO_TOGGLE
    out.append(frame(x, y, w, h, "pitch", rx=5))
    out.append(caption(x + w / 2.0, y - 6, "HELP", p["caption"]))
    x, y, w, h = MIDI_BUTTON
    out.append(frame(x, y, w, h, "pitch"))
    out.append(caption(x + w / 2.0, y - 6, "MIDI", p["caption"]))
    # The MIDI activity and input lights, each with its own caption; mixer knob with its caption.
    for (lx, ly, ls, _), label in ((MIDI_LED, "MIDI IN"), (INPUT_LED, "INPUT")):
        out.append(led_socket(lx, ly, ls, "pitch"))
        out.append(caption(lx + ls / 2.0, ly - 7, label, p["caption"], size=9.5, spacing=1.2))
    mx, my, ms = MIXER
    out.append(knob(mx + ms / 2.0, my + ms / 2.0, ms / 2.0, "pitch", dots=9, plate_extra=4.0))
    out.append(caption(mx + ms / 2.0, my + ms + 18, "MIX", p["caption"], size=10))
    out.append(keyboard_strip())
    # Brand along the left edge.
    out.append(caption(24, 231, "MORVELANTE", p["caption"], size=15, spacing=5, rotate=-90, opacity=0.75))
    return "".join(out)


def timbre_extras():
    p = PALETTES["timbre"]
    cx = WHEEL_CENTRE[0] + HALF
    return (caption(cx, 552, "MORVELANTE", p["caption"], size=13, spacing=6, opacity=0.55) +
            caption(cx, 568, "LINDRETH", p["caption"], size=8.5, spacing=4, opacity=0.45))


def timbre_toggle():
    """Tab across the seam: its left part stays visible while only the pitch half is shown;
    the right part holds the indicator lamp's socket."""
    x, y, w, h = TIMBRE_TOGGLE
    lx, ly, ls, _ = ON_GRAPHIC
    p = PALETTES["pitch"]
    out = ['<linearGradient id="toggle-frame" x1="0" y1="0" x2="1" y2="0">'
           '<stop offset="0" stop-color="%s"/><stop offset="0.526" stop-color="%s"/>'
           '<stop offset="0.526" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
           % (PALETTES["pitch"]["frame_bottom"], PALETTES["pitch"]["frame_top"],
              PALETTES["timbre"]["frame_top"], PALETTES["timbre"]["frame_bottom"]),
           '<rect x="%s" y="%s" width="%s" height="%s" rx="8" fill="#000" opacity="0.6" filter="url(#softshadow)"/>'
           % (f(x - 1), f(y), f(w + 2), f(h + 2)),
           '<rect x="%s" y="%s" width="%s" height="%s" rx="8" fill="url(#toggle-frame)" stroke="%s"/>'
           % (f(x + 0.5), f(y + 0.5), f(w - 1), f(h - 1), p["frame_line"]),
           '<rect x="%s" y="%s" width="%s" height="%s" rx="7" fill="none" stroke="#000" stroke-opacity="0.6"/>'
           % (f(x + 1.5), f(y + 1.5), f(w - 3), f(h - 3)),
           caption(x + 23, y + h / 2.0, "TIMBRE", p["caption"], size=11, spacing=3, rotate=-90),
           '<path d="M%s %sl3.5 4.5l-3.5 4.5" fill="none" stroke="%s" stroke-width="1.6" stroke-linecap="round" '
           'stroke-linejoin="round"/>' % (f(x + 30), f(y + h / 2.0 - 4.5), p["caption"]),
           '<circle cx="%s" cy="%s" r="%s" fill="#05070b" stroke="#ffffff" stroke-opacity="0.08"/>'
           % (f(lx + ls / 2.0), f(ly + ls / 2.0), f(ls / 2.0 + 1))]
    return "\n".join(out) + "\n"


def background_svg():
    body = []
    for name, ox in (("pitch", 0), ("timbre", HALF)):
        body.append('<rect x="%d" y="0" width="%d" height="%d" fill="url(#%s-bg)"/>\n' % (ox, HALF, PANEL_H, name))
        body.append('<rect x="%d" y="0" width="%d" height="%d" fill="url(#vignette)"/>\n' % (ox, HALF, PANEL_H))
    body.append('<rect x="0" y="0" width="%d" height="%d" filter="url(#grain)" opacity="0.045"/>\n' % (PANEL_W, PANEL_H))
    body.append('<line x1="%s" y1="0" x2="%s" y2="%d" stroke="#000" stroke-opacity="0.55" stroke-width="2"/>\n'
                % (f(HALF - 1), f(HALF - 1), PANEL_H))
    body.append('<line x1="%s" y1="0" x2="%s" y2="%d" stroke="#fff" stroke-opacity="0.06"/>\n'
                % (f(HALF + 0.5), f(HALF + 0.5), PANEL_H))
    body.append(half(0, "pitch"))
    body.append(half(HALF, "timbre"))
    body.append(pitch_extras())
    body.append(timbre_extras())
    body.append(timbre_toggle())
    return svg_document(PANEL_W, PANEL_H, "".join(body), background_defs())


# ---------------------------------------------------------------- small images

def puck_svg():
    defs = ('<linearGradient id="body" x1="0" y1="0" x2="1" y2="0">'
            '<stop offset="0" stop-color="#8f97a3"/><stop offset="0.32" stop-color="#f1f3f6"/>'
            '<stop offset="0.6" stop-color="#cdd2d9"/><stop offset="1" stop-color="#858d99"/></linearGradient>\n'
            '<radialGradient id="top" cx="0.45" cy="0.1" r="0.5">'
            '<stop offset="0" stop-color="#ffffff" stop-opacity="0.7"/>'
            '<stop offset="1" stop-color="#ffffff" stop-opacity="0"/></radialGradient>\n'
            '<linearGradient id="groove" x1="0" y1="0" x2="1" y2="0">'
            '<stop offset="0" stop-color="#a84c00"/><stop offset="0.45" stop-color="#ffa64d"/>'
            '<stop offset="0.6" stop-color="%s"/><stop offset="1" stop-color="#b35200"/></linearGradient>\n'
            '<filter id="blur" x="-20%%" y="-20%%" width="140%%" height="140%%"><feGaussianBlur stdDeviation="1.4"/></filter>\n'
            % ORANGE)
    outline = "M5 54V27.5A22.5 22.5 0 0 1 50 27.5V54Q50 56.5 47.5 56.5H7.5Q5 56.5 5 54Z"
    body = ('<path d="%s" fill="#000" opacity="0.55" transform="translate(0 1.5)" filter="url(#blur)"/>\n'
            '<path d="%s" fill="url(#body)" stroke="#4b525c" stroke-width="1"/>\n'
            '<path d="%s" fill="url(#top)"/>\n'
            '<path d="M7 27.5A20.5 20.5 0 0 1 48 27.5" fill="none" stroke="#ffffff" stroke-opacity="0.55"/>\n'
            '<rect x="24" y="8" width="7" height="42" rx="3.5" fill="url(#groove)" stroke="#6b3000" stroke-opacity="0.7"/>\n'
            '<rect x="25.5" y="10" width="1.5" height="36" rx="0.75" fill="#ffffff" fill-opacity="0.45"/>\n'
            % (outline, outline, outline))
    return svg_document(55, 59, body, defs)


def follow_wheel_svg():
    defs = ('<radialGradient id="glow"><stop offset="0" stop-color="#ffffff" stop-opacity="1"/>'
            '<stop offset="0.3" stop-color="#ffffff" stop-opacity="0.6"/>'
            '<stop offset="1" stop-color="#ffffff" stop-opacity="0"/></radialGradient>\n')
    body = ('<circle cx="111" cy="111" r="103" fill="none" stroke="#14223f" stroke-width="3.5"/>\n'
            '<circle cx="111" cy="111" r="105.2" fill="none" stroke="#2c416c" stroke-opacity="0.55" stroke-width="0.8"/>\n'
            '<circle cx="111" cy="8" r="13" fill="url(#glow)"/>\n'
            '<circle cx="111" cy="8" r="2.2" fill="#ffffff"/>\n')
    return svg_document(222, 222, body, defs)


def led_svg():
    defs = ('<radialGradient id="lamp" cx="0.5" cy="0.5" r="0.5">'
            '<stop offset="0" stop-color="#f0fffa"/><stop offset="0.28" stop-color="#7dffdc"/>'
            '<stop offset="0.55" stop-color="#14e0a8"/><stop offset="0.72" stop-color="#00b98c" stop-opacity="0.75"/>'
            '<stop offset="1" stop-color="#00a07a" stop-opacity="0"/></radialGradient>\n')
    body = ('<circle cx="8" cy="8" r="8" fill="url(#lamp)"/>\n'
            '<circle cx="6.3" cy="6.3" r="1.4" fill="#ffffff" fill-opacity="0.85"/>\n')
    return svg_document(16, 16, body, defs)


POWER_PATH = ("M11.2 9.2A9.5 9.5 0 1 0 20.8 9.2"  # ring open at the top
              "M16 5V15.5")                      # upright stroke


def on_graphic_svg(lit):
    if lit:
        defs = '<filter id="glow" x="-50%" y="-50%" width="200%" height="200%"><feGaussianBlur stdDeviation="1.8"/></filter>\n'
        body = ('<path d="%s" fill="none" stroke="#ffffff" stroke-opacity="0.8" stroke-width="4.5" '
                'stroke-linecap="round" filter="url(#glow)"/>\n'
                '<path d="%s" fill="none" stroke="#ffffff" stroke-width="3.6" stroke-linecap="round"/>\n'
                % (POWER_PATH, POWER_PATH))
    else:
        # Outline only: the thick symbol with its inside cut away.
        defs = ('<mask id="hollow" maskUnits="userSpaceOnUse" x="0" y="0" width="32" height="32">'
                '<rect width="32" height="32" fill="#fff"/>'
                '<path d="%s" fill="none" stroke="#000" stroke-width="2.4" stroke-linecap="round"/></mask>\n'
                % POWER_PATH)
        body = ('<path d="%s" fill="none" stroke="#3d8bff" stroke-width="5.4" stroke-linecap="round" '
                'mask="url(#hollow)"/>\n' % POWER_PATH)
    return svg_document(32, 32, body, defs)


# ---------------------------------------------------------------- key shapes

def key_svg(width, height, path):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s">\n'
            '<path fill="%s" fill-rule="evenodd" stroke="none" d="%s"/>\n</svg>\n'
            % (width, height, width, height, ORANGE, path))


def white_key_path(left, right):
    """Full width below 0.665 of the height, a column from left to right above it."""
    band, bottom, full = 23.27, 34.91, 9.98
    pts = [(left, 0), (right, 0), (right, band), (full, band), (full, bottom), (0, bottom), (0, band), (left, band)]
    outline = [pt for i, pt in enumerate(pts) if pt != pts[i - 1]]
    return "M" + " L".join("%s %s" % (f(x), f(y)) for x, y in outline) + " Z"


KEY_SHAPES = {
    "KeyC.svg": (0.0, 3.99),
    "KeyD.svg": (2.0, 7.98),
    "KeyE.svg": (5.99, 9.98),
    "KeyG.svg": (2.0, 5.99),
    "KeyA.svg": (3.99, 7.98),
}


# ---------------------------------------------------------------- rendering

def run(cmd, env=None):
    subprocess.run(cmd, check=True, env=env)


def main():
    for tool in ("rsvg-convert", "convert"):
        if shutil.which(tool) is None:
            sys.exit("make_art.py needs %s (Debian: librsvg2-bin, imagemagick)" % tool)

    os.makedirs(SVG_DIR, exist_ok=True)
    sources = {
        "background": background_svg(),
        "Puck": puck_svg(),
        "followWheel": follow_wheel_svg(),
        "LED_green": led_svg(),
        "On_graphic_off": on_graphic_svg(False),
        "On_graphic_on": on_graphic_svg(True),
    }
    for name, text in sources.items():
        with open(os.path.join(SVG_DIR, name + ".svg"), "w") as fh:
            fh.write(text)

    for name, (left, right) in KEY_SHAPES.items():
        with open(os.path.join(RES_DIR, name), "w") as fh:
            fh.write(key_svg(10, 35, white_key_path(left, right)))
    with open(os.path.join(RES_DIR, "KeySharp.svg"), "w") as fh:
        fh.write(key_svg(6, 22, "M0 0 L6 0 L6 22 L0 22 Z"))

    with tempfile.TemporaryDirectory() as tmp:
        conf = os.path.join(tmp, "fonts.conf")
        with open(conf, "w") as fh:
            fh.write('<?xml version="1.0"?>\n<fontconfig>\n<dir>%s</dir>\n<cachedir>%s</cachedir>\n'
                     '<config></config>\n</fontconfig>\n' % (RES_DIR, tmp))
        env = dict(os.environ, FONTCONFIG_FILE=conf)
        for name in sources:
            src = os.path.join(SVG_DIR, name + ".svg")
            if name == "background":
                raw = os.path.join(tmp, "background-rgba.png")
                run(["rsvg-convert", "-o", raw, src], env)
                # The panel background carries no alpha channel.
                run(["convert", raw, "-background", "#000000", "-alpha", "remove", "-alpha", "off",
                     "-strip", "-define", "png:color-type=2", "-define", "png:compression-level=9",
                     "PNG24:" + os.path.join(RES_DIR, "background.png")])
            else:
                run(["rsvg-convert", "-o", os.path.join(RES_DIR, name + ".png"), src], env)
    print("artwork written to", RES_DIR)


if __name__ == "__main__":
    main()
