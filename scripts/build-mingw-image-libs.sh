#!/usr/bin/env bash
# Builds static MinGW-w64 libraries of libjpeg and libpng from Debian's own source packages,
# for the Windows build of the plug-in (JUCE as Debian packages it uses the system's image
# libraries; Debian ships zlib for MinGW but not these two).
#
#   scripts/build-mingw-image-libs.sh <folder>
#
# Installs into <folder>/prefix (include/, lib/). The sources come through apt with a private
# configuration in <folder>/apt that adds deb-src entries for the machine's own Debian
# archives; the system's apt configuration is left as it is. Does nothing when the libraries
# are already there.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 1 ] || { echo "usage: $0 <folder>" >&2; exit 2; }
mkdir -p "$1"
work=$(cd "$1" && pwd)
prefix="$work/prefix"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

if [ -f "$prefix/lib/libjpeg.a" ] && [ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/include/jpegint.h" ]; then
    exit 0
fi

need() { command -v "$1" >/dev/null || { echo "$0: '$1' not found: install Debian's $2 package" >&2; exit 1; }; }
need x86_64-w64-mingw32-gcc-posix gcc-mingw-w64-x86-64-posix
need dpkg-source dpkg-dev
need cmake cmake
need ninja ninja-build
[ -f /usr/x86_64-w64-mingw32/include/zlib.h ] \
    || { echo "$0: zlib for MinGW not found: install Debian's libz-mingw-w64-dev package" >&2; exit 1; }

# --- Sources -------------------------------------------------------------------------------
# deb-src entries for the Debian archives the machine already installs from.
apt_dir="$work/apt"
rm -rf "$apt_dir"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
: > "$apt_dir/sources.list"
if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' /etc/apt/sources.list >> "$apt_dir/sources.list"
fi
for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # Only stanzas signed by Debian's archive key: other repositories may publish no sources.
    awk -v RS= -v ORS='\n\n' '/debian-archive-keyring/' "$file" \
        | sed 's/^Types:.*/Types: deb-src/' > "$apt_dir/sources.list.d/$(basename "$file")"
done
for file in /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    grep -q 'debian' "$file" || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$file" >> "$apt_dir/sources.list"
done

apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "APT::Sandbox::User=$(id -un)"
)
echo "== Fetching the sources of libjpeg-turbo and libpng1.6"
apt-get "${apt_options[@]}" -q update
src="$work/src"
rm -rf "$src"
mkdir -p "$src"
# Newest version first; an archive may list a version whose files it no longer serves, so an
# older one of the same release is taken then.
fetch_source() {
    local package=$1 version
    for version in $(apt-cache "${apt_options[@]}" madison "$package" | awk -F'|' '/Sources/ { gsub(/ /, "", $2); print $2 }' | sort -rV -u); do
        rm -rf "${src:?}/$package"
        mkdir -p "$src/$package"
        if (cd "$src/$package" && apt-get "${apt_options[@]}" -q source "$package=$version"); then
            return 0
        fi
        echo "-- $package $version is listed but not served; trying an older version"
    done
    echo "$0: could not fetch the source package $package" >&2
    exit 1
}
fetch_source libjpeg-turbo
fetch_source libpng1.6

# --- Build ---------------------------------------------------------------------------------
jobs=${MORVELANTE_JOBS:-$(nproc)}
build_one() {
    local source_dir=$1; shift
    local build_dir="$work/build-$(basename "$source_dir")"
    local log="$build_dir.log"
    rm -rf "$build_dir"
    if ! { cmake -S "$source_dir" -B "$build_dir" -G Ninja -Wno-dev \
               -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
               -DCMAKE_BUILD_TYPE=Release \
               -DCMAKE_INSTALL_PREFIX="$prefix" \
               -DCMAKE_PREFIX_PATH="$prefix" \
               "$@" \
           && cmake --build "$build_dir" -j "$jobs" \
           && cmake --install "$build_dir"; } > "$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "$0: building $(basename "$source_dir") failed; the full log is $log" >&2
        exit 1
    fi
}

jpeg_src=$(find "$src/libjpeg-turbo" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
png_src=$(find "$src/libpng1.6" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)
[ -n "$jpeg_src" ] && [ -n "$png_src" ] || { echo "$0: the source packages were not unpacked" >&2; exit 1; }

rm -rf "$prefix"
echo "== Building $(basename "$jpeg_src") for MinGW-w64"
build_one "$jpeg_src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
# JUCE reads the decoder's internals (JPEG_INTERNALS), which the library does not install.
cp "$jpeg_src/jpegint.h" "$prefix/include/"

echo "== Building $(basename "$png_src") for MinGW-w64"
build_one "$png_src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_ROOT=/usr/x86_64-w64-mingw32

echo "== Static image libraries for MinGW-w64 in $prefix"
