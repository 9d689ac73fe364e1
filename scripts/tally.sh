# The tally of the check scripts that are not tests yet (check-package.sh, valgrind_runs.sh,
# check-obspy.sh):
# each check passed or failed, and the status at the end. Sourced, never run.
PASSED=0
FAILED=0
pass() { PASSED=$((PASSED + 1)); echo "ok    $*"; }
fail() { FAILED=$((FAILED + 1)); echo "FAIL  $*"; }

# Prints the tally and ends the script, with status 1 when any check failed.
finish() {
    echo "$PASSED passed, $FAILED failed"
    [ "$FAILED" -eq 0 ]
    exit
}
