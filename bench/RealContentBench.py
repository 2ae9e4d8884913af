#!/usr/bin/python3
"""Flipvane's GIFs of real clips beside the makers people use, in one run.

The clips come from bench/make-real-corpus.sh: screen recordings of real programs and cartoon,
rendered, game and camera videos from Debian packages, each stored losslessly. Flipvane and ffmpeg
read the video itself; gifski and ImageMagick, which take pictures, get its pictures as PNG files
and its frame rate. Every GIF is played back as a browser would and each source picture compared
with the frame on screen at its presentation time (see gif_measure.py), so timing errors cost PSNR.

Then each clip is checked against what Flipvane aims for:
  q90     mean PSNR at least gifski 90's less 0.1 dB, at no more than its size, in at most a
          third of its processor time (Flipvane timed making the same GIF from the same PNG
          files, as gifski does; the time from the video is told beside it)
  screen  (screen recordings) every picture exact or at least 60 dB, at no more than 0.9 times
          the size of ffmpeg (palette of the changes, rectangles) + gifsicle -O3
  q70     no more than 0.8 times gifski 70's size at no lower mean PSNR

Usage: RealContentBench.py [--corpus DIR] [--cli PATH] [--gifski PATH] [--only NAME]
"""
import os
import subprocess
import sys
from fractions import Fraction

import numpy as np

from gif_measure import (bench_arguments, extract_pngs, imagemagick, output_name, psnr_at_moments, shown_frames, timed,
                         video_pictures, video_times)

SCREEN_PEER = "ffmpeg+gifsicle screen"
MINE_FROM_PICTURES = "flipvane best 90 from pictures"


# ---------------------------------------------------------------------------------------------
# Makers: (name, commands(clip)) where clip knows its video, PNG pictures, rate and output.

class Clip:
    def __init__(self, name, video, frames_dir):
        self.name = name
        self.video = video
        self.times = video_times(video)
        self.pngs = extract_pngs(video, frames_dir)
        self.rate = nominal_rate(video)

    def is_screen_recording(self):
        return self.name.startswith("screen-")


def nominal_rate(video):
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=r_frame_rate", "-of", "csv=p=0", video],
                           check=True, capture_output=True, text=True)
    return Fraction(probe.stdout.strip())


def flipvane_best(cli, quality):
    return lambda c, out: [[cli, "make", "--quality", str(quality), out, c.video]]


def flipvane_best_from_pictures(cli, quality):
    # The same PNG files and rate gifski gets, so that the processor times compare the makers
    # alone and not a video decoder against a PNG decoder.
    return lambda c, out: [[cli, "make", "--quality", str(quality), "--fps", str(c.rate), out, *c.pngs]]


def flipvane_octree(cli):
    # A video read with octree goes to the fixed 216-colour cube; pictures get a palette each.
    return lambda c, out: [[cli, "make", "--reduction", "octree", "--fps", str(c.rate), out, *c.pngs]]


def gifski_maker(gifski, quality):
    return lambda c, out: [[gifski, "--quiet", "--fps", "%.6f" % float(c.rate), "-W", "4000", "-H", "4000",
                            "-Q", str(quality), "-o", out, *c.pngs]]


def ffmpeg_palette(c, out):
    return [["ffmpeg", "-loglevel", "error", "-y", "-i", c.video, "-filter_complex",
             "[0:v]split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse", out]]


def ffmpeg_gifsicle_screen(c, out):
    # What a careful screen recorder does: a palette of what changes, only the changed rectangle
    # re-dithered each frame, then gifsicle's strongest lossless optimisation.
    first = out + ".ff.gif"
    return [["ffmpeg", "-loglevel", "error", "-y", "-i", c.video, "-filter_complex",
             "[0:v]split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=diff_mode=rectangle", first],
            ["gifsicle", "-O3", "-o", out, first]]


def imagemagick_maker(c, out):
    ticks = Fraction(1) / c.rate
    return [[imagemagick(), "-delay", "%dx%d" % (ticks.numerator, ticks.denominator), "-loop", "0", *c.pngs,
             "-layers", "Optimize", out]]


def makers(cli, gifski):
    result = [
        ("flipvane best 90", flipvane_best(cli, 90)),
        (MINE_FROM_PICTURES, flipvane_best_from_pictures(cli, 90)),
        ("flipvane best 70", flipvane_best(cli, 70)),
        ("flipvane octree", flipvane_octree(cli)),
    ]
    if gifski:
        result += [("gifski 90", gifski_maker(gifski, 90)), ("gifski 70", gifski_maker(gifski, 70))]
    result += [
        ("ffmpeg palette", ffmpeg_palette),
        (SCREEN_PEER, ffmpeg_gifsicle_screen),
        ("imagemagick", imagemagick_maker),
    ]
    return result


# ---------------------------------------------------------------------------------------------
# Running and checking

class Result:
    def __init__(self, size, values, wall, cpu):
        self.size = size
        self.mean = float(np.mean(values))
        self.min = float(np.min(values))
        self.wall = wall
        self.cpu = cpu


def run_maker(clip, sources, maker, commands, out_dir):
    target = output_name(out_dir, clip.name, maker)
    wall, cpu = timed(commands(clip, target))
    values = psnr_at_moments(sources, [t * 100 for t in clip.times], shown_frames(target))
    return Result(os.path.getsize(target), values, wall, cpu)


def verdict(met):
    return "met" if met else "**missed**"


def target_checks(clip, results):
    """(name, met, what was measured) for each target that the clip's results allow checking."""
    checks = []
    mine90, mine70 = results.get("flipvane best 90"), results.get("flipvane best 70")
    gifski90, gifski70 = results.get("gifski 90"), results.get("gifski 70")
    if mine90 and gifski90:
        # Processor time from the pictures gifski reads, where that was measured.
        timed90 = results.get(MINE_FROM_PICTURES, mine90)
        met = (mine90.mean >= gifski90.mean - 0.1 and mine90.size <= gifski90.size
               and timed90.cpu <= gifski90.cpu / 3)
        checks.append(("q90 vs gifski 90", met, "PSNR %+.2f dB, size %.2f×, processor %.2f× (%.2f× from the video)" % (
            mine90.mean - gifski90.mean, mine90.size / gifski90.size, timed90.cpu / gifski90.cpu,
            mine90.cpu / gifski90.cpu)))
    peer = results.get(SCREEN_PEER)
    if clip.is_screen_recording() and mine90 and peer:
        met = mine90.min >= 60 and mine90.size <= 0.9 * peer.size
        checks.append(("screen vs ffmpeg+gifsicle", met, "min PSNR %.2f dB, size %.2f×" % (
            mine90.min, mine90.size / peer.size)))
    if mine70 and gifski70:
        met = mine70.size <= 0.8 * gifski70.size and mine70.mean >= gifski70.mean
        checks.append(("q70 vs gifski 70", met, "PSNR %+.2f dB, size %.2f×" % (
            mine70.mean - gifski70.mean, mine70.size / gifski70.size)))
    return checks


def print_checks(all_checks):
    print()
    print("| clip | target | measured (Flipvane against the peer) | |")
    print("|---|---|---|---|")
    for clip_name, checks in all_checks:
        for name, met, measured in checks:
            print("| %s | %s | %s | %s |" % (clip_name, name, measured, verdict(met)))
    met = sum(1 for _, checks in all_checks for _, ok, _ in checks if ok)
    total = sum(len(checks) for _, checks in all_checks)
    print()
    print("%d of %d targets met" % (met, total))


def load_clips(corpus, only):
    real = os.path.join(corpus, "real")
    clips = []
    for name in sorted(os.listdir(real)):
        if name.endswith(".mkv") and only in name:
            clip_name = name[:-4]
            clips.append(Clip(clip_name, os.path.join(real, name), os.path.join(real, "frames", clip_name)))
    return clips


def run(args):
    out_dir = os.path.join(args.corpus, "real", "out")
    os.makedirs(out_dir, exist_ok=True)
    print("| clip | pictures | maker | size (bytes) | mean PSNR (dB) | min PSNR (dB) | wall (s) | processor (s) |")
    print("|---|---:|---|---:|---:|---:|---:|---:|")
    all_checks = []
    for clip in load_clips(args.corpus, args.only):
        sources = video_pictures(clip.video)
        results = {}
        for maker, commands in makers(args.cli, args.gifski):
            try:
                r = run_maker(clip, sources, maker, commands, out_dir)
            except subprocess.CalledProcessError as error:
                print("| %s | | %s | failed: %s | | | | |" % (clip.name, maker, error.stderr.decode(errors="replace").strip()[:80]))
                continue
            results[maker] = r
            print("| %s | %d @ %s/s | %s | %d | %.2f | %.2f | %.2f | %.2f |" % (
                clip.name, len(sources), clip.rate, maker, r.size, r.mean, r.min, r.wall, r.cpu), flush=True)
        all_checks.append((clip.name, target_checks(clip, results)))
    print_checks(all_checks)


def main():
    run(bench_arguments())


if __name__ == "__main__":
    sys.exit(main())
