#!/usr/bin/python3
"""How close `--max-size` comes to the best file that fits, and how many encodes it takes.

For each real clip (bench/make-real-corpus.sh) the GIF Flipvane makes of it at its default
quality sets the scale: the limits are fractions of its size (50 %, 25 % and 10 % by default).
For each limit:
  gif    `flipvane-cli make --max-size LIMIT OUT.gif CLIP`, measured against the clip's pictures
         at their presentation moments (as RealContentBench does)
  webp   `flipvane-cli export --max-size LIMIT OUT.webp MADE.gif`, measured against the screens
         of that GIF at theirs
The encodes are the tries the command prints. Then, at the frame rate and size the search ended
at, every quality from 100 down to 1 in steps of --step, and every quality between the highest
of those that fits and the one above it, is encoded by hand (FitSettingsBench) and the best PSNR
of those that fit is the reference. Pictures of a smaller size are scaled back up before they are
compared, the same way for the search's file and the hand-made ones.

Target: mean PSNR within 0.3 dB of the best by hand, in at most 4 encodes on average. The summary
also tells the encodes as encodes of the whole animation: each try weighted by the share of the
frames a second and of the pixels a frame it encodes.

Usage: FitSearchBench.py [--corpus DIR] [--cli PATH] [--settings PATH] [--only NAME]
                         [--formats gif,webp] [--limits 50,25,10] [--step 5] [--curves]
                         [--encodes-only] [--halving]
"""
import argparse
import math
import os
import re
import subprocess
import sys

import numpy as np
from PIL import Image

from gif_measure import psnr_at_moments, shown_frames, stored_delays, video_pictures, video_times

TRY = re.compile(r"^(?:quality (\d+)|lossless), (?:every frame|([\d.]+) frames a second), (\d+)\u00d7(\d+): ")


def arguments():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--corpus", default=os.environ.get("FLIPVANE_BENCH_CORPUS", os.path.join(here, "corpus")))
    parser.add_argument("--cli", default=os.environ.get("FLIPVANE_CLI", "flipvane-cli"))
    parser.add_argument("--settings", default=os.environ.get("FLIPVANE_FIT_SETTINGS", "FitSettingsBench"),
                        help="the FitSettingsBench program, which encodes chosen settings by hand")
    parser.add_argument("--only", default="", help="clips whose names hold any of these, comma-separated")
    parser.add_argument("--formats", default="gif,webp")
    parser.add_argument("--limits", default="50,25,10", help="percentages of the made GIF's size")
    parser.add_argument("--step", type=int, default=5)
    parser.add_argument("--halving", action="store_true",
                        help="the best by hand among the highest quality that fits, found by halving, and the two below")
    parser.add_argument("--encodes-only", action="store_true",
                        help="only run the searches and tell their encodes and settings, without PSNR or the hand")
    parser.add_argument("--curves", action="store_true",
                        help="also print the size and PSNR of every quality made by hand")
    return parser.parse_args()


# ---------------------------------------------------------------------------------------------
# What a file shows

def webp_shown(path):
    """Every frame of an animated WebP as RGB, with the hundredths it shows."""
    shown = []
    with Image.open(path) as image:
        for index in range(getattr(image, "n_frames", 1)):
            image.seek(index)
            shown.append((np.asarray(image.convert("RGB")), round(image.info.get("duration", 0) / 10)))
    return shown


def shown_of(path):
    return shown_frames(path) if path.endswith(".gif") else webp_shown(path)


def scaled_to(shown, shape):
    """Frames of another size scaled to the reference's, so that both can be compared."""
    height, width = shape[:2]
    result = []
    for picture, hundredths in shown:
        if picture.shape[:2] != (height, width):
            picture = np.asarray(Image.fromarray(picture).resize((width, height), Image.BILINEAR))
        result.append((picture, hundredths))
    return result


class Reference:
    """The pictures a file should show and the moments (hundredths) they are due."""

    def __init__(self, pictures, moments):
        self.pictures = pictures
        self.moments = moments

    def psnr(self, path):
        shown = scaled_to(shown_of(path), self.pictures[0].shape)
        return float(np.mean(psnr_at_moments(self.pictures, self.moments, shown)))


def video_reference(video):
    return Reference(video_pictures(video), [t * 100 for t in video_times(video)])


def gif_reference(gif):
    shown = shown_frames(gif)
    moments = np.cumsum([0] + [d for _, d in shown[:-1]])
    return Reference([p for p, _ in shown], list(moments))


# ---------------------------------------------------------------------------------------------
# The search and the hand

def size_text(size):
    """The size as the command tells it (rounded down)."""
    if size < 1000:
        return "%d bytes" % size
    if size < 100000:
        return "%.1f KB" % (math.floor(size / 100) / 10)
    if size < 1000000:
        return "%.0f KB" % math.floor(size / 1000)
    return "%.1f MB" % (math.floor(size / 100000) / 10)


def chosen_try(tries, size):
    """The try whose file was written: the last that told its size (the search may try a faster
    rate or a larger size after the one it keeps, and keep that one when they do not fit)."""
    told = [t for t in tries if t.line.endswith(": " + size_text(size))]
    return told[-1] if told else tries[-1]


class Try:
    def __init__(self, match, line):
        self.lossless = match.group(1) is None
        self.quality = None if self.lossless else int(match.group(1))
        self.rate = match.group(2) or "0"
        self.width = int(match.group(3))
        self.height = int(match.group(4))
        self.line = line


def searched(command):
    """The command's exit status and the tries it printed."""
    run = subprocess.run(command, capture_output=True, text=True)
    tries = []
    for line in (run.stdout + run.stderr).splitlines():
        match = TRY.match(line)
        if match:
            tries.append(Try(match, line))
    return run.returncode, tries


class Hand:
    """Files encoded by hand at one rate and size, by quality, made once and measured once."""

    def __init__(self, settings, source, fmt, last, folder, reference):
        self.settings = settings
        self.source = source
        self.fmt = fmt
        self.last = last
        self.folder = folder
        self.reference = reference
        self.sizes = {}
        self.psnrs = {}
        os.makedirs(folder, exist_ok=True)

    def path(self, quality):
        return os.path.join(self.folder, "q%d.%s" % (quality, self.fmt))

    def encode(self, qualities):
        for q in qualities:          # made by an earlier run from the same GIF
            if q not in self.sizes and os.path.exists(self.path(q)) and (
                    os.path.getmtime(self.path(q)) >= os.path.getmtime(self.source)):
                self.sizes[q] = os.path.getsize(self.path(q))
        wanted = [q for q in qualities if q not in self.sizes]
        if not wanted:
            return
        out = subprocess.run([self.settings, self.source, self.fmt, self.last.rate, str(self.last.width),
                              str(self.last.height), self.folder, *map(str, wanted)],
                             check=True, capture_output=True, text=True).stdout
        for line in out.splitlines():
            quality, size = line.split()
            self.sizes[int(quality)] = int(size)

    def psnr(self, quality):
        if quality not in self.psnrs:
            self.psnrs[quality] = self.reference.psnr(self.path(quality))
        return self.psnrs[quality]

    def highest_under(self, limit):
        """(quality, PSNR) of the highest quality by hand that fits, found by halving as if the size
        grew with the quality, and the best PSNR of it and the two qualities below it: some ten
        encodes instead of some twenty-five, for runs that cannot afford every quality."""
        low, high = 0, 101           # low fits (0: none known), high does not
        while high - low > 1:
            middle = (low + high) // 2
            self.encode([middle])
            if self.sizes[middle] <= limit:
                low = middle
            else:
                high = middle
        if low == 0:
            return None
        near = [q for q in range(low, max(low - 3, 0), -1)]
        self.encode(near)
        return max(((q, self.psnr(q)) for q in near if self.sizes[q] <= limit), key=lambda pair: pair[1])

    def best_under(self, limit, step):
        """(quality, PSNR) of the best file by hand that fits, or None."""
        coarse = sorted(set(list(range(100, 0, -step)) + [1]), reverse=True)
        self.encode(coarse)
        fitting = [q for q in coarse if self.sizes[q] <= limit]
        if not fitting:
            return None
        top = fitting[0]
        above = [q for q in coarse if q > top]
        if above:
            self.encode(range(top + 1, min(above)))
        fine = sorted((q for q, s in self.sizes.items() if s <= limit and q >= top - 2 * step), reverse=True)
        return max(((q, self.psnr(q)) for q in fine), key=lambda pair: pair[1])


# ---------------------------------------------------------------------------------------------
# Running

def clips(corpus, only):
    real = os.path.join(corpus, "real")
    return [(name[:-4], os.path.join(real, name)) for name in sorted(os.listdir(real))
            if name.endswith(".mkv") and any(part in name for part in only.split(","))]


def command_for(args, fmt, limit, clip_video, made, out):
    if fmt == "gif":
        return [args.cli, "make", "--max-size", str(limit), out, clip_video]
    return [args.cli, "export", "--max-size", str(limit), "--format", fmt, made, out]


def own_rate(fmt, video, made):
    """Screens a second of the animation the search starts from: the clip's (GIF rows) or the made
    GIF's (WebP rows)."""
    if fmt == "gif":
        times = video_times(video)
        step = times[1] - times[0] if len(times) > 1 else 1
        return len(times) / (times[-1] + step)
    delays = [max(d, 1) for d in stored_delays(made)]
    return 100.0 * len(delays) / sum(delays)


def whole_encodes(tries, rate):
    """The tries as encodes of the whole animation: each weighted by the share of the frames and of
    the pixels a frame it encodes (a try at a fifth of the frames a second and half the size is a
    tenth of a whole encode)."""
    width, height = tries[0].width, tries[0].height
    return sum(min(1.0, float(t.rate) / rate if t.rate != "0" else 1.0) * t.width * t.height / (width * height)
               for t in tries)


def measure(args, name, video, out_dir, rows):
    # The GIF as made at the default quality, through the same path as the searches (which keep
    # it when it fits); made again only when the clip is newer.
    made = os.path.join(out_dir, "%s-fit-made.gif" % name)
    if not os.path.exists(made) or os.path.getmtime(made) < os.path.getmtime(video):
        subprocess.run([args.cli, "make", "--max-size", "1000M", made, video], check=True, capture_output=True)
    made_size = os.path.getsize(made)
    references = {}
    hands = {}
    for fmt in args.formats.split(","):
        for percent in map(int, args.limits.split(",")):
            limit = made_size * percent // 100
            out = os.path.join(out_dir, "%s-fit-%d.%s" % (name, percent, fmt))
            if os.path.exists(out):
                os.remove(out)
            status, tries = searched(command_for(args, fmt, limit, video, made, out))
            row = {"clip": name, "format": fmt, "percent": percent, "limit": limit, "encodes": len(tries),
                   "whole": whole_encodes(tries, own_rate(fmt, video, made)) if tries else 0}
            if status != 0 or not tries:
                row["note"] = "does not fit"
                rows.append(row)
                print_row(row)
                continue
            if args.encodes_only:
                size = os.path.getsize(out)
                row.update(size=size, setting=chosen_try(tries, size).line.split(":")[0])
                rows.append(row)
                print_row(row)
                continue
            if fmt not in references:
                references[fmt] = video_reference(video) if fmt == "gif" else gif_reference(made)
            reference = references[fmt]
            size = os.path.getsize(out)
            last = chosen_try(tries, size)
            row.update(size=size, psnr=reference.psnr(out), setting=last.line.split(":")[0])
            if last.lossless:      # the search stops at the first lossless file that fits
                row.update(best=row["psnr"], note="lossless fits")
            else:
                key = (fmt, last.rate, last.width, last.height)
                if key not in hands:
                    folder = os.path.join(out_dir, "%s-fit-hand-%s-%s-%d" % (name, fmt, last.rate, last.width))
                    hands[key] = Hand(args.settings, made, fmt, last, folder, reference)
                hand = hands[key]
                best = hand.highest_under(limit) if args.halving else hand.best_under(limit, args.step)
                if best:
                    row.update(best=best[1], best_quality=best[0])
            rows.append(row)
            print_row(row)
    if args.curves:
        for (fmt, rate, width, height), hand in sorted(hands.items()):
            print("curve %s %s %s %dx%d: %s" % (name, fmt, rate, width, height, " ".join(
                "%d:%d:%.2f" % (q, hand.sizes[q], hand.psnr(q)) for q in sorted(hand.sizes))), flush=True)


def print_row(row):
    if "size" in row and "psnr" not in row:
        print("| %s | %s | %d %% (%d) | %d | %s | %d | | | |" % (
            row["clip"], row["format"], row["percent"], row["limit"], row["encodes"], row["setting"], row["size"]),
            flush=True)
        return
    if "psnr" not in row:
        print("| %s | %s | %d %% (%d) | %d | | | %s | | |" % (
            row["clip"], row["format"], row["percent"], row["limit"], row["encodes"], row.get("note", "")), flush=True)
        return
    best = row.get("best")
    print("| %s | %s | %d %% (%d) | %d | %s | %d | %.2f | %s | %s |" % (
        row["clip"], row["format"], row["percent"], row["limit"], row["encodes"], row["setting"], row["size"],
        row["psnr"], "%.2f (q%s)" % (best, row.get("best_quality", "-")) if best is not None else "-",
        "%+.2f" % (best - row["psnr"]) if best is not None else "-"), flush=True)


def summary(rows):
    print()
    print("| format | tries | mean encodes | as whole-animation encodes | mean gap (dB) | largest gap (dB) | within 0.3 dB |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for fmt in sorted({r["format"] for r in rows}):
        mine = [r for r in rows if r["format"] == fmt]
        gaps = [r["best"] - r["psnr"] for r in mine if "best" in r and "psnr" in r]
        print("| %s | %d | %.2f | %.2f | %s | %s | %d of %d |" % (
            fmt, len(mine), np.mean([r["encodes"] for r in mine]), np.mean([r["whole"] for r in mine]),
            "%.2f" % np.mean(gaps) if gaps else "-", "%.2f" % max(gaps) if gaps else "-",
            sum(1 for g in gaps if g <= 0.3), len(gaps)))
    gaps = [r["best"] - r["psnr"] for r in rows if "best" in r and "psnr" in r]
    encodes = np.mean([r["encodes"] for r in rows])
    met = encodes <= 4 and all(g <= 0.3 for g in gaps)
    print()
    print("all: %.2f encodes on average, largest gap %.2f dB: %s" % (
        encodes, max(gaps) if gaps else 0, "met" if met else "**missed**"))


def main():
    args = arguments()
    out_dir = os.path.join(args.corpus, "real", "out")
    os.makedirs(out_dir, exist_ok=True)
    print("| clip | format | limit (bytes) | encodes | chosen | size | PSNR (dB) | best by hand (dB) | gap (dB) |")
    print("|---|---|---|---:|---|---:|---:|---:|---:|")
    rows = []
    for name, video in clips(args.corpus, args.only):
        measure(args, name, video, out_dir, rows)
    summary(rows)


if __name__ == "__main__":
    sys.exit(main())
