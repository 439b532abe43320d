#!/bin/sh
# The DSP binary defines exactly one dynamic symbol, `lv2_descriptor`.
set -eu
symbols=$(nm -D --defined-only --format=posix "$1" | cut -d' ' -f1)
if [ "$symbols" != "lv2_descriptor" ]; then
  echo "defined dynamic symbols of $1:"
  echo "$symbols"
  exit 1
fi
