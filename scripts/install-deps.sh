#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need, and fetches the
# Raleway font files (npm) into a cache outside the source tree.
# Idempotent: does nothing (and prints nothing) when everything is present.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache git
    juce-modules-source
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libxext-dev
    libfreetype-dev libfontconfig-dev libasound2-dev
    libflac-dev libvorbis-dev libogg-dev
    libspdlog-dev libfmt-dev libtomlplusplus-dev
    flatbuffers-compiler libflatbuffers-dev
    libreaderwriterqueue-dev libfftw3-dev librubberband-dev libsoundtouch-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth
    clang-format-14
    fonts-roboto-unhinted
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

# npm fetches the Raleway fonts; take Debian's only where no npm is installed at all.
if ! command -v npm >/dev/null 2>&1; then
    missing+=(npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Raleway Bold and Medium (static TTFs) and their licence, from the npm package, kept where the
# build looks for them (ORMELT_FONTS_DIR, as in CMake).
fonts_dir="${ORMELT_FONTS_DIR:-$HOME/.cache/ormelt-fonts}"
raleway_dir="$fonts_dir/raleway-0.4.2"
raleway_package="@expo-google-fonts/raleway@0.4.2"
raleway_files=(
    "700Bold/Raleway_700Bold.ttf dc26a12a68cb78a83d13dcea38848af687b6d0260fa2df7ace13381508516ae1"
    "500Medium/Raleway_500Medium.ttf 7c12e3cb8a9e36c7f635971024d321f51ad6f3e691fa91046fc59f5b3490e284"
)

if [ ! -f "$raleway_dir/Raleway_700Bold.ttf" ] || [ ! -f "$raleway_dir/Raleway_500Medium.ttf" ] || [ ! -f "$raleway_dir/OFL.txt" ]; then
    echo "Fetching $raleway_package into $raleway_dir"
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    (cd "$work" && npm pack --silent "$raleway_package" >/dev/null)
    tar -xzf "$work"/expo-google-fonts-raleway-0.4.2.tgz -C "$work"
    mkdir -p "$work/out"
    for entry in "${raleway_files[@]}"; do
        read -r path sum <<<"$entry"
        echo "$sum  $work/package/$path" | sha256sum --check --quiet
        cp "$work/package/$path" "$work/out/"
    done
    cp "$work/package/LICENSE_FONT" "$work/out/OFL.txt"
    mkdir -p "$fonts_dir"
    rm -rf "$raleway_dir"
    mv "$work/out" "$raleway_dir"
fi
