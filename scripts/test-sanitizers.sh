#!/usr/bin/env bash
# The tests again under the sanitizers, each build in its own folder with clang:
#   build-asan  AddressSanitizer + UndefinedBehaviorSanitizer: the unit tests, the host tests
#               (the plug-ins are built with the same sanitizers) and the saved-state fuzzer,
#               seeded with real saved states, for MORVELANTE_FUZZ_SECONDS (default 60).
#   build-tsan  ThreadSanitizer: the host test that runs audio against the message thread, and
#               the unit tests of what the message thread hands the audio thread (the lock-free
#               queue, the followers' requests, changes made while the audio plays).
# Only what these runs need is built: no benchmarks. Any finding fails the command.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

jobs=${MORVELANTE_JOBS:-$(nproc)}
fuzz_seconds=${MORVELANTE_FUZZ_SECONDS:-60}
# A fixed seed keeps a run repeatable (a finding in CI reproduces locally); set another to explore.
fuzz_seed=${MORVELANTE_FUZZ_SEED:-1}
display=(xvfb-run -a -s "-screen 0 1920x1080x24")

# clang does not know some of the GCC warning options the project turns off.
configure() {
    local folder=$1 flags="$2 -Wno-unknown-warning-option"
    cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DMORVELANTE_SANITIZER_BUILD=ON \
        -DMORVELANTE_BUILD_BENCHMARKS=OFF "${@:3}" \
        "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" > "$folder/configure.log" 2>&1 \
        || { cat "$folder/configure.log" >&2; exit 1; }
}

step() { echo "== $1 ($(( SECONDS - started )) s)"; started=$SECONDS; }
started=$SECONDS

# --- AddressSanitizer + UndefinedBehaviorSanitizer -------------------------------------------
# Any undefined behaviour stops the program, except what tests/UndefinedBehaviorSanitizer.supp
# lists inside the framework (those checks are built recoverable so that it can). Everything
# carries the fuzzer's coverage instrumentation so that the fuzzer sees into the state reader
# and the framework's XML parser.
mkdir -p build-asan
configure build-asan "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize-recover=signed-integer-overflow -fsanitize=fuzzer-no-link -fno-omit-frame-pointer" \
    -DMORVELANTE_BUILD_FUZZERS=ON
cmake --build build-asan -j "$jobs" --target morvelante_tests morvelante_host_tests morvelante_state_fuzzer morvelante_state_seeds
step "ASan+UBSan: built"

export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/UndefinedBehaviorSanitizer.supp
"${display[@]}" build-asan/tests/morvelante_tests --gtest_brief=1
step "ASan+UBSan: unit tests"
"${display[@]}" build-asan/tests/morvelante_host_tests_artefacts/RelWithDebInfo/morvelante_host_tests --gtest_brief=1
step "ASan+UBSan: host tests"

rm -rf build-asan/fuzz-seeds build-asan/fuzz-corpus
mkdir -p build-asan/fuzz-corpus
build-asan/tests/fuzz/morvelante_state_seeds build-asan/fuzz-seeds
if ! build-asan/tests/fuzz/morvelante_state_fuzzer -max_total_time="$fuzz_seconds" -seed="$fuzz_seed" -timeout=10 -print_final_stats=1 \
        build-asan/fuzz-corpus build-asan/fuzz-seeds > build-asan/fuzz.log 2>&1; then
    tail -n 60 build-asan/fuzz.log >&2
    echo "state fuzzer: finding above; the input is in the current folder (crash-*)" >&2
    exit 1
fi
grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss)' build-asan/fuzz.log
step "ASan+UBSan: state fuzzer for $fuzz_seconds s"

# --- ThreadSanitizer ------------------------------------------------------------------------
unset ASAN_OPTIONS UBSAN_OPTIONS
mkdir -p build-tsan
configure build-tsan "-fsanitize=thread -fno-omit-frame-pointer"
cmake --build build-tsan -j "$jobs" --target morvelante_host_tests morvelante_tests
step "TSan: built"

export TSAN_OPTIONS="suppressions=$root/tests/ThreadSanitizer.supp halt_on_error=1 second_deadlock_stack=1"
"${display[@]}" build-tsan/tests/morvelante_host_tests_artefacts/RelWithDebInfo/morvelante_host_tests \
    --gtest_filter='*/ThreadHostTest.*' --gtest_brief=1
step "TSan: thread test"
"${display[@]}" build-tsan/tests/morvelante_tests \
    --gtest_filter='BoundedQueue.*:FollowerRequests.*:Paced/ChangesWhilePlaying.*:ProcessBlock.ABlockThatStarts*' --gtest_brief=1
step "TSan: hand-over tests"
