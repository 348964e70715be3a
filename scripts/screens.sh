#!/usr/bin/env bash
# Retakes the README's pictures of setting up a store (docs/setup-*.png), of the print
# preview (docs/print-preview*.png), of both views at the first window size
# (docs/main-window.png, docs/extended-view.png), of the user's guide in its window
# (docs/help-window.png) and of the changes since the previous list
# (docs/changes-*.png) under a virtual display with a window manager (openbox:
# the windows get their frames and title bars as on a desktop), from a demo accounting
# tree made on the spot. The guide's window shows the guide's pictures as the build last
# copied them: after pictures it shows have changed, run this a second time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
if ! command -v openbox >/dev/null; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends openbox
fi
cmake --preset release >/dev/null
cmake --build --preset release -j6 --target tallomir-readme-screens tallomir-changes-screens tallomir-templates
for screens in tallomir-readme-screens tallomir-changes-screens; do
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1024x24" \
    sh -c 'openbox & wm=$!; sleep 1; build/release/tests/'$screens' docs; status=$?; kill $wm; exit $status'
done
