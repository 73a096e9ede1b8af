#!/usr/bin/env bash
# Checks that a Windows executable asks for ASLR (a relocatable image with
# 64-bit entropy) and DEP: the DllCharacteristics flags DYNAMIC_BASE,
# HIGH_ENTROPY_VA and NX_COMPAT, and a relocation section for ASLR to use.
# Usage: check_pe_hardening.sh PROGRAM.exe
set -euo pipefail
exe=$1
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
headers=$("$objdump" -p "$exe")
flags=$(sed -n '/^DllCharacteristics/,/^SizeOfStackReserve/p' <<<"$headers")
for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
  grep -qw "$flag" <<<"$flags" || {
    echo "check_pe_hardening: $exe lacks $flag" >&2
    exit 1
  }
done
"$objdump" -h "$exe" | grep -qw '\.reloc' || {
  echo "check_pe_hardening: $exe has no relocations, so it cannot be moved" >&2
  exit 1
}
echo "check_pe_hardening: $(basename "$exe") asks for ASLR (high entropy) and DEP"
