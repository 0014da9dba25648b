#!/bin/sh
# The desktop icon: the chrome Q of the cover, 64 x 64 (needs ImageMagick).
#   content/generators/gen_icon.sh   (from the repository's root; writes packaging/quorvel.png)
set -e
convert content/issue/splash.bmp -crop 110x134+38+112 +repage -gravity center -background '#241046' \
  -extent 134x134 -resize 64x64 -strip packaging/quorvel.png
