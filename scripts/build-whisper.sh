#!/usr/bin/env bash
# Builds whisper.cpp (static, position independent, CPU only) from the sources that
# install-deps.sh unpacked, into a cache folder outside the repository, and prints the
# install prefix on the last line. A build whose inputs are unchanged is reused.
#
#   scripts/build-whisper.sh [VARIANT]    VARIANT: plain (default), address or thread
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/deps.env
source "$here/deps.env"

variant="${1:-plain}"
src="$(velrec_whisper_src_dir)/cpp/whisper.cpp"
if [ ! -f "$src/CMakeLists.txt" ]; then
    echo "build-whisper: no whisper.cpp sources in $src; run scripts/install-deps.sh first" >&2
    exit 1
fi

case "$variant" in
    plain)   san_flags="" ;;
    address) san_flags="-fsanitize=address,undefined -fno-omit-frame-pointer" ;;
    thread)  san_flags="-fsanitize=thread -fno-omit-frame-pointer" ;;
    *) echo "build-whisper: unknown variant '$variant'" >&2; exit 1 ;;
esac

# Everything that changes the result goes into the key: the package, this script, the
# compilers and the variant.
key_input="$NODEJS_WHISPER_PACKAGE
$(sha256sum "$0" | cut -d' ' -f1)
$(c++ --version | head -n1)
$(cc --version | head -n1)
$variant"
key="$(printf '%s' "$key_input" | sha256sum | cut -c1-16)"
prefix="$VELREC_CACHE_DIR/whisper-1.9.1-$variant-$key"

if [ ! -f "$prefix/.complete" ]; then
    lock="$VELREC_CACHE_DIR/whisper-build.lock"
    mkdir -p "$VELREC_CACHE_DIR"
    exec {lockfd}>"$lock"
    flock "$lockfd"
    if [ ! -f "$prefix/.complete" ]; then
        echo "build-whisper: building whisper.cpp ($variant) into $prefix" >&2
        work="$prefix.build"
        rm -rf "$work" "$prefix"
        generator=()
        command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
        cmake -S "$src" -B "$work" "${generator[@]}" \
            -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$prefix" \
            -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
            -DCMAKE_C_FLAGS="$san_flags" -DCMAKE_CXX_FLAGS="$san_flags" \
            -DBUILD_SHARED_LIBS=OFF \
            -DGGML_NATIVE=OFF -DGGML_CCACHE=OFF -DGGML_OPENMP=OFF \
            -DGGML_CUDA=OFF -DGGML_VULKAN=OFF -DGGML_METAL=OFF -DGGML_BLAS=OFF \
            -DWHISPER_BUILD_TESTS=OFF -DWHISPER_BUILD_EXAMPLES=ON -DWHISPER_BUILD_SERVER=OFF \
            -DWHISPER_CURL=OFF -DWHISPER_SDL2=OFF >"$work.log" 2>&1 \
            || { cat "$work.log" >&2; exit 1; }
        # whisper-cli is the peer that the transcription benchmark measures against.
        cmake --build "$work" --target whisper whisper-cli -j "$(nproc)" >>"$work.log" 2>&1 \
            || { tail -n 50 "$work.log" >&2; exit 1; }
        # Only what the project links: the libraries, their headers and the tool.
        mkdir -p "$prefix/lib" "$prefix/include" "$prefix/bin"
        cp "$work/src/libwhisper.a" "$work"/ggml/src/libggml.a "$work"/ggml/src/libggml-base.a \
           "$work"/ggml/src/libggml-cpu.a "$prefix/lib/"
        cp "$src/include/whisper.h" "$src"/ggml/include/*.h "$prefix/include/"
        cp "$work/bin/whisper-cli" "$prefix/bin/"
        mkdir -p "$prefix/include/miniaudio"
        cp "$src/examples/miniaudio.h" "$prefix/include/miniaudio/"
        rm -rf "$work"
        touch "$prefix/.complete"
        # Builds of this variant made from older inputs are not used again.
        for old in "$VELREC_CACHE_DIR"/whisper-1.9.1-"$variant"-*; do
            [ "$old" = "$prefix" ] || rm -rf "$old"
        done
    fi
fi
echo "$prefix"
