#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer tree and runs the whole test suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --check
# Paths relative to the checkout, so that another clone of the project hits the same compiler cache.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPANTRELL_SANITIZE=ON >/dev/null
cmake --build "$root/build/asan"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$root/build/asan"
ctest --output-on-failure --no-tests=error -j "$(nproc)"

# The windows a user meets, on a real (virtual) X display, kept as pictures (and the printed chart).
artifacts="$root/build/asan/artifacts"
mkdir -p "$artifacts"
rm -f "$artifacts/main-window-after-retrieval.png" "$artifacts/histogram-dialog.png" "$artifacts/printscreen-shot.JPG" \
    "$artifacts/update-selection.png" "$artifacts/tx-panel.png" "$artifacts/online-frame.png" \
    "$artifacts/pu-calculator.png" "$artifacts/chart-print-preview.png" "$artifacts/chart-print.pdf" \
    "$artifacts/report-window.png" "$artifacts/chart-window.png" "$artifacts/users-check-chart.pdf" \
    "$artifacts/users-check-started.png" "$artifacts/few-hour-chart.png" "$artifacts/few-hour-chart-print.pdf" \
    "$artifacts/few-hour-chart-print.png"
rm -f "$artifacts/trust-check-reconverted.png"
xvfb-run -a env QT_QPA_PLATFORM=xcb PANTRELL_ARTIFACTS="$artifacts" \
    "$root/build/asan/tests/tests_app" \
    --gtest_filter='EndToEndTest.ScreenshotAfterRetrieval:ChartToolsEndToEndTest.*:FilesEndToEndTest.PrintScreen*:SupportEndToEndTest.CheckForUpdates*:TxPanelEndToEndTest.*PseudoTerminal:OnlineEndToEndTest.*:MenusEndToEndTest.PuCalc*:WindowsEndToEndTest.*:UsersCheckEndToEndTest.*:TrustEndToEndTest.*' </dev/null
# A few hours' chart at full width and its printed page (rendered by poppler's pdftoppm): the time
# labels stand apart.
xvfb-run -a env QT_QPA_PLATFORM=xcb PANTRELL_ARTIFACTS="$artifacts" \
    "$root/build/asan/tests/tests_views" --gtest_filter='TimeAxisLabelsTest.PicturesOfAFewHourChartAndItsPage' </dev/null
# A chart window 670 pixels wide: the plot keeps room for its curves beside four axes and the table.
rm -f "$artifacts/narrow-chart-window.png"
xvfb-run -a env QT_QPA_PLATFORM=xcb PANTRELL_ARTIFACTS="$artifacts" \
    "$root/build/asan/tests/tests_views" --gtest_filter='NarrowChartTest.PictureOfAWindow670PixelsWide' </dev/null
test -s "$artifacts/main-window-after-retrieval.png"
test -s "$artifacts/histogram-dialog.png"
test -s "$artifacts/printscreen-shot.JPG"
test -s "$artifacts/update-selection.png"
test -s "$artifacts/tx-panel.png"
test -s "$artifacts/online-frame.png"
test -s "$artifacts/pu-calculator.png"
test -s "$artifacts/chart-print-preview.png"
test -s "$artifacts/chart-print.pdf"
test -s "$artifacts/report-window.png"
test -s "$artifacts/chart-window.png"
test -s "$artifacts/users-check-chart.pdf"
test -s "$artifacts/users-check-started.png"
test -s "$artifacts/trust-check-reconverted.png"
test -s "$artifacts/few-hour-chart.png"
test -s "$artifacts/few-hour-chart-print.pdf"
test -s "$artifacts/few-hour-chart-print.png"
test -s "$artifacts/narrow-chart-window.png"
