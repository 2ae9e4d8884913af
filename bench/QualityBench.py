#!/usr/bin/python3
"""Quality, size and speed of the GIFs Flipvane makes, beside the GIF makers people use, in one run.

For each input (photographs, and clips made from photographs by ffmpeg filters) every maker runs as
a whole process from the same PNG pictures. Each GIF is decoded again and compared with its source:
for an animation, every source frame against the GIF frame a browser shows at that moment (the
delays decide which, 0 and 1 counted as 10 as browsers do), so merged or dropped frames count as
what they show. The table gives per input and maker: file size, mean and minimum PSNR over the
frames (RGB, peak 255), wall time and processor time (all threads; on a busy machine the fairer
measure of work).

Usage: QualityBench.py [--corpus DIR] [--cli PATH] [--gifski PATH] [--only NAME]
The corpus and the inputs are made on the first run (see make_inputs), in DIR/quality.
"""
import os
import shutil
import subprocess
import sys

import numpy as np
from PIL import Image, ImageChops, ImageDraw, ImageFilter

from gif_measure import bench_arguments, imagemagick, output_name, png_pictures, psnr, psnr_at_moments, shown_frames, timed

FPS = 25          # a frame every 4 hundredths: GIF delays say that exactly
DELAY_CS = 100 // FPS


# ---------------------------------------------------------------------------------------------
# Inputs

def landscape(width, height, seed):
    """A photograph-like landscape: sky gradient, clouds, sun, layered hills with grain, noise."""
    import random
    random.seed(seed)
    sky = Image.new("RGB", (width, height))
    draw = ImageDraw.Draw(sky)
    for y in range(height):
        t = y / height
        draw.line([(0, y), (width, y)], fill=(int(60 + 150 * t), int(110 + 110 * t), int(225 - 30 * t)))
    noise = Image.effect_noise((width // 8, height // 8), 80).resize((width, height), Image.BICUBIC)
    clouds = noise.filter(ImageFilter.GaussianBlur(12)).point(lambda v: max(0, min(255, (v - 120) * 3)))
    sky = Image.composite(Image.new("RGB", (width, height), (250, 250, 252)), sky, clouds)
    sun = Image.new("L", (width, height), 0)
    sx, sy, r = int(width * 0.7), int(height * 0.22), max(8, width // 16)
    ImageDraw.Draw(sun).ellipse([sx - r, sy - r, sx + r, sy + r], fill=255)
    sky = Image.composite(Image.new("RGB", (width, height), (255, 238, 190)), sky, sun.filter(ImageFilter.GaussianBlur(10)))
    scene = sky
    for layer, (base, top, colour) in enumerate([(0.56, 0.08, (70, 90, 120)), (0.65, 0.07, (50, 110, 60)), (0.77, 0.05, (60, 140, 50))]):
        mask = Image.new("L", (width, height), 0)
        points = [(0, height)]
        y = base * height
        for x in range(0, width + 16, 16):
            y = max((base - top) * height, min((base + top) * height, y + random.randint(-12, 12)))
            points.append((x, y))
        points.append((width, height))
        ImageDraw.Draw(mask).polygon(points, fill=255)
        grain = Image.effect_noise((width, height), 30 + 10 * layer).convert("RGB")
        shade = ImageChops.add(Image.new("RGB", (width, height), colour), grain, scale=2.0, offset=-60)
        scene = Image.composite(shade, scene, mask.filter(ImageFilter.GaussianBlur(1)))
    grain = Image.effect_noise((width, height), 10).convert("RGB")
    return ImageChops.add(scene, grain, scale=1.0, offset=-128)


def portrait(width, height, seed):
    """Skin-like and fabric-like smooth shading with a soft background: the hard case for banding."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width].astype(np.float32)
    bg = np.stack([90 + 60 * x / width, 70 + 40 * y / height, 110 + 50 * (1 - x / width)], axis=-1)
    cx, cy = width * 0.5, height * 0.45
    d = np.sqrt(((x - cx) / (width * 0.22)) ** 2 + ((y - cy) / (height * 0.33)) ** 2)
    face = np.clip(1.2 - d, 0, 1)[..., None]
    skin = np.stack([225 - 50 * d, 180 - 55 * d, 150 - 50 * d], axis=-1)
    img = bg * (1 - face) + skin * face
    stripes = (np.sin(x / 7.0 + y / 13.0) * 12)[..., None] * (y > height * 0.75)[..., None]
    img = img + stripes + rng.normal(0, 3, img.shape)
    return Image.fromarray(np.clip(img, 0, 255).astype(np.uint8)).filter(ImageFilter.GaussianBlur(0.6))


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", *args], check=True)


def make_inputs(root):
    """Writes the inputs as PNG pictures: stills/NAME.png and clips/NAME/0001.png..."""
    stills = os.path.join(root, "stills")
    clips = os.path.join(root, "clips")
    os.makedirs(stills, exist_ok=True)
    os.makedirs(clips, exist_ok=True)
    photos = os.path.join(root, "photos")
    os.makedirs(photos, exist_ok=True)
    base = {
        "landscape": landscape(1280, 960, 7),
        "portrait": portrait(1280, 960, 11),
        "hills": landscape(1280, 960, 23),
    }
    for name, picture in base.items():
        path = os.path.join(photos, name + ".png")
        if not os.path.exists(path):
            picture.save(path)
    for name, size in [("landscape", (800, 600)), ("portrait", (640, 480)), ("hills", (1024, 768))]:
        path = os.path.join(stills, "%s-%dx%d.png" % (name, size[0], size[1]))
        if not os.path.exists(path):
            base[name].resize(size, Image.LANCZOS).save(path)

    def clip(name, filters, inputs, frames):
        folder = os.path.join(clips, name)
        if os.path.isdir(folder) and len(os.listdir(folder)) == frames:
            return
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        ffmpeg(*inputs, "-filter_complex", filters, "-frames:v", str(frames), os.path.join(folder, "%04d.png"))

    land = os.path.join(photos, "landscape.png")
    hills = os.path.join(photos, "hills.png")
    face = os.path.join(photos, "portrait.png")
    for w, h in [(320, 240), (640, 480)]:
        # A slow camera pan and zoom over a photograph, with sensor noise that changes every frame.
        clip("pan-%dx%d" % (w, h),
             "[0:v]zoompan=z='1.0+0.0025*on':x='iw/2-(iw/zoom/2)+on*2':y='ih/2-(ih/zoom/2)':d=1:s=%dx%d:fps=%d,"
             "noise=alls=5:allf=t,format=rgb24" % (w, h, FPS), ["-loop", "1", "-i", land], 60)
        # A still scene with a moving object and light noise (a webcam-like shot): most pixels stay.
        clip("still-scene-%dx%d" % (w, h),
             "[0:v]scale=%d:%d,format=rgb24[bg];[1:v]scale=%d:%d,format=rgb24,"
             "geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)'[ball];"
             "[bg][ball]overlay=x='(W-w)*t/2.4':y='(H-h)/2+(H/4)*sin(t*4)':eval=frame,noise=alls=3:allf=t,format=rgb24"
             % (w, h, w // 6, w // 6),
             ["-loop", "1", "-framerate", str(FPS), "-i", hills, "-loop", "1", "-framerate", str(FPS), "-i", face], 60)
        # Two scenes: the landscape drifting, then a cut to the portrait zooming in.
        clip("scene-cut-%dx%d" % (w, h),
             "[0:v]zoompan=z='1.05':x='on*3':y='ih/4':d=1:s=%dx%d:fps=%d,trim=end_frame=30[a];"
             "[1:v]zoompan=z='1.0+0.004*on':x='iw/2-(iw/zoom/2)':y='ih/2-(ih/zoom/2)':d=1:s=%dx%d:fps=%d,trim=end_frame=30[b];"
             "[a][b]concat=n=2:v=1,noise=alls=4:allf=t,format=rgb24" % (w, h, FPS, w, h, FPS),
             ["-loop", "1", "-i", land, "-loop", "1", "-i", face], 60)


# ---------------------------------------------------------------------------------------------
# Measuring

def compare(sources, gif_path, still):
    shown = shown_frames(gif_path)
    if still:
        return [psnr(sources[0], shown[0][0])]
    return psnr_at_moments(sources, [i * DELAY_CS for i in range(len(sources))], shown)


# ---------------------------------------------------------------------------------------------
# Makers: each gives the commands that turn the pictures into out (a .gif, or .png for pngquant).

def makers(cli, gifski, still):
    convert = imagemagick()
    result = [
        ("flipvane octree", lambda p, o, d: [[cli, "make", "--reduction", "octree", "--delay", str(DELAY_CS), o, *p]]),
        ("flipvane best 90", lambda p, o, d: [[cli, "make", "--reduction", "best", "--quality", "90", "--delay", str(DELAY_CS), o, *p]]),
        ("flipvane best 70", lambda p, o, d: [[cli, "make", "--reduction", "best", "--quality", "70", "--delay", str(DELAY_CS), o, *p]]),
    ]
    if still:
        result.append(("flipvane best 100", lambda p, o, d: [[cli, "make", "--reduction", "best", "--quality", "100", o, *p]]))
        result.append(("pngquant", lambda p, o, d: [["pngquant", "--force", "--output", o[:-4] + ".png", p[0]]]))
    if gifski and not still:
        result.append(("gifski 90", lambda p, o, d: [[gifski, "--quiet", "--fps", str(FPS), "-W", "4000", "-H", "4000", "-Q", "90", "-o", o, *p]]))
        result.append(("gifski 70", lambda p, o, d: [[gifski, "--quiet", "--fps", str(FPS), "-W", "4000", "-H", "4000", "-Q", "70", "-o", o, *p]]))
    palette = "[0:v]split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse"

    def ffmpeg_gif(p, o, d):
        return [["ffmpeg", "-loglevel", "error", "-y", "-framerate", str(FPS), "-i", os.path.join(d, "%04d.png") if not still else p[0],
                 "-filter_complex", palette, o]]
    result.append(("ffmpeg palette", ffmpeg_gif))
    result.append(("imagemagick", lambda p, o, d: [[convert, "-delay", str(DELAY_CS), "-loop", "0", *p, "-layers", "Optimize", o]]))
    result.append(("ffmpeg+gifsicle", lambda p, o, d: ffmpeg_gif(p, o + ".ff.gif", d) + [["gifsicle", "-O3", "--lossy=80", "-o", o, o + ".ff.gif"]]))
    return result


def run(args):
    root = os.path.join(args.corpus, "quality")
    make_inputs(root)
    out = os.path.join(root, "out")
    os.makedirs(out, exist_ok=True)
    inputs = []
    for name in sorted(os.listdir(os.path.join(root, "stills"))):
        inputs.append((name[:-4], [os.path.join(root, "stills", name)], True))
    for name in sorted(os.listdir(os.path.join(root, "clips"))):
        folder = os.path.join(root, "clips", name)
        inputs.append((name, sorted(os.path.join(folder, f) for f in os.listdir(folder)), False))
    rows = []
    print("| input | maker | size (bytes) | mean PSNR (dB) | min PSNR (dB) | wall (s) | processor (s) |")
    print("|---|---|---:|---:|---:|---:|---:|")
    for name, pictures, still in inputs:
        if args.only and args.only not in name:
            continue
        sources = png_pictures(pictures)
        folder = os.path.dirname(pictures[0])
        for maker, commands in makers(args.cli, args.gifski, still):
            target = output_name(out, name, maker)
            try:
                wall, cpu = timed(commands(pictures, target, folder))
            except subprocess.CalledProcessError as error:
                print("| %s | %s | failed: %s | | | | |" % (name, maker, error.stderr.decode(errors="replace").strip()[:80]))
                continue
            result = target if maker != "pngquant" else target[:-4] + ".png"
            values = compare(sources, result, still)
            size = os.path.getsize(result)
            rows.append((name, maker, size, float(np.mean(values)), float(np.min(values)), wall, cpu))
            print("| %s | %s | %d | %.2f | %.2f | %.2f | %.2f |" % rows[-1], flush=True)
    return rows


def main():
    run(bench_arguments())


if __name__ == "__main__":
    sys.exit(main())
