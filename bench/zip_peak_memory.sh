#!/usr/bin/env bash
# Peak resident memory (VmHWM) of packing one dump of N MB (default 256) with
# BuildZipArchive, read from disk as the crash reporter reads it, against the dump's size.
source "$(dirname "$0")/../scripts/lib.sh"
tsr_install_packages "${TSR_BUILD_PACKAGES[@]}" libzip-dev
build="$TSR_ROOT/build/bench"
tsr_build "$build" -DCMAKE_BUILD_TYPE=Release -DTSR_BUILD_TESTS=OFF -DTSR_BUILD_BENCH=ON
"$build/bench/zip_bench" --peak_memory_mb="${1:-256}"
