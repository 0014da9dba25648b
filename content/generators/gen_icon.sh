#!/bin/sh
# The desktop icons: the chrome Q of the cover on a rounded tile of the cover's night blue,
# transparent outside the tile, at 16, 32, 48, 64, 128 and 256 pixels (needs ImageMagick).
#   content/generators/gen_icon.sh   (from the repository's root; writes packaging/icons/)
set -e
out=packaging/icons
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The letter, centred on a square of the tile's colour, drawn at 256 pixels.
convert content/issue/splash.bmp -crop 110x134+38+112 +repage -gravity center -background '#241046' \
  -extent 150x150 -filter Lanczos -resize 256x256 "$work/square.png"
# The tile's shape: a square with rounded corners, its edge smoothed.
convert -size 256x256 xc:none -fill white -draw 'roundrectangle 4,4 251,251 44,44' "$work/mask.png"
convert "$work/square.png" "$work/mask.png" -alpha off -compose CopyOpacity -composite "$work/icon256.png"
for size in 16 32 48 64 128 256; do
  convert "$work/icon256.png" -filter Lanczos -resize "${size}x${size}" -define png:color-type=6 -strip \
    "$out/quorvel-$size.png"
done
