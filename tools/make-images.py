#!/usr/bin/python3
"""Writes every picture of resources/images/.

Toolbar icons come from the Tango icon theme (public domain), either copied as
they are or with a small status emblem drawn on top.  LEDs, instrument icons,
brand logos and product pictures are drawn here.  The output PNGs are committed
as sources; run this again only to change them.

Needs Debian's python3-pil and tango-icon-theme; text is set in the Open Sans
files of resources/fonts/Open_Sans.

    /usr/bin/python3 tools/make-images.py [GROUP ...]

GROUP is one of leds, icons, app-icon, logos, products (default: all);
only "icons" reads the Tango theme.
"""

import math
import os
import shutil
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "resources", "images")
FONTS = os.path.join(ROOT, "resources", "fonts", "Open_Sans")
TANGO = "/usr/share/icons/Tango/32x32"

SS = 8  # supersampling factor: everything is drawn large and scaled down


# --------------------------------------------------------------------------
# helpers

def lerp(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def canvas(w, h):
    return Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))


def finish(img, w, h, name):
    img = img.resize((w, h), Image.LANCZOS)
    img.save(os.path.join(OUT, name), optimize=True)


def font(weight, px):
    return ImageFont.truetype(os.path.join(FONTS, "OpenSans-%s.ttf" % weight), int(px))


def radial(img, cx, cy, r, inner, outer, focus=(0.0, 0.0), steps=96):
    """Filled circle whose colour runs from `outer` at the rim to `inner` at a
    focus point given as a fraction of r from the centre."""
    d = ImageDraw.Draw(img)
    for i in range(steps):
        t = i / steps
        rr = r * (1.0 - t)
        x = cx + focus[0] * r * t
        y = cy + focus[1] * r * t
        d.ellipse((x - rr, y - rr, x + rr, y + rr), fill=lerp(outer, inner, t) + (255,))


def vgradient(size, top, bottom):
    w, h = size
    g = Image.new("RGBA", size)
    d = ImageDraw.Draw(g)
    for y in range(h):
        d.line((0, y, w, y), fill=lerp(top, bottom, y / max(1, h - 1)) + (255,))
    return g


def paste_masked(img, layer, mask_shape):
    """Paste `layer` onto img through a mask drawn by mask_shape(draw)."""
    mask = Image.new("L", img.size, 0)
    mask_shape(ImageDraw.Draw(mask))
    clipped = layer.copy()
    clipped.putalpha(ImageChops.multiply(layer.getchannel("A"), mask))
    img.alpha_composite(clipped)


def soft_shadow(img, box, radius, alpha=90):
    sh = Image.new("RGBA", img.size, (0, 0, 0, 0))
    ImageDraw.Draw(sh).ellipse(box, fill=(0, 0, 0, alpha))
    sh = sh.filter(ImageFilter.GaussianBlur(radius))
    return Image.alpha_composite(sh, img)


# --------------------------------------------------------------------------
# LEDs: 22 x 22, the size of every LED label of the main window

LED_SIZE = 22

# (bright centre, rim) of the lit body
LED_COLOURS = {
    "green": ((200, 255, 180), (12, 120, 24)),
    "red": ((255, 200, 185), (160, 12, 12)),
    "orange": ((255, 235, 160), (210, 100, 0)),
    "gray": ((240, 240, 240), (125, 125, 128)),
    "off": ((150, 152, 155), (62, 64, 68)),
}


def led_image(colour, glare=210):
    """A round LED with a chrome bezel.  The glare spot sits up-left and a
    smaller reflection down-right, so a turned LED looks turned."""
    n = LED_SIZE * SS
    img = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    c = n / 2.0
    r = c - 0.6 * SS
    # bezel: light at the top, dark at the bottom
    bezel = vgradient((n, n), (225, 228, 232), (70, 72, 76))
    paste_masked(img, bezel, lambda d: d.ellipse((c - r, c - r, c + r, c + r), fill=255))
    d = ImageDraw.Draw(img)
    ri = r * 0.84
    d.ellipse((c - ri, c - ri, c + ri, c + ri), fill=(35, 36, 40, 255))
    inner, rim = LED_COLOURS[colour]
    rb = r * 0.76
    radial(img, c, c, rb, inner, rim, focus=(-0.25, -0.25))
    # glare: a soft white ellipse up-left
    hl = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    hd = ImageDraw.Draw(hl)
    gx, gy = c - rb * 0.32, c - rb * 0.38
    hd.ellipse((gx - rb * 0.42, gy - rb * 0.26, gx + rb * 0.42, gy + rb * 0.26),
               fill=(255, 255, 255, glare))
    hl = hl.rotate(40, resample=Image.BICUBIC, center=(gx, gy))
    sx, sy = c + rb * 0.45, c + rb * 0.45
    hd = ImageDraw.Draw(hl)
    hd.ellipse((sx - rb * 0.13, sy - rb * 0.13, sx + rb * 0.13, sy + rb * 0.13),
               fill=(255, 255, 255, glare // 2))
    hl = hl.filter(ImageFilter.GaussianBlur(SS * 0.35))
    img = Image.alpha_composite(img, hl)
    return img


def make_leds():
    for name, colour, glare in (
        ("green-led.png", "green", 210),
        ("red-led.png", "red", 210),
        ("orange-led.png", "orange", 210),
        ("gray-led.png", "gray", 190),
        ("grey-led-off.png", "off", 110),
    ):
        finish(led_image(colour, glare), LED_SIZE, LED_SIZE, name)
    # The data LED alternates the plain LED with this one, both turned in
    # 90-degree steps, so this must be the plain LED turned a further 45
    # degrees clockwise (PIL turns counter-clockwise for positive angles).
    turned = led_image("green").rotate(-45, resample=Image.BICUBIC)
    finish(turned, LED_SIZE, LED_SIZE, "green-led-45.png")


# --------------------------------------------------------------------------
# toolbar icons, 32 x 32

# resource name -> Tango icon copied unchanged
TANGO_COPIES = {
    "Help.png": "apps/help-browser.png",
    "infoicon.png": "status/dialog-information.png",
    "serial-port-config.png": "categories/preferences-system.png",
    "clear.png": "actions/edit-clear.png",
    "application-exit.png": "actions/system-log-out.png",
    "play.png": "actions/media-playback-start.png",
    "pause.png": "actions/media-playback-pause.png",
    "update-icon-blue-button-.png": "actions/view-refresh.png",
    "charticon.png": "apps/utilities-system-monitor.png",
    "open.png": "actions/document-open.png",
    "data-file-icon.png": "mimetypes/text-x-generic.png",
}

ICON = 32
APP_ICON = ICON * SS


def emblem(img, kind):
    """Status emblem in the lower right corner: 'ok' (green tick),
    'off' (red cross) or 'rec' (red recording dot)."""
    d = ImageDraw.Draw(img)
    s = SS
    cx, cy, r = 24.5 * s, 24.5 * s, 6.8 * s
    d.ellipse((cx - r - s, cy - r - s, cx + r + s, cy + r + s), fill=(255, 255, 255, 255))
    if kind == "ok":
        radial(img, cx, cy, r, (140, 225, 90), (40, 130, 20), focus=(-0.3, -0.4))
        d.line(((cx - 3.6 * s, cy + 0.2 * s), (cx - 1.0 * s, cy + 2.8 * s),
                (cx + 3.8 * s, cy - 2.8 * s)), fill=(255, 255, 255, 255), width=int(2.0 * s),
               joint="curve")
    elif kind == "off":
        radial(img, cx, cy, r, (250, 120, 110), (180, 20, 20), focus=(-0.3, -0.4))
        k = 2.9 * s
        for a, b in (((cx - k, cy - k), (cx + k, cy + k)), ((cx - k, cy + k), (cx + k, cy - k))):
            d.line((a, b), fill=(255, 255, 255, 255), width=int(2.0 * s))
    else:
        radial(img, cx, cy, r, (255, 130, 120), (200, 0, 0), focus=(-0.3, -0.4))
    d.ellipse((cx - r, cy - r, cx + r, cy + r), outline=(90, 90, 90, 160), width=int(0.5 * s))
    return img


def tango(name):
    return Image.open(os.path.join(TANGO, name)).convert("RGBA").resize(
        (ICON * SS, ICON * SS), Image.LANCZOS)


def serial_connector():
    """A DE-9 serial plug seen from the front."""
    s = SS
    img = canvas(ICON, ICON)
    d = ImageDraw.Draw(img)
    # metal shell, a trapezoid wider at the top
    shell = [(2 * s, 8 * s), (30 * s, 8 * s), (26.5 * s, 24 * s), (5.5 * s, 24 * s)]
    layer = vgradient(img.size, (236, 238, 240), (140, 144, 150))
    paste_masked(img, layer, lambda m: m.polygon(shell, fill=255))
    d.polygon(shell, outline=(85, 87, 83, 255), width=int(0.9 * s))
    # insulating insert
    ins = [(5 * s, 10.5 * s), (27 * s, 10.5 * s), (24.5 * s, 21.5 * s), (7.5 * s, 21.5 * s)]
    d.polygon(ins, fill=(52, 101, 164, 255), outline=(32, 74, 135, 255))
    # 5 + 4 pins
    for i in range(5):
        x = (8.5 + i * 3.75) * s
        d.ellipse((x - 1.25 * s, 13.2 * s, x + 1.25 * s, 15.7 * s), fill=(252, 233, 79, 255),
                  outline=(196, 160, 0, 255))
    for i in range(4):
        x = (10.4 + i * 3.75) * s
        d.ellipse((x - 1.25 * s, 17.2 * s, x + 1.25 * s, 19.7 * s), fill=(252, 233, 79, 255),
                  outline=(196, 160, 0, 255))
    return img


def compass_needle(d, cx, cy, length, width, angle_deg):
    a = math.radians(angle_deg)
    ux, uy = math.sin(a), -math.cos(a)   # towards north
    px, py = -uy, ux                     # across the needle
    tip_n = (cx + ux * length, cy + uy * length)
    tip_s = (cx - ux * length, cy - uy * length)
    left = (cx + px * width, cy + py * width)
    right = (cx - px * width, cy - py * width)
    d.polygon([tip_n, left, (cx, cy)], fill=(239, 41, 41, 255))
    d.polygon([tip_n, right, (cx, cy)], fill=(164, 0, 0, 255))
    d.polygon([tip_s, left, (cx, cy)], fill=(238, 238, 236, 255))
    d.polygon([tip_s, right, (cx, cy)], fill=(186, 189, 182, 255))
    d.polygon([tip_n, left, tip_s, right], outline=(46, 52, 54, 200))


def dial_ticks(d, c, count, major_every, radii, widths, colour):
    """Radial ticks round a dial centred at (c, c); radii = (major inner,
    minor inner, outer) and widths = (major, minor), in icon pixels."""
    for k in range(count):
        a = math.radians(k * 360.0 / count)
        major = k % major_every == 0
        r0, r1 = (radii[0] if major else radii[1]) * SS, radii[2] * SS
        d.line((c + math.sin(a) * r0, c - math.cos(a) * r0, c + math.sin(a) * r1, c - math.cos(a) * r1),
               fill=colour, width=int((widths[0] if major else widths[1]) * SS))


def compass_icon():
    """Heading: a pocket compass with a brass rim and a red north needle."""
    s = SS
    img = canvas(ICON, ICON)
    c = 16 * s
    radial(img, c, c, 15 * s, (252, 233, 79), (143, 89, 2), focus=(-0.4, -0.4))
    radial(img, c, c, 12.5 * s, (255, 255, 255), (211, 215, 207), focus=(-0.3, -0.3))
    d = ImageDraw.Draw(img)
    dial_ticks(d, c, 16, 4, (10.0, 11.2, 12.3), (0.9, 0.5), (85, 87, 83, 255))
    compass_needle(d, c, c, 9.5 * s, 2.6 * s, 30)
    d.ellipse((c - 1.3 * s, c - 1.3 * s, c + 1.3 * s, c + 1.3 * s), fill=(85, 87, 83, 255))
    d.ellipse((s, s, 31 * s, 31 * s), outline=(110, 70, 0, 255), width=int(0.9 * s))
    return img


def ecompass_icon():
    """Electronic compass: a dark display with a lit dial."""
    s = SS
    img = canvas(ICON, ICON)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((1.5 * s, 1.5 * s, 30.5 * s, 30.5 * s), radius=6 * s, fill=(46, 52, 54, 255),
                        outline=(20, 22, 24, 255), width=int(0.9 * s))
    layer = vgradient(img.size, (85, 87, 83), (30, 32, 34))
    paste_masked(img, layer, lambda m: m.rounded_rectangle((3.5 * s, 3.5 * s, 28.5 * s, 28.5 * s),
                                                           radius=4.5 * s, fill=255))
    c = 16 * s
    d.ellipse((c - 11 * s, c - 11 * s, c + 11 * s, c + 11 * s), outline=(114, 159, 207, 255),
              width=int(1.2 * s))
    dial_ticks(d, c, 8, 2, (7.8, 8.8, 10.2), (0.8, 0.8), (164, 200, 240, 255))
    compass_needle(d, c, c, 8.5 * s, 2.4 * s, -20)
    d.ellipse((c - 1.2 * s, c - 1.2 * s, c + 1.2 * s, c + 1.2 * s), fill=(211, 215, 207, 255))
    return img


def attitude_icon():
    """Attitude indicator: sky over ground with a banked horizon."""
    s = SS
    img = canvas(ICON, ICON)
    c = 16 * s
    radial(img, c, c, 15 * s, (186, 189, 182), (46, 52, 54), focus=(-0.4, -0.5))
    r = 12 * s
    ball = Image.new("RGBA", img.size, (0, 0, 0, 0))
    bd = ImageDraw.Draw(ball)
    bd.rectangle((0, 0, img.size[0], c), fill=(52, 140, 228, 255))
    bd.rectangle((0, c, img.size[0], img.size[1]), fill=(160, 100, 40, 255))
    bd.line((0, c, img.size[0], c), fill=(255, 255, 255, 255), width=int(0.9 * s))
    ball = ball.rotate(-18, resample=Image.BICUBIC, center=(c, c))
    paste_masked(img, ball, lambda m: m.ellipse((c - r, c - r, c + r, c + r), fill=255))
    d = ImageDraw.Draw(img)
    # fixed aircraft symbol
    for colour, w in (((46, 52, 54, 255), 2.6), ((252, 175, 62, 255), 1.5)):
        for k in (-1, 1):
            d.line((c + k * 8.5 * s, c, c + k * 3 * s, c, c + k * 1.5 * s, c + 2 * s), fill=colour,
                   width=int(w * s), joint="curve")
        rr = (w / 2.0 + 0.3) * s
        d.ellipse((c - rr, c - rr, c + rr, c + rr), fill=colour)
    d.ellipse((c - r, c - r, c + r, c + r), outline=(30, 30, 30, 255), width=int(0.8 * s))
    d.ellipse((s, s, 31 * s, 31 * s), outline=(30, 32, 34, 255), width=int(0.8 * s))
    return img


def ocean_icon():
    """3D view of the sea: a tilted block of water with wave crests."""
    s = SS
    img = canvas(ICON, ICON)
    d = ImageDraw.Draw(img)
    top = [(3 * s, 12 * s), (19 * s, 6 * s), (29 * s, 11 * s), (13 * s, 17 * s)]
    front = [(3 * s, 12 * s), (13 * s, 17 * s), (13 * s, 27 * s), (3 * s, 22 * s)]
    side = [(13 * s, 17 * s), (29 * s, 11 * s), (29 * s, 21 * s), (13 * s, 27 * s)]
    d.polygon(front, fill=(32, 74, 135, 255))
    d.polygon(side, fill=(52, 101, 164, 255))
    d.polygon(top, fill=(114, 159, 207, 255))
    for t in (0.3, 0.7):
        x0, y0 = 3 * s + 10 * s * t, 12 * s + 5 * s * t
        pts = []
        for i in range(33):
            u = i / 32.0
            pts.append((x0 + 16 * s * u, y0 - 6 * s * u + math.sin(u * math.pi * 3) * 0.8 * s))
        d.line(pts, fill=(255, 255, 255, 240), width=int(1.1 * s), joint="curve")
    for poly in (front, side, top):
        d.polygon(poly, outline=(20, 50, 100, 255), width=int(0.7 * s))
    return img


def make_app_icon():
    """The program's own icon (window and desktop menu): the attitude
    indicator, drawn at its full supersampled size."""
    finish(attitude_icon(), APP_ICON, APP_ICON, "trelvix.png")


def make_icons():
    for name, src in TANGO_COPIES.items():
        shutil.copyfile(os.path.join(TANGO, src), os.path.join(OUT, name))
    finish(emblem(serial_connector(), "ok"), ICON, ICON, "connectSerial.png")
    finish(emblem(serial_connector(), "off"), ICON, ICON, "disconnectSerial.png")
    finish(emblem(tango("devices/network-wired.png"), "ok"), ICON, ICON, "connectEth2.png")
    finish(emblem(tango("devices/network-wired.png"), "off"), ICON, ICON, "disconnectEth2.png")
    finish(emblem(tango("mimetypes/text-x-generic.png"), "rec"), ICON, ICON, "Data-Capture.png")
    finish(compass_icon(), ICON, ICON, "safari-icon.png")
    finish(ecompass_icon(), ICON, ICON, "ecompassicon.png")
    finish(attitude_icon(), ICON, ICON, "attitudeMeter.png")
    finish(ocean_icon(), ICON, ICON, "oceanicon.png")


# --------------------------------------------------------------------------
# brand logos

def centred_text(d, cx, y, text, fnt, fill, spacing=0):
    """Draw text centred on cx with extra letter spacing (in pixels)."""
    widths = [d.textlength(ch, font=fnt) for ch in text]
    total = sum(widths) + spacing * (len(text) - 1)
    x = cx - total / 2.0
    for ch, w in zip(text, widths):
        d.text((x, y), ch, font=fnt, fill=fill)
        x += w + spacing


def pelmo_logo():
    """200 x 100: a round wave-and-sail mark beside the name."""
    w, h = 200, 100
    s = SS
    img = canvas(w, h)
    d = ImageDraw.Draw(img)
    navy, teal = (16, 52, 96, 255), (0, 140, 160, 255)
    cx, cy, r = 46 * s, 50 * s, 34 * s
    d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=navy)
    # sail
    d.polygon([(cx - 2 * s, cy - 25 * s), (cx - 2 * s, cy + 6 * s), (cx - 22 * s, cy + 6 * s)],
              fill=(255, 255, 255, 255))
    d.polygon([(cx + 2 * s, cy - 20 * s), (cx + 2 * s, cy + 6 * s), (cx + 18 * s, cy + 6 * s)],
              fill=(190, 220, 235, 255))
    # waves, clipped to the disc
    waves = Image.new("RGBA", img.size, (0, 0, 0, 0))
    wd = ImageDraw.Draw(waves)
    for k, col in ((0, teal), (1, (80, 190, 210, 255))):
        y0 = cy + (12 + k * 9) * s
        pts = [(cx - r + i * s, y0 + math.sin((i + k * 9) / 9.0) * 3 * s) for i in range(0, 2 * r // s + 1)]
        wd.polygon(pts + [(cx + r, cy + r), (cx - r, cy + r)], fill=col)
    paste_masked(img, waves, lambda m: m.ellipse((cx - r, cy - r, cx + r, cy + r), fill=255))
    d = ImageDraw.Draw(img)
    centred_text(d, 140 * s, 20 * s, "PELMO", font("Bold", 30 * s), navy, spacing=1 * s)
    centred_text(d, 140 * s, 58 * s, "MARINE", font("Semibold", 16 * s), teal, spacing=4 * s)
    d.line((86 * s, 60 * s, 194 * s, 60 * s), fill=teal, width=int(1.2 * s))
    finish(img, w, h, "Pelmo Marine logo.png")


def tarnock_logo():
    """128 x 128 square badge; the About box shows it at 64 x 64."""
    n = 128
    s = SS
    img = canvas(n, n)
    d = ImageDraw.Draw(img)
    layer = vgradient(img.size, (30, 110, 120), (10, 60, 70))
    paste_masked(img, layer, lambda m: m.rounded_rectangle((4 * s, 4 * s, 124 * s, 124 * s),
                                                           radius=22 * s, fill=255))
    d.rounded_rectangle((4 * s, 4 * s, 124 * s, 124 * s), radius=22 * s, outline=(5, 40, 48, 255),
                        width=int(2 * s))
    white, amber = (255, 255, 255, 255), (252, 175, 62, 255)
    # a bold T whose stem stands on a swell
    d.rectangle((30 * s, 20 * s, 98 * s, 36 * s), fill=white)
    d.rectangle((56 * s, 20 * s, 72 * s, 78 * s), fill=white)
    pts = [(18 * s + i * s, 80 * s + math.sin(i / 11.0) * 4 * s) for i in range(0, 93)]
    d.line(pts, fill=amber, width=int(5 * s), joint="curve")
    centred_text(d, 64 * s, 90 * s, "TARNOCK", font("Bold", 19 * s), white, spacing=1 * s)
    finish(img, n, n, "tarnock.png")


# --------------------------------------------------------------------------
# product pictures: 320 x 200, shown scaled into 160 x 100

def sensor_box(name, label, housing, accent, size=1.0, sub=None, lid=None, dark_text=False):
    w, h = 320, 200
    s = SS
    img = canvas(w, h)
    bw, bh, depth = 200 * size, 80 * size, 80 * size
    dx, dy = depth * 0.9, depth * 0.45
    x0 = (w - bw - dx) / 2.0
    y0 = (h - bh - dy) / 2.0 + dy - 4
    X, Y = (lambda v: v * s), (lambda v: v * s)
    front = [(x0, y0), (x0 + bw, y0), (x0 + bw, y0 + bh), (x0, y0 + bh)]
    top = [(x0, y0), (x0 + bw, y0), (x0 + bw + dx, y0 - dy), (x0 + dx, y0 - dy)]
    side = [(x0 + bw, y0), (x0 + bw + dx, y0 - dy), (x0 + bw + dx, y0 - dy + bh), (x0 + bw, y0 + bh)]
    sc = lambda pts: [(X(a), Y(b)) for a, b in pts]
    # shadow on the ground
    img = soft_shadow(img, (X(x0 - 6), Y(y0 + bh - 10), X(x0 + bw + dx + 10), Y(y0 + bh + 14)),
                      radius=5 * s, alpha=80)
    d = ImageDraw.Draw(img)
    light = lerp(housing, (255, 255, 255), 0.35)
    dark = lerp(housing, (0, 0, 0), 0.35)
    edge = lerp(housing, (0, 0, 0), 0.6) + (255,)
    fl = vgradient(img.size, lerp(housing, (255, 255, 255), 0.12), lerp(housing, (0, 0, 0), 0.1))
    paste_masked(img, fl, lambda m: m.polygon(sc(front), fill=255))
    d.polygon(sc(top), fill=(lid or light) + (255,))
    d.polygon(sc(side), fill=dark + (255,))
    # accent band along the front and side
    band_y = y0 + bh * 0.74
    band_h = bh * 0.10
    d.polygon(sc([(x0, band_y), (x0 + bw, band_y), (x0 + bw, band_y + band_h), (x0, band_y + band_h)]),
              fill=accent + (255,))
    d.polygon(sc([(x0 + bw, band_y), (x0 + bw + dx, band_y - dy), (x0 + bw + dx, band_y - dy + band_h),
                  (x0 + bw, band_y + band_h)]), fill=lerp(accent, (0, 0, 0), 0.3) + (255,))
    for poly in (front, top, side):
        d.polygon(sc(poly), outline=edge, width=int(1.2 * s))
    # mounting holes on the lid corners
    for u, v in ((0.08, 0.2), (0.92, 0.2), (0.08, 0.8), (0.92, 0.8)):
        px = x0 + dx * v + bw * u
        py = y0 - dy * v
        d.ellipse((X(px - 3.2), Y(py - 1.8), X(px + 3.2), Y(py + 1.8)), fill=dark + (255,))
    # round connector on the side face
    cx, cy = x0 + bw + dx * 0.5, y0 - dy * 0.5 + bh * 0.38
    for rr, col in ((13 * size, (136, 138, 133)), (10 * size, (186, 189, 182)), (6 * size, (46, 52, 54))):
        d.ellipse((X(cx - rr * 0.55), Y(cy - rr), X(cx + rr * 0.55), Y(cy + rr)), fill=col + (255,))
    # name plate on the front
    text_col = (30, 30, 30, 255) if dark_text else (255, 255, 255, 255)
    top_y = y0 + bh * (0.08 if sub else 0.18)
    centred_text(d, X(x0 + bw / 2.0), Y(top_y), label, font("Bold", 28 * size * s), text_col,
                 spacing=1.5 * s)
    if sub:
        centred_text(d, X(x0 + bw / 2.0), Y(top_y + 33 * size), sub, font("Bold", 16 * size * s),
                     text_col, spacing=2 * s)
    finish(img, w, h, name)


def oem_board():
    """OEM module: a bare board with the sensor chip and a pin header."""
    w, h = 320, 200
    s = SS
    img = canvas(w, h)
    bw, depth, th = 190.0, 100.0, 7.0
    dx, dy = depth * 0.8, depth * 0.4
    x0, y0 = (w - bw - dx) / 2.0, 125.0
    sc = lambda pts: [(a * s, b * s) for a, b in pts]
    img = soft_shadow(img, (s * (x0 - 4), s * (y0 - 8), s * (x0 + bw + dx + 6), s * (y0 + th + 12)),
                      radius=5 * s, alpha=70)
    d = ImageDraw.Draw(img)
    top = [(x0, y0), (x0 + bw, y0), (x0 + bw + dx, y0 - dy), (x0 + dx, y0 - dy)]
    front = [(x0, y0), (x0 + bw, y0), (x0 + bw, y0 + th), (x0, y0 + th)]
    side = [(x0 + bw, y0), (x0 + bw + dx, y0 - dy), (x0 + bw + dx, y0 - dy + th), (x0 + bw, y0 + th)]
    d.polygon(sc(front), fill=(24, 90, 40, 255))
    d.polygon(sc(side), fill=(16, 70, 30, 255))
    d.polygon(sc(top), fill=(46, 139, 70, 255), outline=(16, 70, 30, 255))

    def on_board(u, v):  # u along the width, v along the depth, both 0..1
        return (x0 + bw * u + dx * v, y0 - dy * v)

    # copper traces
    for k in range(6):
        v = 0.2 + k * 0.1
        d.line(sc([on_board(0.15, v), on_board(0.4, v), on_board(0.45, v + 0.05)]),
               fill=(200, 170, 60, 255), width=int(1.0 * s))

    def block(u0, v0, u1, v1, height, colour):
        a, b, c, e = on_board(u0, v0), on_board(u1, v0), on_board(u1, v1), on_board(u0, v1)
        up = lambda p: (p[0], p[1] - height)
        d.polygon(sc([a, b, up(b), up(a)]), fill=lerp(colour, (0, 0, 0), 0.2) + (255,))
        d.polygon(sc([b, c, up(c), up(b)]), fill=lerp(colour, (0, 0, 0), 0.4) + (255,))
        d.polygon(sc([up(a), up(b), up(c), up(e)]), fill=colour + (255,))
        return up(a), up(b), up(c), up(e)

    # sensor chip
    a, b, c, e = block(0.45, 0.25, 0.75, 0.75, 9, (50, 52, 56))
    mx = (a[0] + c[0]) / 2.0
    my = (a[1] + c[1]) / 2.0
    d.text((mx * s, my * s), "OEM", font=font("Bold", 15 * s), fill=(220, 220, 220, 255), anchor="mm")
    # pin header along the left edge
    for k in range(8):
        v = 0.1 + k * 0.1
        block(0.04, v, 0.08, v + 0.06, 6, (30, 30, 30))
        p = on_board(0.06, v + 0.03)
        d.line(sc([(p[0], p[1] - 6), (p[0], p[1] - 16)]), fill=(230, 200, 80, 255), width=int(1.4 * s))
    # small passives
    for u, v in ((0.82, 0.3), (0.85, 0.55), (0.3, 0.8), (0.25, 0.15)):
        block(u, v, u + 0.04, v + 0.08, 3, (150, 120, 90))
    finish(img, w, h, "OEM-3d.png")


def make_products():
    sensor_box("quenfel.png", "QUENFEL", (70, 90, 120), (52, 101, 164))
    sensor_box("quenfel-lite.png", "QUENFEL", (205, 208, 212), (114, 159, 207), size=0.82,
               sub="LITE", dark_text=True)
    sensor_box("Halvora+.png", "HALVORA+", (55, 58, 62), (245, 121, 0))
    sensor_box("ombrel-125.png", "OMBREL", (236, 236, 232), (78, 154, 6), sub="125", dark_text=True)
    oem_board()


GROUPS = {
    "leds": lambda: make_leds(),
    "icons": lambda: make_icons(),
    "app-icon": lambda: make_app_icon(),
    "logos": lambda: (pelmo_logo(), tarnock_logo()),
    "products": lambda: make_products(),
}


def main():
    """Writes the named groups of pictures, all of them without arguments."""
    wanted = sys.argv[1:] or list(GROUPS)
    unknown = [g for g in wanted if g not in GROUPS]
    if unknown:
        sys.exit("unknown group(s) %s; one of %s" % (", ".join(unknown), ", ".join(GROUPS)))
    os.makedirs(OUT, exist_ok=True)
    for group in wanted:
        GROUPS[group]()


if __name__ == "__main__":
    main()
