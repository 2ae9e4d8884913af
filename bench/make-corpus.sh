#!/usr/bin/env bash
# Makes the pictures the benchmarks work on, in bench/corpus/ (not kept in the repository).
# Everything is generated from fixed seeds, so every machine benchmarks the same pictures.
#   bench/make-corpus.sh            make what is missing
#   bench/make-corpus.sh --force    make everything again
#
# The GIF codec benchmark reads every GIF here:
#   anim-640x480-100.gif     640×480, 100 frames of natural colour (ffmpeg, a palette per frame)
#   screen-800x600.gif       800×600 screen-recording-like animation (ImageMagick, gifsicle)
#   still-1920x1080.gif      1920×1080 still with dithered natural colour (ffmpeg)
#   sprite-320x240.gif       320×240 ball over a transparent screen, disposal 2 (ImageMagick)
#   tiny-4x4-40000.gif       40000 frames of 4×4 pixels: costs that grow with the frame count show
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

# Prefer ImageMagick's own binary over any wrapper earlier on the PATH.
CONVERT=convert
if [[ -x /usr/bin/convert-im6.q16 ]]; then
  CONVERT=/usr/bin/convert-im6.q16
fi

need() { [[ "$force" == "--force" || ! -s "corpus/$1" ]]; }

if need anim-640x480-100.gif; then
  # A zooming fractal: smooth gradients and fine detail, a new 256-colour palette for every frame.
  ffmpeg -loglevel error -y -f lavfi -i "mandelbrot=size=640x480:rate=25:start_scale=2:end_scale=0.02" \
    -frames:v 100 \
    -filter_complex "[0:v]split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1:dither=sierra2_4a" \
    -loop 0 corpus/anim-640x480-100.gif
fi

if need screen-800x600.gif; then
  # A window with text and a few flat colours; a selection grows and a cursor moves between frames.
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  for i in $(seq 0 39); do
    x=$((60 + i * 15)); w=$((i * 12 + 20))
    "$CONVERT" -size 800x600 xc:'#f0f0f0' \
      -fill '#2b579a' -draw "rectangle 0,0 799,31" \
      -fill white -font DejaVu-Sans -pointsize 14 -draw "text 12,21 'report.txt - Editor'" \
      -fill white -draw "rectangle 20,50 779,579" \
      -fill '#cce4f7' -draw "rectangle 30,90 $((30 + w)),108" \
      -fill black -font DejaVu-Sans-Mono -pointsize 13 \
      -draw "text 34,80 'Quarterly figures, frame $i'" \
      -draw "text 34,104 'Revenue grew in every region but one.'" \
      -draw "text 34,128 'The north stayed level while costs fell.'" \
      -draw "text 34,152 'Next: the optimiser merges colour tables.'" \
      -fill '#d04040' -draw "rectangle $x,300 $((x + 10)),318" \
      -colors 16 "$tmp/f$(printf %03d "$i").gif"
  done
  gifsicle --delay 10 --loopcount=forever --colors 64 "$tmp"/f*.gif > corpus/screen-800x600.gif
fi

if need still-1920x1080.gif; then
  ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=1920x1080:rate=1" -f lavfi -i "mandelbrot=size=1920x1080:rate=1" \
    -frames:v 1 \
    -filter_complex "[0:v][1:v]blend=all_mode=average,trim=end_frame=1,split[a][b];[a]palettegen[p];[b][p]paletteuse=dither=floyd_steinberg" \
    corpus/still-1920x1080.gif
fi

if need sprite-320x240.gif; then
  # A ball bouncing over a transparent screen: every frame covers the whole screen and restores it
  # to background afterwards (disposal 2), so only the ball itself needs to be stored.
  frames=()
  for i in $(seq 0 23); do
    x=$((20 + i * 12)); bounce=$((i % 12 < 6 ? i % 12 : 12 - i % 12)); y=$((50 + bounce * 25))
    frames+=("(" -size 320x240 xc:none -fill '#d04040' -draw "circle $x,$y $((x + 14)),$y"
             -fill '#f0c040' -draw "circle $((x - 4)),$((y - 4)) $x,$((y - 4))" ")")
  done
  "$CONVERT" -dispose Background -delay 4 -loop 0 "${frames[@]}" corpus/sprite-320x240.gif
fi

if need tiny-4x4-40000.gif; then
  # Written byte by byte: a 4-colour global table, then per frame a control block and 16 pixels
  # coded by a plain LZW coder (clear code first, end code last, no table reset needed).
  /usr/bin/python3 - corpus/tiny-4x4-40000.gif <<'PY'
import struct, sys

def lzw(pixels, min_size=2):
    clear, end = 1 << min_size, (1 << min_size) + 1
    table = {(p,): p for p in range(clear)}
    next_code, width = end + 1, min_size + 1
    codes = [(clear, width)]
    prefix = (pixels[0],)
    for p in pixels[1:]:
        if prefix + (p,) in table:
            prefix += (p,)
            continue
        codes.append((table[prefix], width))
        table[prefix + (p,)] = next_code
        next_code += 1
        if next_code > (1 << width) and width < 12:
            width += 1
        prefix = (p,)
    codes += [(table[prefix], width), (end, width)]
    bits = count = 0
    data = bytearray()
    for code, w in codes:
        bits |= code << count
        count += w
        while count >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        data.append(bits & 0xFF)
    return data

out = bytearray(b"GIF89a" + struct.pack("<HHBBB", 4, 4, 0x81, 0, 0) + bytes([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255]))
for f in range(40000):
    out += bytes([0x21, 0xF9, 4, 0, 2, 0, 0, 0])
    out += b"\x2c" + struct.pack("<HHHHB", 0, 0, 4, 4, 0)
    data = lzw([(f + i // 3) % 4 for i in range(16)])
    out += bytes([2, len(data)]) + data + b"\x00"
out += b"\x3b"
open(sys.argv[1], "wb").write(out)
PY
fi
