#!/usr/bin/python3
"""Flipvane's lossy exports of real clips beside the best GIF and beside the encoders' own tools,
in one run.

The clips come from bench/make-real-corpus.sh (screen recordings, cartoon, rendered, game and
camera videos, stored losslessly). Each clip's pictures go to Flipvane as a lossless APNG made by
FFmpeg, which `flipvane-cli export` converts screen by screen with every colour and millisecond.
Every file is played back and each source picture compared with what is on screen at its
presentation time (see gif_measure.py), so dropped or mistimed pictures cost PSNR.

  gif      the best GIF of the clip: Flipvane's `make --quality 90` and ffmpeg (palette of the
           changes, rectangles) + gifsicle -O3
  webp     Flipvane's lossy WebP at its default quality (90: lossy frames, or exact ones where
           those code no larger; or the screens as `make` reduces them, stored exactly, where those
           come closer for their bytes), and beside it libwebp's img2webp at the same quality with the
           settings people reach for: method 6, lossy frames only, key frames every few frames;
           then, when it falls short, Flipvane at the higher quality that first reaches the best
           GIF's PSNR; with --before, another Flipvane's lossy WebP beside it, measured in the
           same run
  lossless Flipvane's lossless WebP (export's default) beside img2webp -lossless -min_size of
           the same pictures and times; "exact" when every picture comes back as it was
  webm     Flipvane's WebM at its default quality (VP9 rate factor 28) beside ffmpeg's libvpx-vp9
           at the same rate factor and speed (-deadline good -cpu-used 4 -row-mt 1)

Targets: the WebP at the default quality smaller than the best GIF at no lower mean PSNR (against
each of the two GIFs); the lossless WebP exact and no larger than img2webp's; the WebM within 5 %
of libvpx-vp9's size and PSNR.

Usage: LossyFormatsBench.py [--corpus DIR] [--cli PATH] [--before PATH] [--only NAMES]
                            [--formats webp,lossless,webm] [--all-settings] [--work DIR]
"""
import argparse
import glob
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

from gif_measure import psnr_at_moments, shown_frames, video_pictures, video_times

DEFAULT_WEBP_QUALITY = 90   # export's default lossy quality
VIDEO_CRF = 28        # Flipvane's default video quality 55 of VP9's 63 steps
HIGHER_QUALITIES = [95, 100]   # searched by halving: two encodings at most
EXACT_PSNR = 99.0     # what gif_measure.psnr gives a picture shown exactly


def run(command):
    return subprocess.run(command, check=True, capture_output=True)


# ---------------------------------------------------------------------------------------------
# Playing back: (picture, milliseconds shown) lists that psnr_at_moments takes in milliseconds

def webp_shown(path):
    shown = []
    with Image.open(path) as image:
        for index in range(getattr(image, "n_frames", 1)):
            image.seek(index)
            image.load()
            shown.append((np.asarray(image.convert("RGB")), image.info.get("duration", 0)))
    return shown


def gif_measured(path, sources, times):
    """A GIF is measured in hundredths, its own unit: a picture due at 12.5 hundredths is the
    one a GIF maker starts at 13, as psnr_at_moments rounds it."""
    return Measured(path, shown_frames(path), sources, [100 * t for t in times])


def video_shown(path, width, height):
    """Every picture of a video with the milliseconds until the next one (the last: 1 second)."""
    probe = run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pts_time",
                 "-of", "json", path]).stdout
    times = [float(f["pts_time"]) for f in json.loads(probe)["frames"]]
    raw = run(["ffmpeg", "-loglevel", "error", "-i", path, "-fps_mode", "passthrough", "-f", "rawvideo",
               "-pix_fmt", "rgb24", "-"]).stdout
    padded = (width + width % 2, height + height % 2)
    pictures = np.frombuffer(raw, dtype=np.uint8).reshape(-1, padded[1], padded[0], 3)
    # Whole milliseconds, as the containers keep them: float differences that add up to a hair
    # past a picture's moment would show the picture before it there.
    lengths = [round(1000 * b) - round(1000 * a) for a, b in zip(times, times[1:])] + [1000]
    return [(p[:height, :width], length) for p, length in zip(pictures, lengths)]


class Measured:
    def __init__(self, path, shown, sources, moments_ms):
        self.size = os.path.getsize(path)
        values = psnr_at_moments(sources, moments_ms, shown)
        self.mean = float(np.mean(values))
        self.min = float(np.min(values))


# ---------------------------------------------------------------------------------------------
# Makers

def best_gifs(cli, video, work):
    flipvane = os.path.join(work, "flipvane-q90.gif")
    run([cli, "make", "--quality", "90", flipvane, video])
    palette = os.path.join(work, "ffmpeg-palette.gif")
    run(["ffmpeg", "-loglevel", "error", "-y", "-i", video, "-filter_complex",
         "[0:v]split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=diff_mode=rectangle", palette])
    gifsicle = os.path.join(work, "ffmpeg-gifsicle.gif")
    run(["gifsicle", "-O3", "-o", gifsicle, palette])
    return {"flipvane make q90": flipvane, "ffmpeg+gifsicle -O3": gifsicle}


def img2webp(pngs, times, out, settings, coding=("-lossy", "-q", str(DEFAULT_WEBP_QUALITY))):
    """libwebp's own animation tool over the clip's pictures, each for its time in milliseconds.
    settings: (file-level options, which come first, and options for every picture)."""
    file_options, picture_options = settings
    ends = [round(1000 * t) for t in times[1:]]
    ends.append(ends[-1] + ends[-1] - round(1000 * times[-2]) if len(times) > 1 else 100)
    command = ["img2webp", "-loop", "0"] + file_options + list(coding) + picture_options
    start = 0
    for png, end in zip(pngs, ends):
        command += ["-d", str(end - start), png]
        start = end
    run(command + ["-o", out])


# Flipvane's lossless settings are img2webp's -lossless -min_size (method 4, effort 75); its lossy
# ones choose each frame's coding themselves, which no img2webp setting does.
IMG2WEBP_SETTINGS = [
    ("img2webp -m 4 -min_size (lossy frames only)", (["-min_size"], ["-m", "4"])),
]
# With --all-settings (each costs an encoding of the clip, and -mixed two).
MORE_IMG2WEBP_SETTINGS = [
    ("img2webp -m 6 -min_size -mixed", (["-min_size", "-mixed"], ["-m", "6"])),
    ("img2webp -m 4 -mixed -kmin 3 -kmax 5", (["-mixed", "-kmin", "3", "-kmax", "5"], ["-m", "4"])),
]


# ---------------------------------------------------------------------------------------------

def row(clip, kind, maker, m, note=""):
    print("| %s | %s | %s | %d | %.2f | %.2f | %s |" % (clip, kind, maker, m.size, m.mean, m.min, note), flush=True)


def bench_clip(args, video, work):
    name = os.path.basename(video)[:-4]
    sources = video_pictures(video)
    times = video_times(video)
    moments_ms = [1000 * t for t in times]
    apng = os.path.join(work, "clip.apng")
    run(["ffmpeg", "-loglevel", "error", "-y", "-i", video, "-fps_mode", "passthrough", "-pix_fmt", "rgb24",
         "-plays", "0", "-f", "apng", apng])
    checks = []
    if "webp" in args.formats.split(",") or "lossless" in args.formats.split(","):
        pngs_dir = os.path.join(work, "pngs")
        os.makedirs(pngs_dir, exist_ok=True)
        run(["ffmpeg", "-loglevel", "error", "-y", "-i", video, "-fps_mode", "passthrough", "-pix_fmt", "rgb24",
             os.path.join(pngs_dir, "%05d.png")])
        pngs = sorted(glob.glob(os.path.join(pngs_dir, "*.png")))
    if "webp" in args.formats.split(","):
        checks += bench_webp(args, name, video, work, apng, pngs, sources, times)
    if "lossless" in args.formats.split(","):
        checks += bench_lossless(args, name, work, apng, pngs, sources, times)
    if "webm" in args.formats:
        checks += bench_webm(args, name, work, apng, sources, moments_ms)
    return checks


def bench_webp(args, name, video, work, apng, pngs, sources, times):
    moments_ms = [1000 * t for t in times]

    gifs = {maker: gif_measured(path, sources, times) for maker, path in best_gifs(args.cli, video, work).items()}
    for maker, m in gifs.items():
        row(name, "GIF", maker, m)
    best = max(gifs.values(), key=lambda m: (m.mean, -m.size))

    webp = os.path.join(work, "flipvane.webp")
    run([args.cli, "export", "--quality", str(DEFAULT_WEBP_QUALITY), apng, webp])
    ours = Measured(webp, webp_shown(webp), sources, moments_ms)
    row(name, "WebP", "flipvane export --quality %d" % DEFAULT_WEBP_QUALITY, ours, "%.2f× best GIF's size, %+.2f dB" % (
        ours.size / best.size, ours.mean - best.mean))
    if args.before:
        before = os.path.join(work, "before.webp")
        run([args.before, "export", "--quality", str(DEFAULT_WEBP_QUALITY), apng, before])
        m = Measured(before, webp_shown(before), sources, moments_ms)
        row(name, "WebP", "--before export --quality %d" % DEFAULT_WEBP_QUALITY, m, "%.2f× best GIF's size, %+.2f dB" % (
            m.size / best.size, m.mean - best.mean))
    for maker, options in IMG2WEBP_SETTINGS + (MORE_IMG2WEBP_SETTINGS if args.all_settings else []):
        out = os.path.join(work, "peer.webp")
        img2webp(pngs, times, out, options)
        m = Measured(out, webp_shown(out), sources, moments_ms)
        row(name, "WebP", maker, m, "%.2f× Flipvane's size, %+.2f dB" % (m.size / ours.size, m.mean - ours.mean))
    # The lowest of the higher qualities that reaches the best GIF's PSNR, by halving the list
    # (none searched when the default quality reaches it).
    low, high, reached = 0, len(HIGHER_QUALITIES) - 1, None
    if ours.mean >= best.mean:
        high = -1
    while low <= high:
        middle = (low + high) // 2
        quality = HIGHER_QUALITIES[middle]
        out = os.path.join(work, "flipvane-q%d.webp" % quality)
        run([args.cli, "export", "--quality", str(quality), apng, out])
        m = Measured(out, webp_shown(out), sources, moments_ms)
        if m.mean >= best.mean:
            reached, high = (quality, m), middle - 1
        else:
            low = middle + 1
    if reached:
        quality, m = reached
        row(name, "WebP", "flipvane export --quality %d" % quality, m,
            "lowest of %s at the best GIF's PSNR: %.2f× its size" % (HIGHER_QUALITIES, m.size / best.size))
    elif ours.mean < best.mean:
        print("| %s | WebP | flipvane export --quality %d to 100 | | | | none reaches %.2f dB |" % (
            name, HIGHER_QUALITIES[0], best.mean))

    return [(name, "WebP q%d vs %s" % (DEFAULT_WEBP_QUALITY, maker), ours.size < gif.size and ours.mean >= gif.mean,
             "size %.2f×, PSNR %+.2f dB" % (ours.size / gif.size, ours.mean - gif.mean)) for maker, gif in gifs.items()]


def bench_lossless(args, name, work, apng, pngs, sources, times):
    moments_ms = [1000 * t for t in times]
    ours_path = os.path.join(work, "lossless.webp")
    run([args.cli, "export", apng, ours_path])
    ours = Measured(ours_path, webp_shown(ours_path), sources, moments_ms)
    peer_path = os.path.join(work, "peer-lossless.webp")
    img2webp(pngs, times, peer_path, (["-min_size"], []), coding=("-lossless",))
    peer = Measured(peer_path, webp_shown(peer_path), sources, moments_ms)
    exact = ours.min == EXACT_PSNR
    row(name, "WebP", "flipvane export (lossless)", ours, "%.3f× img2webp's size, %s" % (
        ours.size / peer.size, "exact" if exact else "NOT exact"))
    row(name, "WebP", "img2webp -lossless -min_size", peer)
    return [(name, "lossless WebP vs img2webp", exact and ours.size <= peer.size,
             "size %.3f×, %s" % (ours.size / peer.size, "exact" if exact else "not exact"))]


def bench_webm(args, name, work, apng, sources, moments_ms):
    height, width = sources[0].shape[:2]
    ours_webm = os.path.join(work, "flipvane.webm")
    run([args.cli, "export", apng, ours_webm])
    peer_webm = os.path.join(work, "peer.webm")
    run(["ffmpeg", "-loglevel", "error", "-y", "-i", apng, "-fps_mode", "passthrough",
         "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-c:v", "libvpx-vp9", "-crf", str(VIDEO_CRF), "-b:v", "0",
         "-deadline", "good", "-cpu-used", "4", "-row-mt", "1", "-pix_fmt", "yuv420p", peer_webm])
    webm = Measured(ours_webm, video_shown(ours_webm, width, height), sources, moments_ms)
    vp9 = Measured(peer_webm, video_shown(peer_webm, width, height), sources, moments_ms)
    row(name, "WebM", "flipvane export (quality 55)", webm, "%.2f× libvpx-vp9's size, %+.2f dB" % (
        webm.size / vp9.size, webm.mean - vp9.mean))
    row(name, "WebM", "ffmpeg libvpx-vp9 -crf 28", vp9)

    return [(name, "WebM vs libvpx-vp9", webm.size <= 1.05 * vp9.size and webm.mean >= vp9.mean - 0.05 * vp9.mean,
             "size %.2f×, PSNR %+.2f dB" % (webm.size / vp9.size, webm.mean - vp9.mean))]


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--corpus", default=os.environ.get("FLIPVANE_BENCH_CORPUS", os.path.join(here, "corpus")))
    parser.add_argument("--cli", default=os.environ.get("FLIPVANE_CLI", "flipvane-cli"))
    parser.add_argument("--only", default="", help="clips whose names hold one of these, comma-separated")
    parser.add_argument("--before", default=None, help="another flipvane-cli whose lossy WebP is measured too")
    parser.add_argument("--formats", default="webp,lossless,webm",
                        help="webp (lossy, with the GIFs), lossless (WebP), webm: any of them, comma-separated")
    parser.add_argument("--all-settings", action="store_true", help="img2webp with more settings")
    parser.add_argument("--work", default=None, help="where the files made are kept (default: a temporary folder)")
    args = parser.parse_args()
    videos = sorted(v for v in glob.glob(os.path.join(args.corpus, "real", "*.mkv"))
                    if any(only in os.path.basename(v) for only in args.only.split(",")))
    print("| clip | format | maker | size (bytes) | mean PSNR (dB) | min PSNR (dB) | |")
    print("|---|---|---|---:|---:|---:|---|")
    checks = []
    for video in videos:
        with tempfile.TemporaryDirectory(dir=args.work) as work:
            checks += bench_clip(args, video, work)
    print()
    print("| clip | target | measured | |")
    print("|---|---|---|---|")
    for name, target, met, measured in checks:
        print("| %s | %s | %s | %s |" % (name, target, measured, "met" if met else "**missed**"))
    print()
    print("%d of %d targets met" % (sum(1 for c in checks if c[2]), len(checks)))


if __name__ == "__main__":
    sys.exit(main())
