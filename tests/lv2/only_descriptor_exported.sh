#!/bin/sh
# only_descriptor_exported.sh BINARY [SYMBOL]: the binary defines exactly one dynamic
# symbol, SYMBOL (`lv2_descriptor` unless given: the DSP binary's; the UI binary's is
# `lv2ui_descriptor`).
set -eu
expected=${2:-lv2_descriptor}
symbols=$(nm -D --defined-only --format=posix "$1" | cut -d' ' -f1)
if [ "$symbols" != "$expected" ]; then
  echo "defined dynamic symbols of $1:"
  echo "$symbols"
  exit 1
fi
