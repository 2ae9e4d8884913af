#!/usr/bin/env bash
# Makes the pictures the benchmarks work on, in bench/corpus/ (not kept in the repository).
# Everything is generated from fixed seeds, so every machine benchmarks the same pictures.
#   bench/make-corpus.sh            make what is missing
#   bench/make-corpus.sh --force    make everything again
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p corpus
force=${1:-}

# A 1024 x 768 true-colour photograph: sky with soft clouds, a sun, layered hills, grass texture and
# sensor noise, so that colour reduction meets smooth gradients and fine detail at once.
if [[ "$force" == "--force" || ! -f corpus/photo-1024x768.png ]]; then
  /usr/bin/python3 - corpus/photo-1024x768.png <<'PY'
import random, sys
from PIL import Image, ImageDraw, ImageFilter, ImageChops

W, H = 1024, 768
random.seed(1024768)

sky = Image.new("RGB", (W, H))
d = ImageDraw.Draw(sky)
for y in range(H):
    t = y / H
    d.line([(0, y), (W, y)], fill=(int(60 + 150 * t), int(110 + 110 * t), int(225 - 30 * t)))

# Clouds: blurred noise, lifted into white where it is bright.
noise = Image.effect_noise((W // 8, H // 8), 80).resize((W, H), Image.BICUBIC).filter(ImageFilter.GaussianBlur(12))
clouds = noise.point(lambda v: max(0, min(255, (v - 120) * 3)))
sky = Image.composite(Image.new("RGB", (W, H), (250, 250, 252)), sky, clouds)

sun = Image.new("L", (W, H), 0)
ImageDraw.Draw(sun).ellipse([700, 110, 820, 230], fill=255)
sun = sun.filter(ImageFilter.GaussianBlur(10))
sky = Image.composite(Image.new("RGB", (W, H), (255, 238, 190)), sky, sun)

scene = sky
for layer, (base, top, colour) in enumerate([(430, 60, (70, 90, 120)), (500, 50, (50, 110, 60)), (590, 40, (60, 140, 50))]):
    mask = Image.new("L", (W, H), 0)
    md = ImageDraw.Draw(mask)
    points = [(0, H)]
    y = base
    for x in range(0, W + 16, 16):
        y = max(base - top, min(base + top, y + random.randint(-12, 12)))
        points.append((x, y))
    points.append((W, H))
    md.polygon(points, fill=255)
    shade = Image.new("RGB", (W, H), colour)
    grain = Image.effect_noise((W, H), 30 + 10 * layer).convert("RGB")
    shade = ImageChops.add(shade, grain, scale=2.0, offset=-60)
    scene = Image.composite(shade, scene, mask.filter(ImageFilter.GaussianBlur(1)))

grain = Image.effect_noise((W, H), 10).convert("RGB")
scene = ImageChops.add(scene, grain, scale=1.0, offset=-128)
scene = ImageChops.add(scene, Image.new("RGB", (W, H), (0, 0, 0)))
scene.save(sys.argv[1])
PY
  echo "made corpus/photo-1024x768.png"
fi
