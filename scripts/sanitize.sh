#!/usr/bin/env bash
# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer (`make sanitize`).
# Builds in a folder of its own (build-asan; ZOVELLE_SANITIZE=ON) and runs ctest there. Every
# process the tests start (the test executables, the clients of the end-to-end tests, the
# content servers) writes its reports to files in BUILD_DIR/sanitizer-reports (log_path), since
# the standard error of a child is often not kept. The processes go on after a report (recover),
# so that one run finds every report. At the end the reports are summed: those with a frame in
# this project's sources, those only in libraries, and those suppressed by name
# (scripts/sanitize-suppressions.txt: faults of libraries we cannot mend). Fails when a report
# names project code or a test fails.
#
#   scripts/sanitize.sh [BUILD_DIR] [JOBS] [CTEST_ARGS...]     (ctest -R PATTERN: a part only)
#   scripts/sanitize.sh --summary REPORTS_DIR                 (sums reports already written)
#
# Leaks are not looked for: Qt and the web engine keep memory to the end on purpose.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$(pwd)

# One report: from its first line ("ERROR: AddressSanitizer", "runtime error:") to the next.
# Suppressed when its kind and one of its lines match a line of the suppression file (a kind and
# a word, such as a library's name). In project code when it names this checkout, or when one of
# its source files is a relative path (as the compiler cache writes them, from the build folder)
# that names a file of this checkout: "../news/NewsPage.cpp:12" is ours, "../csu/libc-start.c"
# the C library's.
summarize() {
  find "$1" -type f -print0 | xargs -0 -r awk -v source="$source/" \
    -v suppressions=scripts/sanitize-suppressions.txt '
    BEGIN {
      while ((getline line < suppressions) > 0) {
        if (line ~ /^#/ || line !~ /[^ ]/) continue
        split(line, field, " ")
        kinds[++n] = field[1]; words[n] = field[2]
      }
    }
    function ours(path,   name, probe, line) {
      sub(/:$/, "", path)
      sub(/(:[0-9]+)+$/, "", path)
      if (index(path, source) == 1) return 1
      if (path ~ /^[\/(]/ || path !~ /\//) return 0
      name = path
      while (sub(/^\.\.?\//, "", name)) {}
      if (name == "") return 0
      if (!(name in known)) {
        probe = source name
        known[name] = (getline line < probe) >= 0
        close(probe)
      }
      return known[name]
    }
    function finish() {
      if (kind == "") return
      verdict = "library"
      for (i = 1; i <= n; ++i) if (kind == kinds[i] && index(text, words[i])) verdict = "suppressed"
      if (verdict != "suppressed" && (mine || index(text, source))) verdict = "project"
      printf "%s: %s: %s\n", verdict, file, headline
      kind = ""
    }
    FNR == 1 { finish(); file = FILENAME }
    /ERROR: AddressSanitizer: / || /runtime error: / {
      finish()
      headline = $0
      if ($0 ~ /runtime error: /) kind = "undefined"
      else { kind = $0; sub(/.*AddressSanitizer: /, "", kind); sub(/ .*/, "", kind) }
      mine = kind == "undefined" && ours($1)
      text = $0 "\n"
      next
    }
    kind != "" && /^ *#[0-9]+ / && ours($NF) { mine = 1 }
    kind != "" { text = text $0 "\n" }
    END { finish() }'
}

# Prints the reports in project code and the three counts.
report() {
  local verdicts project library suppressed
  verdicts=$(summarize "$1")
  echo "$verdicts" | grep '^project: ' || true
  project=$(echo "$verdicts" | grep -c '^project: ' || true)
  library=$(echo "$verdicts" | grep -c '^library: ' || true)
  suppressed=$(echo "$verdicts" | grep -c '^suppressed: ' || true)
  echo "sanitizer reports: $project in project code, $library in libraries only," \
    "$suppressed suppressed by name"
  ((project == 0))
}

# `--summary DIR`: only sums the reports already in DIR.
if [ "${1:-}" = --summary ]; then
  report "$2"
  exit
fi
build=${1:-build-asan}
jobs=${2:-4}
shift $(($# > 2 ? 2 : $#))

# The reports name project code by its path, which the debug information holds. A compiler cache
# that leaves the folder out of its key returns objects built in another checkout, whose debug
# information names that checkout: the summary would count their reports as the libraries'.
export CCACHE_HASHDIR=true
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOVELLE_SANITIZE=ON \
  $(command -v ccache > /dev/null && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache) > /dev/null
cmake --build "$build" -j "$((jobs < 3 ? jobs : 3))"  # compiling takes more memory than running

reports=$(cd "$build" && pwd)/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="log_path=$reports/asan:halt_on_error=0:detect_leaks=0:symbolize=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=0"

start=$(date +%s)
status=0
(cd "$build" && ctest -j "$jobs" --output-on-failure "$@") || status=$?
seconds=$(($(date +%s) - start))

clean=0
report "$reports" || clean=$?
echo "ctest $( ((status == 0)) && echo passed || echo failed) in ${seconds} s; reports in $reports"
if ((clean != 0 || status != 0)); then exit 1; fi
