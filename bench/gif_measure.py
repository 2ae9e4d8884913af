"""What the quality benchmarks share: how a GIF is played back, how it is compared with its source
and how a maker's work is timed.

A GIF is judged as a browser shows it: each frame composited over the ones before and shown for
its delay, where delays of 0 and 1 hundredth count as 10 (what browsers do with them). Every
source picture is compared with the GIF frame on screen at the moment that picture is due.
"""
import argparse
import json
import math
import os
import resource
import shutil
import subprocess
import time

import numpy as np
from PIL import Image


# ---------------------------------------------------------------------------------------------
# Playback

def _skip_sub_blocks(data, pos):
    while pos < len(data) and data[pos]:
        pos += data[pos] + 1
    return pos + 1


def _colour_table_bytes(flags):
    return 3 * (2 << (flags & 7)) if flags & 0x80 else 0


def stored_delays(gif_path):
    """The delay each frame's graphic control block stores, in hundredths (0 without one).

    Read from the blocks themselves, since decoders differ in what they report for 0."""
    with open(gif_path, "rb") as f:
        data = f.read()
    if not data.startswith(b"GIF"):            # a still that a peer wrote as PNG
        return []
    pos = 13 + _colour_table_bytes(data[10])
    delays = []
    pending = 0
    while pos < len(data):
        block = data[pos]
        if block == 0x21:                      # extension: only the graphic control one matters
            if data[pos + 1] == 0xF9:
                pending = data[pos + 4] | data[pos + 5] << 8
            pos = _skip_sub_blocks(data, pos + 2)
        elif block == 0x2C:                    # image: descriptor, local table, LZW data
            pos += 10 + _colour_table_bytes(data[pos + 9]) + 1
            pos = _skip_sub_blocks(data, pos)
            delays.append(pending)
            pending = 0
        else:                                  # trailer, or garbage a browser stops at too
            break
    return delays


def browser_delay(stored):
    return stored if stored >= 2 else 10


def browser_delays(gif_path):
    return [browser_delay(d) for d in stored_delays(gif_path)]


def shown_frames(gif_path):
    """The composited frames as RGB arrays, with the hundredths a browser shows each."""
    delays = browser_delays(gif_path)
    shown = []
    with Image.open(gif_path) as gif:
        for index in range(getattr(gif, "n_frames", 1)):
            gif.seek(index)
            delay = delays[index] if index < len(delays) else 10
            shown.append((np.asarray(gif.convert("RGB")), delay))
    return shown


# ---------------------------------------------------------------------------------------------
# Comparing

def psnr(a, b):
    difference = a.astype(np.float64) - b.astype(np.float64)
    mse = np.mean(difference * difference)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def psnr_at_moments(sources, moments_cs, shown):
    """PSNR of each source picture against the GIF frame on screen at its moment (hundredths).

    Moments are rounded to the nearest hundredth, the finest a GIF can express, halves upwards as
    the makers here do (at 24 a second the fourth picture, due at 12.5, starts at 13), so a maker
    that starts each picture at its time rounded that way shows exactly that picture."""
    values = []
    start = 0
    k = 0
    for source, moment in zip(sources, moments_cs):
        moment = math.floor(moment + 0.5 + 1e-6)   # the tolerance absorbs float error in pts * 100
        while k + 1 < len(shown) and start + shown[k][1] <= moment:
            start += shown[k][1]
            k += 1
        values.append(psnr(source, shown[k][0]))
    return values


# ---------------------------------------------------------------------------------------------
# Sources

def png_pictures(paths):
    return [np.asarray(Image.open(p).convert("RGB")) for p in paths]


def video_times(video):
    """Presentation time in seconds of each picture of the first video stream, in order, counted
    from the first picture (where a GIF starts)."""
    probe = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time",
         "-of", "json", video], check=True, capture_output=True, text=True)
    times = sorted(float(p["pts_time"]) for p in json.loads(probe.stdout)["packets"])
    return [t - times[0] for t in times]


def video_size(video):
    probe = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height",
         "-of", "json", video], check=True, capture_output=True, text=True)
    stream = json.loads(probe.stdout)["streams"][0]
    return stream["width"], stream["height"]


def video_pictures(video):
    """Every picture of the video as an RGB array, none dropped or repeated."""
    width, height = video_size(video)
    raw = subprocess.run(
        ["ffmpeg", "-loglevel", "error", "-i", video, "-fps_mode", "passthrough",
         "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], check=True, capture_output=True).stdout
    frames = np.frombuffer(raw, dtype=np.uint8).reshape(-1, height, width, 3)
    return list(frames)


def extract_pngs(video, folder):
    """The video's pictures as folder/0001.png ..., made again whenever the video is newer;
    returns their paths in order."""
    count = len(video_times(video))
    first = os.path.join(folder, "0001.png")
    fresh = (os.path.isdir(folder) and len(os.listdir(folder)) == count
             and os.path.getmtime(first) >= os.path.getmtime(video))
    if not fresh:
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", video, "-fps_mode", "passthrough",
                        "-pix_fmt", "rgb24", os.path.join(folder, "%04d.png")], check=True)
    return sorted(os.path.join(folder, f) for f in os.listdir(folder))


# ---------------------------------------------------------------------------------------------
# Timing

def timed(commands):
    """Wall time and processor time (user and system, all threads) of the commands together."""
    begin = time.perf_counter()
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    for command in commands:
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - used.ru_utime) + (after.ru_stime - used.ru_stime)
    return time.perf_counter() - begin, cpu


def imagemagick():
    """ImageMagick's own binary, not a wrapper of the same name earlier on the PATH."""
    return "/usr/bin/convert-im6.q16" if os.path.exists("/usr/bin/convert-im6.q16") else "convert"


def output_name(out_dir, clip, maker):
    return os.path.join(out_dir, "%s-%s.gif" % (clip, maker.replace(" ", "-").replace("+", "-")))


def bench_arguments(with_only=True):
    """The command line every quality and timing bench takes: where the corpus is, the programs to
    compare, and (with_only) one input to run alone."""
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--corpus", default=os.environ.get("FLIPVANE_BENCH_CORPUS", os.path.join(here, "corpus")))
    parser.add_argument("--cli", default=os.environ.get("FLIPVANE_CLI", "flipvane-cli"))
    parser.add_argument("--gifski", default=os.environ.get("FLIPVANE_GIFSKI", shutil.which("gifski")))
    if with_only:
        parser.add_argument("--only", default="")
    return parser.parse_args()
