#!/usr/bin/python3
"""How long each maker's GIF of a video plays in a browser, against the video's own duration.

The clips are 3 seconds of ffmpeg's testsrc2 at the frame rates videos come in, and one whose rate
changes as it plays (variable frame rate). A GIF's playing time is the sum of its delays as
browsers show them (0 and 1 hundredth count as 10). Makers that read video (Flipvane, ffmpeg) get
the video; makers that take pictures (gifski, ImageMagick) get its pictures as PNG files and its
average rate, as a person converting it would give them.

Usage: TimingBench.py [--corpus DIR] [--cli PATH] [--gifski PATH]
"""
import os
import subprocess
import sys
from fractions import Fraction

from gif_measure import bench_arguments, browser_delays, extract_pngs, imagemagick, output_name, timed, video_times

SECONDS = 3
RATES = ["60", "50", "30000/1001", "30", "25", "24", "15", "12"]
# Thirty a second for a second, then twelve, then sixty: what a screen recorder or a phone that
# writes a picture only when something changes produces.
VARIABLE = "select='lt(t,1)*not(mod(n,2))+gte(t,1)*lt(t,2)*not(mod(n,5))+gte(t,2)'"


# ---------------------------------------------------------------------------------------------
# Clips: (name, video, duration in seconds)

def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", *args], check=True)


def lossless(path):
    return ["-c:v", "ffv1", "-pix_fmt", "bgr0", path]


def constant_rate_clip(folder, rate):
    name = "rate-" + rate.replace("/", "-")
    video = os.path.join(folder, name + ".mkv")
    frames = round(Fraction(rate) * SECONDS)
    if not os.path.exists(video):
        ffmpeg("-f", "lavfi", "-i", "testsrc2=size=320x240:rate=%s" % rate, "-frames:v", str(frames), *lossless(video))
    return name, video, float(frames / Fraction(rate))


def variable_rate_clip(folder):
    video = os.path.join(folder, "rate-variable.mkv")
    if not os.path.exists(video):
        ffmpeg("-f", "lavfi", "-i", "testsrc2=size=320x240:rate=60:duration=%d" % SECONDS,
               "-vf", VARIABLE, "-fps_mode", "vfr", *lossless(video))
    return "rate-variable", video, float(SECONDS)


def make_clips(folder):
    os.makedirs(folder, exist_ok=True)
    return [constant_rate_clip(folder, rate) for rate in RATES] + [variable_rate_clip(folder)]


# ---------------------------------------------------------------------------------------------
# Makers: commands(video, pngs, average rate, out)

def makers(cli, gifski):
    result = [
        ("flipvane best", lambda v, p, r, o: [[cli, "make", o, v]]),
        ("flipvane octree", lambda v, p, r, o: [[cli, "make", "--reduction", "octree", o, v]]),
        ("flipvane best --fps", lambda v, p, r, o: [[cli, "make", "--fps", str(r), o, *p]]),
    ]
    if gifski:
        result.append(("gifski", lambda v, p, r, o: [[gifski, "--quiet", "--fps", "%.6f" % float(r), "-o", o, *p]]))
    result += [
        ("ffmpeg", lambda v, p, r, o: [["ffmpeg", "-loglevel", "error", "-y", "-i", v, "-filter_complex",
                                        "[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse", o]]),
        ("imagemagick", lambda v, p, r, o: [[imagemagick(), "-delay", ticks(r), "-loop", "0", *p, o]]),
    ]
    return result


def ticks(rate):
    """ImageMagick's -delay for one picture at rate: ticks x ticks-per-second."""
    period = 1 / rate
    return "%dx%d" % (period.numerator, period.denominator)


def average_rate(times, duration):
    return Fraction(len(times)) / Fraction(duration).limit_denominator(1000)


def run(args):
    folder = os.path.join(args.corpus, "timing")
    out_dir = os.path.join(folder, "out")
    os.makedirs(out_dir, exist_ok=True)
    clips = make_clips(folder)
    names = [name for name, _ in makers(args.cli, args.gifski)]
    print("| source | pictures | duration (s) | " + " | ".join(names) + " |")
    print("|---|---:|---:|" + "---:|" * len(names))
    for clip_name, video, duration in clips:
        times = video_times(video)
        pngs = extract_pngs(video, os.path.join(folder, "frames", clip_name))
        rate = average_rate(times, duration)
        cells = []
        for maker, commands in makers(args.cli, args.gifski):
            target = output_name(out_dir, clip_name, maker)
            try:
                timed(commands(video, pngs, rate, target))
            except subprocess.CalledProcessError:
                cells.append("failed")
                continue
            delays = browser_delays(target)
            played = sum(delays) / 100
            cells.append("%.2f s (%+.1f %%, %d fr)" % (played, 100 * (played - duration) / duration, len(delays)))
        print("| %s | %d | %.3f | %s |" % (clip_name, len(times), duration, " | ".join(cells)), flush=True)


def main():
    run(bench_arguments(with_only=False))


if __name__ == "__main__":
    sys.exit(main())
