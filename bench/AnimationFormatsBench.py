#!/usr/bin/python3
"""Flipvane's exports to other formats beside the tools people use for them, in one run.

For each GIF (the optimiser corpus: GIFs Debian packages ship and terminal recordings; with
--gifs, GIFs made from the real clips of make-real-corpus.sh) the screens the GIF plays are taken
from `flipvane-cli frames --composite`, with the delays a browser plays, and:
  webp   Flipvane's lossless WebP beside img2webp -lossless -min_size of the same screens and
         delays; "exact" when Pillow decodes Flipvane's file to the same screens for the same times
  apng   Flipvane's APNG beside FFmpeg's APNG of the GIF; "exact" as above
  mp4    (GIFs of at least 100 × 100 pixels) Flipvane's MP4 at its default quality beside ffmpeg's
         libx264 -crf 23 of the same screens laid over white with the same times; the mean PSNR
         of each against those screens, picture by picture
Targets: WebP exact and no larger than img2webp; APNG exact and no larger than FFmpeg's; MP4
within 5 % of ffmpeg's size and PSNR.

Usage: AnimationFormatsBench.py [--corpus DIR] [--cli PATH] [--gifs DIR] [--only NAME]
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

from gif_measure import browser_delays, psnr


def run(command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, **kwargs)


def screens_of(cli, gif, folder):
    """The screens the GIF plays (RGBA arrays, transparent where nothing is drawn) with their
    delays in hundredths."""
    run([cli, "frames", "--composite", gif, folder])
    pictures = sorted(glob.glob(os.path.join(folder, "frame-*.png")))
    delays = browser_delays(gif)
    return [(np.asarray(Image.open(p).convert("RGBA")), d) for p, d in zip(pictures, delays)], pictures


def normal(rgba):
    """Fully transparent pixels all alike: what colour they hide is nobody's business."""
    out = rgba.copy()
    out[out[..., 3] == 0] = 0
    return out


def timeline(frames):
    """(picture, hundredths) with consecutive equal pictures joined."""
    joined = []
    for picture, hundredths in frames:
        picture = normal(picture)
        if joined and np.array_equal(joined[-1][0], picture):
            joined[-1] = (joined[-1][0], joined[-1][1] + hundredths)
        else:
            joined.append((picture, hundredths))
    return joined


def decoded(path):
    """Every screen of an animated WebP or PNG as Pillow plays it, with its hundredths."""
    frames = []
    with Image.open(path) as image:
        for index in range(getattr(image, "n_frames", 1)):
            image.seek(index)
            image.load()
            frames.append((np.asarray(image.convert("RGBA")), round(image.info.get("duration", 0) / 10)))
    return frames


def same_screens(a, b):
    """The same screens for the same times; a still picture has no time to compare."""
    x, y = timeline(a), timeline(b)
    still = len(x) == 1 and len(y) == 1
    return len(x) == len(y) and all(np.array_equal(p, q) and (still or s == t) for (p, s), (q, t) in zip(x, y))


def over_white(rgba):
    alpha = rgba[..., 3:4].astype(np.float64) / 255
    return np.round(rgba[..., :3] * alpha + 255 * (1 - alpha)).astype(np.uint8)


def video_pictures(path, width, height):
    raw = run(["ffmpeg", "-loglevel", "error", "-i", path, "-fps_mode", "passthrough", "-f", "rawvideo",
               "-pix_fmt", "rgb24", "-"]).stdout
    padded = (width + width % 2, height + height % 2)
    frames = np.frombuffer(raw, dtype=np.uint8).reshape(-1, padded[1], padded[0], 3)
    return [f[:height, :width] for f in frames]


def mean_psnr(pictures, references):
    count = min(len(pictures), len(references))
    return float(np.mean([psnr(pictures[i], references[i]) for i in range(count)])), count


def kb(size):
    return "%.1f" % (size / 1000)


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--corpus", default=os.environ.get("FLIPVANE_BENCH_CORPUS", os.path.join(here, "corpus")))
    parser.add_argument("--cli", default=os.environ.get("FLIPVANE_CLI", "flipvane-cli"))
    parser.add_argument("--gifs", default=None, help="more GIFs, such as ones made from the real clips")
    parser.add_argument("--only", default=None)
    args = parser.parse_args()
    gifs = sorted(glob.glob(os.path.join(args.corpus, "optimizer", "*.gif")))
    if args.gifs:
        gifs += sorted(glob.glob(os.path.join(args.gifs, "*.gif")))
    if args.only:
        gifs = [g for g in gifs if args.only in os.path.basename(g)]
    if not shutil.which("img2webp"):
        sys.exit("img2webp (Debian package webp) is needed")

    print("%-38s %9s %9s %6s %5s | %9s %9s %6s %5s | %9s %9s %7s %7s" % (
        "GIF", "webp KB", "img2webp", "ratio", "exact", "apng KB", "ffmpeg", "ratio", "exact",
        "mp4 KB", "x264 KB", "dB", "x264 dB"))
    totals = {"webp": 0, "img2webp": 0, "apng": 0, "ffapng": 0}
    video_rows = []
    failures = []
    for gif in gifs:
        name = os.path.basename(gif)[:-4]
        with tempfile.TemporaryDirectory() as work:
            screens, pngs = screens_of(args.cli, gif, os.path.join(work, "screens"))
            ours_webp = os.path.join(work, "ours.webp")
            run([args.cli, "export", gif, ours_webp])
            peer_webp = os.path.join(work, "peer.webp")
            command = ["img2webp", "-lossless", "-min_size", "-loop", "0"]
            for png, (_, hundredths) in zip(pngs, screens):
                command += ["-d", str(hundredths * 10), png]
            run(command + ["-o", peer_webp])
            ours_apng = os.path.join(work, "ours.png")
            run([args.cli, "export", gif, ours_apng])
            peer_apng = os.path.join(work, "peer.apng")
            run(["ffmpeg", "-loglevel", "error", "-i", gif, "-plays", "0", "-f", "apng", peer_apng])
            sizes = {k: os.path.getsize(p) for k, p in
                     [("webp", ours_webp), ("img2webp", peer_webp), ("apng", ours_apng), ("ffapng", peer_apng)]}
            for key in totals:
                totals[key] += sizes[key]
            webp_exact = same_screens(decoded(ours_webp), screens)
            apng_exact = same_screens(decoded(ours_apng), screens)
            video = ("", "", "", "")
            height, width = screens[0][0].shape[:2]
            if width >= 100 and height >= 100:
                ours_mp4 = os.path.join(work, "ours.mp4")
                run([args.cli, "export", gif, ours_mp4])
                flat = [over_white(p) for p, _ in screens]
                listing = os.path.join(work, "list.txt")
                with open(listing, "w") as out:
                    out.write("ffconcat version 1.0\n")
                    for i, (picture, hundredths) in enumerate(zip(flat, [d for _, d in screens])):
                        path = os.path.join(work, "flat-%05d.png" % i)
                        Image.fromarray(picture).save(path)
                        out.write("file '%s'\nduration %.2f\n" % (path, hundredths / 100))
                    # No repeat of the last picture for its length: x264 would make the picture it
                    # refers to better (and the file larger) for a picture Flipvane does not add.
                peer_mp4 = os.path.join(work, "peer.mp4")
                # x264 shares its bits out by the frame rate it is told: both get the screens'
                # average, as Flipvane tells it.
                count, hundredths = len(screens), sum(d for _, d in screens)
                run(["ffmpeg", "-loglevel", "error", "-f", "concat", "-safe", "0", "-i", listing, "-fps_mode",
                     "passthrough", "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2:color=white", "-c:v", "libx264",
                     "-crf", "23", "-x264-params", "fps=%d/%d" % (count * 100, hundredths), "-pix_fmt", "yuv420p",
                     peer_mp4])
                ours_db, _ = mean_psnr(video_pictures(ours_mp4, width, height), flat)
                peer_db, _ = mean_psnr(video_pictures(peer_mp4, width, height), flat)
                ours_size, peer_size = os.path.getsize(ours_mp4), os.path.getsize(peer_mp4)
                video = (kb(ours_size), kb(peer_size), "%.2f" % ours_db, "%.2f" % peer_db)
                video_rows.append((name, ours_size, peer_size, ours_db, peer_db))
        print("%-38s %9s %9s %6.2f %5s | %9s %9s %6.2f %5s | %9s %9s %7s %7s" % (
            name[:38], kb(sizes["webp"]), kb(sizes["img2webp"]), sizes["webp"] / sizes["img2webp"],
            "yes" if webp_exact else "NO", kb(sizes["apng"]), kb(sizes["ffapng"]), sizes["apng"] / sizes["ffapng"],
            "yes" if apng_exact else "NO", *video))
        sys.stdout.flush()
        if not webp_exact or not apng_exact:
            failures.append("%s: export not exact" % name)
        if sizes["webp"] > sizes["img2webp"]:
            failures.append("%s: WebP larger than img2webp's" % name)
        if sizes["apng"] > sizes["ffapng"]:
            failures.append("%s: APNG larger than FFmpeg's" % name)
    print("total: WebP %.1f KB vs img2webp %.1f KB (%.3f); APNG %.1f KB vs FFmpeg %.1f KB (%.3f)" % (
        totals["webp"] / 1000, totals["img2webp"] / 1000, totals["webp"] / totals["img2webp"],
        totals["apng"] / 1000, totals["ffapng"] / 1000, totals["apng"] / totals["ffapng"]))
    for name, ours, peer, ours_db, peer_db in video_rows:
        if ours > 1.05 * peer or ours_db < peer_db - 0.05 * abs(peer_db):
            failures.append("%s: MP4 %.1f KB at %.2f dB against x264's %.1f KB at %.2f dB" % (
                name, ours / 1000, ours_db, peer / 1000, peer_db))
    for failure in failures:
        print("missed:", failure)


if __name__ == "__main__":
    main()
