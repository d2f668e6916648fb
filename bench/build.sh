# Sourced by the benches, with root set to the repository: build_bench JOBS [TARGET...] installs
# what the benches need and builds the release programs (only TARGETs, when given) in
# build-bench/, with the CLI at $cli.
build="$root/build-bench"
cli="$build/src/cli/mirelith-cli"

build_bench() {
    local jobs=$1
    shift
    "$root/scripts/deps" bench
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRELITH_BUILD_TESTS=OFF \
        -DMIRELITH_BUILD_BENCH=ON >/dev/null
    local targets=()
    (($# == 0)) || targets=(--target "$@")
    cmake --build "$build" -j "$jobs" "${targets[@]}" >/dev/null
}
