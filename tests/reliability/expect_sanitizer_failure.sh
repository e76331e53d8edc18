#!/bin/sh
# Runs a sanitizer canary (the command given) and succeeds only when a
# sanitizer reported its fault and the run failed because of it. A report
# that lets the run go on to a clean exit is a failure here.
out=$("$@" 2>&1)
status=$?
printf '%s\n' "$out"
case "$out" in
*"runtime error"* | *"AddressSanitizer"* | *"LeakSanitizer"*) ;;
*)
    echo "no sanitizer report"
    exit 1
    ;;
esac
if [ "$status" -eq 0 ]; then
    echo "a sanitizer reported the fault, but the run still ended well"
    exit 1
fi
echo "the sanitizer failed the run (status $status), as it must"
