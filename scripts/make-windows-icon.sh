#!/usr/bin/env bash
# Writes the Windows program's icon, skv-app/assets/icon/skarvel.ico, from
# the window's icon, skarvel.png (256 by 256): an icon file of one image
# that holds the PNG as it is, which Explorer reads since Windows Vista.
# Run it again whenever skarvel.png changes.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
png="$root/skv-app/assets/icon/skarvel.png"
ico="$root/skv-app/assets/icon/skarvel.ico"
size=$(stat -c %s "$png")
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }
{
  # The header: reserved, type 1 (icon), one image.
  printf '\x00\x00\x01\x00\x01\x00'
  # The image's entry: 0 for 256 wide and high, no palette, one plane, 32
  # bits a pixel, then the image's size and where it starts (after the 22
  # bytes of header and entry).
  printf '\x00\x00\x00\x00\x01\x00\x20\x00'
  le32 "$size"
  le32 22
  cat "$png"
} >"$ico.tmp"
mv "$ico.tmp" "$ico"
