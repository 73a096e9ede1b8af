#!/usr/bin/env bash
# The Windows checks of continuous integration: the cross-compiled .exe
# under Wine with no display (its manifest, against this machine's build,
# names, messages, the cmd command line), the permission cases as an
# ordinary user, then the real dialogs answered by keyboard under Wine on a
# virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/test_windows.sh
bash scripts/test_windows_user.sh
bash scripts/test_dialogs_wine.sh
