"""What the benchmark scripts share: running a command with its children's
resource use, counting a compiler's instructions, the derive numbers of a
tree, throwaway user crates, plain statistics and table printing. Standard
library only."""

import os
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BENCH = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(BENCH)
FLOOR = os.path.join(BENCH, "floor")


class Run:
    """One finished command: wall seconds, CPU seconds of everything it ran
    (user + sys over the whole process tree), largest resident set of any
    single process in the tree (MiB), exit status and output."""

    def __init__(self, wall, cpu, max_rss_mib, status, output):
        self.wall = wall
        self.cpu = cpu
        self.max_rss_mib = max_rss_mib
        self.status = status
        self.output = output


def run(cmd, cwd=None, env=None, taskset=None, check=True, quiet_stdout=False):
    """Runs `cmd` and measures it with wait4, which reports the resources of
    the child and of every descendant it waited for (cargo waits for rustc,
    the build script and the C++ compiler). With `quiet_stdout` only stderr
    is kept."""
    if taskset:
        cmd = ["taskset", "-c", taskset] + list(cmd)
    full_env = dict(os.environ)
    if env:
        full_env.update(env)
    start = time.perf_counter()
    if quiet_stdout:
        proc = subprocess.Popen(cmd, cwd=cwd, env=full_env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        pipe = proc.stderr
    else:
        proc = subprocess.Popen(cmd, cwd=cwd, env=full_env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        pipe = proc.stdout
    # Read before waiting, so that a full pipe cannot stall the child.
    output = pipe.read().decode("utf-8", "replace")
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    pipe.close()
    result = Run(
        wall,
        usage.ru_utime + usage.ru_stime,
        usage.ru_maxrss / 1024.0,  # kilobytes on Linux
        proc.returncode,
        output,
    )
    if check and result.status != 0:
        sys.stderr.write(output[-6000:])
        raise SystemExit("command failed ({}): {}".format(result.status, " ".join(cmd)))
    return result


def instructions(cmd, cwd=None, cpus=None):
    """The instructions that the largest process of `cmd` executed, by
    valgrind's cachegrind: children are followed, so through a compiler
    driver or rustup's proxy this is the compiler proper, its threads
    included and the linker left out. The machine's load does not move it."""
    pin = ["taskset", "-c", cpus] if cpus else []
    with tempfile.TemporaryDirectory(prefix="zel-cachegrind-") as scratch:
        proc = subprocess.run(pin + ["valgrind", "--tool=cachegrind", "--cache-sim=no", "--trace-children=yes",
                                     "--cachegrind-out-file=" + os.path.join(scratch, "out.%p")] + list(cmd),
                              cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    counts = re.findall(r"I\s+refs:\s+([\d,]+)", proc.stderr)
    if proc.returncode != 0 or not counts:
        sys.stderr.write(proc.stderr[-6000:])
        raise SystemExit("valgrind failed ({}): {}".format(proc.returncode, " ".join(cmd)))
    return max(int(c.replace(",", "")) for c in counts)


def core_dir(tree=REPO):
    """A tree's C++ core: cpp/ now, src/ in trees before the two wings."""
    path = os.path.join(tree, "cpp")
    return path if os.path.isdir(path) else os.path.join(tree, "src")


def bridge_header(tree=REPO):
    """A tree's bridge.h: cpp/abi/ now, src/request/ or src/frame/ in older trees."""
    for path in (("cpp", "abi"), ("src", "request"), ("src", "frame")):
        path = os.path.join(tree, *path, "bridge.h")
        if os.path.exists(path):
            return path
    raise SystemExit("no bridge.h in {}".format(tree))


def derive_names(tree=REPO):
    """The derives of a tree in the order of bridge.h's ZEL_DERIVES, which
    numbers them for `zel_derive_expand`."""
    with open(bridge_header(tree), encoding="utf-8") as f:
        table = re.search(r"#define ZEL_DERIVES\(X\)(.*?)\n\n", f.read(), re.S)
    if not table:
        raise SystemExit("no ZEL_DERIVES in {}'s bridge.h".format(tree))
    return re.findall(r"X\((\w+)\)", table.group(1))


def derive_numbers(tree=REPO):
    return {name: i for i, name in enumerate(derive_names(tree))}


def core_flags(tree=REPO, cxxflags=None):
    """The GNU-style flags that a tree's build.rs compiles the core with (its
    list `["-std=c++17", ...]`, plus -fPIC as it adds on Unix); `cxxflags`,
    if given, replaces the optimisation level."""
    with open(os.path.join(tree, "build.rs"), encoding="utf-8") as f:
        listed = re.search(r'\[("-std=c\+\+17"[^\]]*)\]', f.read())
    if not listed:
        raise SystemExit("cannot find the compiler flags in {}/build.rs".format(tree))
    flags = re.findall(r'"([^"]*)"', listed.group(1)) + ["-fPIC"]
    if cxxflags is not None:
        flags = [f for f in flags if not f.startswith("-O")] + shlex.split(cxxflags)
    return flags


def user_crate(root, label, crate_dir, package="zel_derive"):
    """A minimal user of the derive crate at `crate_dir` (or of `package`
    there, named zel_derive), in root/user_LABEL."""
    path = os.path.join(root, "user_" + label)
    os.makedirs(os.path.join(path, "src"), exist_ok=True)
    dep = '{{ path = "{}"{} }}'.format(crate_dir, "" if package == "zel_derive" else ', package = "{}"'.format(package))
    with open(os.path.join(path, "Cargo.toml"), "w") as f:
        f.write('[package]\nname = "user_{}"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n\n'
                "[dependencies]\nzel_derive = {}\n\n[workspace]\n".format(re.sub(r"\W", "_", label), dep))
    with open(os.path.join(path, "src", "lib.rs"), "w") as f:
        f.write("pub use zel_derive::*;\n")
    return path


def median(xs):
    return statistics.median(xs) if xs else float("nan")


def spread(xs):
    """Half the range relative to the median, as a rough noise figure."""
    if len(xs) < 2:
        return 0.0
    m = median(xs)
    return (max(xs) - min(xs)) / 2 / m if m else 0.0


def export_rev(rev, dest):
    """The tree of a git revision, as a checkout would hold it."""
    os.makedirs(dest)
    archive = subprocess.run(["git", "-C", REPO, "archive", rev], check=True, stdout=subprocess.PIPE).stdout
    subprocess.run(["tar", "-x", "-C", dest], input=archive, check=True)
    return dest


def fresh_dir(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)


def table(headers, rows):
    """Prints a Markdown table, so that it can be pasted into the results;
    blank lines around it keep it a table after a caption line."""
    cells = [[str(c) for c in row] for row in rows]
    widths = [max(len(h), *(len(r[i]) for r in cells)) if cells else len(h) for i, h in enumerate(headers)]
    line = lambda row: "| " + " | ".join(c.rjust(w) if i else c.ljust(w) for i, (c, w) in enumerate(zip(row, widths))) + " |"
    print()
    print(line(headers))
    print("|" + "|".join(("-" * (w + 1) + ":") if i else ("-" * (w + 2)) for i, w in enumerate(widths)) + "|")
    for row in cells:
        print(line(row))
    print()
    sys.stdout.flush()


def note(message):
    """Progress on stderr, so that stdout holds only the results."""
    sys.stderr.write(message + "\n")
    sys.stderr.flush()


def cores(cpus=None):
    """How many CPUs a run has: those of a taskset list (`0,1`, `0-6`), or
    this process's."""
    if not cpus:
        return len(os.sched_getaffinity(0))
    count = 0
    for part in cpus.split(","):
        first, _, last = part.partition("-")
        count += int(last or first) - int(first) + 1
    return count
