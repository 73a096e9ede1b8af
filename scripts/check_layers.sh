#!/usr/bin/env bash
# Checks that the layers of src/ depend one way: frontend uses export, which
# uses render, which uses pdb. Fails on any #include of a layer above the
# including file's own, naming the file and the line.
set -euo pipefail
cd "$(dirname "$0")/.."
rank() {
  case $1 in
    pdb) echo 0 ;;
    render) echo 1 ;;
    export) echo 2 ;;
    frontend) echo 3 ;;
    *) echo -1 ;;
  esac
}
failed=0
for file in src/*/*.h src/*/*.cpp; do
  own=$(basename "$(dirname "$file")")
  own_rank=$(rank "$own")
  while IFS= read -r line; do
    included=${line#*\"}
    included=${included%%\"*}
    layer=${included%%/*}
    if [ "$(rank "$layer")" -gt "$own_rank" ]; then
      echo "check_layers: $file includes $included, a layer above $own" >&2
      failed=1
    fi
  done < <(grep -E '^#include "[a-z]+/' "$file" || true)
done
[ "$failed" -eq 0 ] && echo "check_layers: every include points down or within its own layer"
exit "$failed"
