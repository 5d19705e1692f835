//! Compiles the C++ core (every `src/**/*.cpp`) into a static library and
//! links it, with the C++ standard library, into the plug-in.
//!
//! Deliberately free of dependencies: it only needs a C++17 compiler and an
//! archiver. It is itself compiled in every clean build, so it stays plain:
//! no generic code of its own, and the compilers run as child processes. What
//! it builds for comes from cargo's variables, never from `cfg!`, which would
//! describe the machine running this script.

use std::env;
use std::ffi::OsString;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{self, Child, Command, Output, Stdio};

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    // A folder makes cargo look at everything beneath it, new files too.
    println!("cargo:rerun-if-changed=src");
    let build = Build::from_cargo();
    let compiler = find_compiler(&build);
    let flags = compile_flags(&build, &compiler);
    let sources = read_sources(&build.src);
    let units = unity_texts(&sources, unit_count(&sources));

    let fingerprint = fingerprint(&compiler, &flags, &sources, &units);
    let stamp = build.out.join("core.fingerprint");
    let lib = build.out.join(if build.msvc_target {
        "zel_core.lib" // the MSVC linker looks for `NAME.lib`, whoever compiled
    } else {
        "libzel_core.a"
    });
    // Cargo reruns this script when anything in `src/` changes, the Rust
    // files too: the core is rebuilt only when what it is built from did.
    if !(lib.exists() && fs::read_to_string(&stamp).map_or(false, |s| s == fingerprint)) {
        let objects = compile_units(&build, &compiler, &flags, &units);
        archive(&build, &lib, &objects);
        write(&stamp, &fingerprint);
    }
    link(&build);
}

/// What cargo tells the script about the build.
struct Build {
    src: PathBuf,
    out: PathBuf,
    target: String,
    /// "HOST" or "TARGET", for the `HOST_CXX` style of variable.
    kind: &'static str,
    msvc_target: bool,
}

impl Build {
    fn from_cargo() -> Build {
        let target = var("TARGET");
        let kind = if target == var("HOST") {
            "HOST"
        } else {
            "TARGET"
        };
        Build {
            src: PathBuf::from(var("CARGO_MANIFEST_DIR")).join("src"),
            out: PathBuf::from(var("OUT_DIR")),
            msvc_target: cfg("TARGET_ENV") == "msvc",
            target,
            kind,
        }
    }

    /// A tool setting looked up the way the ecosystem does: `NAME_<target>`,
    /// `NAME_<target with underscores>`, `HOST_NAME` or `TARGET_NAME`, `NAME`.
    fn setting(&self, name: &str) -> Option<String> {
        let names = [
            format!("{}_{}", name, self.target),
            format!("{}_{}", name, self.target.replace('-', "_")),
            format!("{}_{}", self.kind, name),
            name.to_string(),
        ];
        for n in &names {
            println!("cargo:rerun-if-env-changed={}", n);
        }
        names.iter().find_map(|n| env::var(n).ok())
    }
}

fn var(name: &str) -> String {
    env::var(name).unwrap_or_else(|_| fail(&format!("cargo did not set {}", name)))
}

fn cfg(name: &str) -> String {
    env::var(format!("CARGO_CFG_{}", name)).unwrap_or_default()
}

fn fail(message: &str) -> ! {
    eprintln!("error: {}", message);
    process::exit(1);
}

fn write(path: &Path, text: &str) {
    if let Err(e) = fs::write(path, text) {
        fail(&format!("cannot write {}: {}", path.display(), e));
    }
}

struct Compiler {
    program: OsString,
    /// Arguments that came with it, as in `CXX="ccache c++"`.
    leading: Vec<OsString>,
    /// The first line it printed when asked for its version.
    version: String,
    msvc: bool,
}

fn find_compiler(build: &Build) -> Compiler {
    let given = build.setting("CXX").filter(|cxx| !cxx.trim().is_empty());
    let candidates: Vec<String> = match given {
        Some(cxx) => vec![cxx],
        None if build.msvc_target => vec!["cl".into(), "clang-cl".into()],
        None => vec!["c++".into(), "g++".into(), "clang++".into()],
    };
    for candidate in &candidates {
        let mut words = candidate.split_whitespace().map(OsString::from);
        let program = words.next().unwrap_or_default();
        let leading: Vec<OsString> = words.collect();
        // `cl` knows no --version and fails without input: that it starts is
        // enough, and it names its version on stderr.
        let probe = Command::new(&program)
            .args(&leading)
            .arg(if build.msvc_target { "/?" } else { "--version" })
            .stdin(Stdio::null())
            .output();
        if let Ok(output) = probe {
            // Where the version line comes first: `cl` prints its help on
            // stdout and its version on stderr.
            let (first, second) = if build.msvc_target {
                (&output.stderr, &output.stdout)
            } else {
                (&output.stdout, &output.stderr)
            };
            let printed =
                String::from_utf8_lossy(first).into_owned() + &String::from_utf8_lossy(second);
            let version = printed.lines().find(|l| !l.trim().is_empty());
            let name = Path::new(&program)
                .file_stem()
                .map(|s| s.to_string_lossy().to_lowercase())
                .unwrap_or_default();
            // The flag style follows the compiler's family, known by its
            // name; only a compiler of unknown name takes the target's.
            let gnu = name.ends_with("++") || name == "gcc" || name == "clang" || name == "cc";
            return Compiler {
                msvc: name == "cl" || name == "clang-cl" || (build.msvc_target && !gnu),
                version: version.unwrap_or_default().trim().to_string(),
                program,
                leading,
            };
        }
    }
    fail(&format!(
        "zel_derive needs a C++17 compiler to build its core, and none was found (tried {:?}).\n\
         Install one, or set CXX to the one to use:\n\
         - Debian, Ubuntu: sudo apt-get install g++\n\
         - Fedora: sudo dnf install gcc-c++\n\
         - macOS: xcode-select --install\n\
         - Windows: Visual Studio Build Tools with \"Desktop development with C++\", \
         then build from its Developer Command Prompt",
        candidates
    ))
}

fn compile_flags(build: &Build, compiler: &Compiler) -> Vec<OsString> {
    let mut flags: Vec<OsString> = Vec::new();
    if compiler.msvc {
        let crt_static = cfg("TARGET_FEATURE").split(',').any(|f| f == "crt-static");
        let runtime = if crt_static { "/MT" } else { "/MD" };
        for f in ["/std:c++17", "/EHsc", "/O2", "/nologo", runtime, "/c"] {
            flags.push(f.into());
        }
        let mut include = OsString::from("/I");
        include.push(include_root(build));
        flags.push(include);
    } else {
        // -Og: the core's hot paths are plain loops over plain data, which
        // -Og runs nearly as fast as -O1 (faster than the core before it
        // dropped the standard containers, at -O1), for a third less
        // compile time (bench/COMPILE_TIME.md). Clang takes -Og as -O1.
        for f in ["-std=c++17", "-fvisibility=hidden", "-Og"] {
            flags.push(f.into());
        }
        if cfg("TARGET_OS") != "windows" {
            flags.push("-fPIC".into());
        }
        flags.push("-I".into());
        flags.push(include_root(build).into());
    }
    if let Some(extra) = build.setting("CXXFLAGS") {
        flags.extend(extra.split_whitespace().map(OsString::from));
    }
    flags
}

/// `src/` as seen from the folder the unity files are compiled in
/// (`unity_dir`): relative where it can be, so that the command and what the
/// preprocessor prints name no checkout, and a compiler cache can hit for
/// another checkout of the same sources (with the target folder at the same
/// place inside it, as cargo's default is).
fn include_root(build: &Build) -> PathBuf {
    let dir = unity_dir(build);
    if let Err(e) = fs::create_dir_all(&dir) {
        fail(&format!("cannot create {}: {}", dir.display(), e));
    }
    // Resolved first, since `..` leaves a symbolic link's target, not the link.
    if let (Ok(from), Ok(to)) = (fs::canonicalize(&dir), fs::canonicalize(&build.src)) {
        let mut up = PathBuf::new();
        for base in from.ancestors() {
            if let Ok(rest) = to.strip_prefix(base) {
                return up.join(rest);
            }
            up.push("..");
        }
    }
    build.src.clone() // on another drive
}

fn unity_dir(build: &Build) -> PathBuf {
    build.out.join("unity")
}

/// A file of the core: its path under `src/`, with `/` between folders.
struct Source {
    name: String,
    text: Vec<u8>,
}

/// Every `.cpp`, `.h` and `.inc` file under `src`.
fn read_sources(src: &Path) -> Vec<Source> {
    let mut sources = Vec::new();
    let mut dirs = vec![src.to_path_buf()];
    while let Some(dir) = dirs.pop() {
        let entries = fs::read_dir(&dir)
            .unwrap_or_else(|e| fail(&format!("cannot read {}: {}", dir.display(), e)));
        for entry in entries.flatten() {
            let path = entry.path();
            let ext = path.extension().and_then(|e| e.to_str()).unwrap_or("");
            if path.is_dir() {
                dirs.push(path);
            } else if ext == "cpp" || ext == "h" || ext == "inc" {
                let mut name = String::new();
                for part in path.strip_prefix(src).unwrap_or(&path).iter() {
                    if !name.is_empty() {
                        name.push('/');
                    }
                    name.push_str(&part.to_string_lossy());
                }
                let text = fs::read(&path)
                    .unwrap_or_else(|e| fail(&format!("cannot read {}: {}", path.display(), e)));
                sources.push(Source { name, text });
            }
        }
    }
    sources
}

/// Every source parses the same standard headers, which costs more than the
/// code itself: the sources are compiled as a few unity files instead, as
/// many as cargo runs jobs, up to this limit (bench/COMPILE_TIME.md has the
/// figures on 2 and 15 cores).
const MAX_UNITS: usize = 4;

fn unit_count(sources: &[Source]) -> usize {
    let jobs: Option<usize> = env::var("NUM_JOBS").ok().and_then(|n| n.parse().ok());
    let cpp = sources.iter().filter(|s| s.name.ends_with(".cpp")).count();
    jobs.unwrap_or(1).min(MAX_UNITS).min(cpp).max(1)
}

/// The texts of `parts` unity files that include the `.cpp` sources between
/// them, balanced by size: largest first, each into the smallest file so
/// far. Because sources share a translation unit in some groupings and not
/// in others, a file-local name (`static`, anonymous namespace) must be
/// unique across all of `src/`. The includes are relative to the `-I` root,
/// so the same sources give the same texts in any checkout, which lets
/// compiler caches hit.
fn unity_texts(sources: &[Source], parts: usize) -> Vec<String> {
    let mut left: Vec<&Source> = sources
        .iter()
        .filter(|s| s.name.ends_with(".cpp"))
        .collect();
    let mut texts = vec![String::new(); parts];
    let mut sizes = vec![0; parts];
    while !left.is_empty() {
        let mut pick = 0;
        for (i, s) in left.iter().enumerate() {
            let best = left[pick];
            let (size, best_size) = (s.text.len(), best.text.len());
            if size > best_size || (size == best_size && s.name < best.name) {
                pick = i;
            }
        }
        let source = left.swap_remove(pick);
        let mut smallest = 0;
        for i in 1..parts {
            if sizes[i] < sizes[smallest] {
                smallest = i;
            }
        }
        sizes[smallest] += source.text.len();
        texts[smallest] += &format!("#include \"{}\"\n", source.name);
    }
    texts
}

/// What the library is built from: the compiler (the one found on `PATH`
/// too, by its version line), its flags, every source and the unity files.
fn fingerprint(
    compiler: &Compiler,
    flags: &[OsString],
    sources: &[Source],
    units: &[String],
) -> String {
    // Summed per file, so that the order the folder is read in does not matter.
    let mut sum: u64 = 0;
    for source in sources {
        sum = sum.wrapping_add(fnv1a(&[source.name.as_bytes(), &source.text]));
    }
    let units: Vec<&[u8]> = units.iter().map(|u| u.as_bytes()).collect();
    format!(
        "compiler: {:?} {:?}\nversion: {}\nflags: {:?}\nsources: {:016x}\nunits: {:016x}\n",
        compiler.program,
        compiler.leading,
        compiler.version,
        flags,
        sum,
        fnv1a(&units)
    )
}

/// The 64-bit FNV-1a hash of the parts, each followed by a zero byte.
fn fnv1a(parts: &[&[u8]]) -> u64 {
    let mut hash: u64 = 0xcbf2_9ce4_8422_2325;
    for part in parts {
        for byte in part.iter().chain(&[0]) {
            hash = (hash ^ u64::from(*byte)).wrapping_mul(0x0100_0000_01b3);
        }
    }
    hash
}

/// Writes the unity files and compiles them all at once (there are no more
/// of them than cargo's jobs); returns the objects.
fn compile_units(
    build: &Build,
    compiler: &Compiler,
    flags: &[OsString],
    units: &[String],
) -> Vec<PathBuf> {
    let dir = unity_dir(build);
    let mut running: Vec<(Command, std::io::Result<Child>)> = Vec::new();
    let mut objects = Vec::new();
    for (i, text) in units.iter().enumerate() {
        // Named relative to the folder they are compiled in, so that a
        // compiler cache sees the same command from any target directory.
        let source = format!("unit{}.cpp", i);
        let object = format!("unit{}.{}", i, if compiler.msvc { "obj" } else { "o" });
        write(&dir.join(&source), text);
        let mut cmd = Command::new(&compiler.program);
        cmd.current_dir(&dir).args(&compiler.leading).args(flags);
        if compiler.msvc {
            cmd.arg(format!("/Fo{}", object)).arg(source);
        } else {
            cmd.args(["-c", &source, "-o", &object]);
        }
        cmd.stdin(Stdio::null())
            .stdout(Stdio::piped())
            .stderr(Stdio::piped());
        let child = cmd.spawn();
        running.push((cmd, child));
        objects.push(dir.join(object));
    }
    let mut failures = String::new();
    for (cmd, child) in running {
        match child.and_then(Child::wait_with_output) {
            Ok(output) if output.status.success() => {}
            Ok(output) => failures += &failure_report(&cmd, &output),
            Err(e) => failures += &format!("cannot run {:?}: {}\n", cmd, e),
        }
    }
    if !failures.is_empty() {
        fail(&format!("compiling the C++ core failed:\n\n{}", failures));
    }
    objects
}

/// A failed command with all it printed (MSVC reports errors on stdout).
fn failure_report(cmd: &Command, output: &Output) -> String {
    format!(
        "{:?} exited with {}\n{}{}\n",
        cmd,
        output.status,
        String::from_utf8_lossy(&output.stdout),
        String::from_utf8_lossy(&output.stderr)
    )
}

fn archive(build: &Build, lib: &Path, objects: &[PathBuf]) {
    let _ = fs::remove_file(lib);
    let (candidates, leading): (Vec<String>, Vec<OsString>) = if build.msvc_target {
        let mut out = OsString::from("/OUT:");
        out.push(lib);
        (
            vec!["lib.exe".into(), "llvm-lib".into()],
            vec!["/NOLOGO".into(), out],
        )
    } else {
        let ar = build
            .setting("AR")
            .map_or_else(|| vec!["ar".into(), "llvm-ar".into()], |ar| vec![ar]);
        (ar, vec!["crs".into(), lib.into()])
    };
    for program in &candidates {
        let mut cmd = Command::new(program);
        cmd.args(&leading).args(objects);
        match cmd.output() {
            Ok(output) if output.status.success() => return,
            Ok(output) => fail(&failure_report(&cmd, &output)),
            Err(e) if e.kind() == std::io::ErrorKind::NotFound => continue,
            Err(e) => fail(&format!("cannot run {:?}: {}", cmd, e)),
        }
    }
    fail(&format!(
        "no archiver was found (tried {:?}); install binutils or set AR",
        candidates
    ))
}

fn link(build: &Build) {
    println!("cargo:rustc-link-search=native={}", build.out.display());
    println!("cargo:rustc-link-lib=static=zel_core");
    let os = cfg("TARGET_OS");
    let stdlib = match build.setting("CXXSTDLIB") {
        Some(name) => name,
        None if build.msvc_target => String::new(),
        None if cfg("TARGET_VENDOR") == "apple" || os == "freebsd" || os == "openbsd" => {
            "c++".into()
        }
        None => "stdc++".into(),
    };
    if !stdlib.is_empty() {
        println!("cargo:rustc-link-lib={}", stdlib);
    }
}
