#!/bin/sh
# The vase in data/ is what tools/model_gen writes, byte for byte.
# Usage: model_gen_test.sh MODEL_GEN ROOT
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$1" "$work/vase.bpt" "$work/vase.obj" || { echo "FAIL: model_gen ended with status $?"; exit 1; }
for file in vase.bpt vase.obj; do
    cmp "$work/$file" "$2/data/$file" || { echo "FAIL: data/$file is not what model_gen writes"; exit 1; }
done
