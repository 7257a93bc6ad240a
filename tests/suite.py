"""An end-to-end script's cases, listed or run one at a time, so that CTest can hold one entry
per case: the cases then run side by side, and a failure names its case.

    SCRIPT --list                prints the names of the cases, one a line, and needs nothing else
    SCRIPT --case NAME ARGS...   runs that case alone
    SCRIPT ARGS...               runs every case, one after the other
"""

import sys


def chosen(names):
    """The cases that the command line asks for, and the arguments after the choice. Lists the
    names and exits for --list; exits 2 for a name that is no case."""
    args = sys.argv[1:]
    if args == ["--list"]:
        print("\n".join(names))
        sys.exit(0)
    if args[:1] == ["--case"]:
        if len(args) < 2 or args[1] not in names:
            print(f"no case {args[1:2]}; the cases are: " + ", ".join(names), file=sys.stderr)
            sys.exit(2)
        return [args[1]], args[2:]
    return list(names), args


def run_cases(names, run_one, failures_of=(Exception,)):
    """Runs each named case with run_one(name), which raises one of `failures_of` for a failure;
    prints one line per case. Returns the exit status: 0 when every case passed."""
    failed = 0
    for name in names:
        try:
            run_one(name)
            print(f"ok      {name}")
        except failures_of as e:
            failed += 1
            print(f"FAILED  {name}: {type(e).__name__}: {e}")
        sys.stdout.flush()
    return 1 if failed else 0
