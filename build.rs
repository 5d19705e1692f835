//! Compiles the C++ core (every `src/**/*.cpp`) into a static library and
//! links it, with the C++ standard library, into the plug-in.
//!
//! Deliberately free of dependencies: it only needs a C++17 compiler and an
//! archiver. What it builds for comes from cargo's variables, never from
//! `cfg!`, which would describe the machine running this script.

use std::env;
use std::ffi::OsString;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{self, Command, Output};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    let manifest = PathBuf::from(var("CARGO_MANIFEST_DIR"));
    let out = PathBuf::from(var("OUT_DIR"));
    let target = var("TARGET");
    let host = var("HOST");
    let vars = Vars {
        target: &target,
        kind: if target == host { "HOST" } else { "TARGET" },
    };
    let target_env = env::var("CARGO_CFG_TARGET_ENV").unwrap_or_default();
    let target_os = env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();
    let target_vendor = env::var("CARGO_CFG_TARGET_VENDOR").unwrap_or_default();

    let src = manifest.join("src");
    let mut sources = Vec::new();
    walk(&src, &mut sources);
    sources.sort();
    for file in &sources {
        println!("cargo:rerun-if-changed={}", file.display());
    }
    sources.retain(|f| f.extension().map_or(false, |e| e == "cpp"));

    let msvc_target = target.contains("msvc");
    let (compiler, leading) = find_compiler(&vars, msvc_target);
    let name = Path::new(&compiler)
        .file_stem()
        .map(|s| s.to_string_lossy().to_lowercase())
        .unwrap_or_default();
    // The flag style follows the compiler's family, known by its name; only a
    // compiler of unknown name takes the target's usual style.
    let gnu_style = name.ends_with("++") || name == "gcc" || name == "clang" || name == "cc";
    let msvc = name == "cl" || name == "clang-cl" || (msvc_target && !gnu_style);

    let mut flags: Vec<OsString> = leading;
    if msvc {
        let runtime = if env::var("CARGO_CFG_TARGET_FEATURE")
            .unwrap_or_default()
            .split(',')
            .any(|f| f == "crt-static")
        {
            "/MT"
        } else {
            "/MD"
        };
        for f in ["/std:c++17", "/EHsc", "/O2", "/nologo", runtime, "/c"] {
            flags.push(f.into());
        }
        flags.push(prefixed("/I", &src));
    } else {
        // -O1 expands as fast as -O2 (measured in bench/) and compiles faster.
        for f in ["-std=c++17", "-fvisibility=hidden", "-O1"] {
            flags.push(f.into());
        }
        if target_os != "windows" {
            flags.push("-fPIC".into());
        }
        flags.push("-I".into());
        flags.push(src.clone().into());
    }
    if let Some(extra) = vars.get("CXXFLAGS") {
        flags.extend(extra.split_whitespace().map(OsString::from));
    }

    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse().ok())
        .or_else(|| thread::available_parallelism().ok().map(|n| n.get()))
        .unwrap_or(1)
        .max(1);
    let units = unity_files(&sources, &out.join("unity"), jobs.min(MAX_UNITS));
    let objects: Vec<PathBuf> = units
        .iter()
        .map(|u| u.with_extension(if msvc { "obj" } else { "o" }))
        .collect();
    compile_all(&compiler, &flags, &units, &objects, msvc, jobs);

    // The MSVC linker looks for `NAME.lib`, whoever compiled the objects.
    let lib = out.join(if msvc_target {
        "zel_core.lib"
    } else {
        "libzel_core.a"
    });
    let _ = fs::remove_file(&lib);
    archive(&vars, msvc_target, &lib, &objects);

    println!("cargo:rustc-link-search=native={}", out.display());
    println!("cargo:rustc-link-lib=static=zel_core");
    let stdlib = match vars.get("CXXSTDLIB") {
        Some(name) => name,
        None if target_env == "msvc" => String::new(),
        None if target_vendor == "apple" || target_os == "freebsd" || target_os == "openbsd" => {
            "c++".into()
        }
        None => "stdc++".into(),
    };
    if !stdlib.is_empty() {
        println!("cargo:rustc-link-lib={}", stdlib);
    }
}

fn var(name: &str) -> String {
    env::var(name).unwrap_or_else(|_| fail(&format!("cargo did not set {}", name)))
}

fn fail(message: &str) -> ! {
    eprintln!("error: {}", message);
    process::exit(1);
}

/// Tool settings looked up the way the ecosystem does: `NAME_<target>`,
/// `NAME_<target with underscores>`, `HOST_NAME` or `TARGET_NAME`, `NAME`.
struct Vars<'a> {
    target: &'a str,
    kind: &'a str,
}

impl Vars<'_> {
    fn get(&self, name: &str) -> Option<String> {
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

/// Every source parses the same standard headers, which costs more than the
/// code itself: the sources are compiled as a few unity files instead, as
/// many as there are jobs up to this limit (bench/README.md has the figures).
const MAX_UNITS: usize = 4;

/// Writes `parts` files that include the sources between them, balanced by
/// size, largest first; returns their paths.
fn unity_files(sources: &[PathBuf], dir: &Path, parts: usize) -> Vec<PathBuf> {
    let mut sized: Vec<(u64, &PathBuf)> = sources
        .iter()
        .map(|s| (fs::metadata(s).map_or(0, |m| m.len()), s))
        .collect();
    sized.sort_by(|a, b| b.0.cmp(&a.0).then_with(|| a.1.cmp(b.1)));
    let parts = parts.clamp(1, sized.len().max(1));
    let mut groups: Vec<(u64, String)> = vec![(0, String::new()); parts];
    for (size, path) in sized {
        if let Some(group) = groups.iter_mut().min_by_key(|g| g.0) {
            group.0 += size;
            group
                .1
                .push_str(&format!("#include \"{}\"\n", path.display()));
        }
    }
    if let Err(e) = fs::create_dir_all(dir) {
        fail(&format!("cannot create {}: {}", dir.display(), e));
    }
    groups
        .iter()
        .enumerate()
        .map(|(i, (_, text))| {
            let path = dir.join(format!("unit{}.cpp", i));
            if let Err(e) = fs::write(&path, text) {
                fail(&format!("cannot write {}: {}", path.display(), e));
            }
            path
        })
        .collect()
}

fn walk(dir: &Path, files: &mut Vec<PathBuf>) {
    let mut dirs = vec![dir.to_path_buf()];
    while let Some(dir) = dirs.pop() {
        let entries = fs::read_dir(&dir)
            .unwrap_or_else(|e| fail(&format!("cannot read {}: {}", dir.display(), e)));
        for entry in entries.flatten() {
            let path = entry.path();
            if path.is_dir() {
                dirs.push(path);
            } else if path
                .extension()
                .map_or(false, |e| e == "cpp" || e == "h" || e == "inc")
            {
                files.push(path);
            }
        }
    }
}

/// The compiler and any arguments that came with it (as in `CXX="ccache g++"`).
fn find_compiler(vars: &Vars, msvc_target: bool) -> (OsString, Vec<OsString>) {
    let given = vars.get("CXX").filter(|cxx| !cxx.trim().is_empty());
    let candidates: Vec<String> = match given {
        Some(cxx) => vec![cxx],
        None if msvc_target => vec!["cl".into(), "clang-cl".into()],
        None => vec!["c++".into(), "g++".into(), "clang++".into()],
    };
    for candidate in &candidates {
        let mut words = candidate.split_whitespace().map(OsString::from);
        let program = words.next().unwrap_or_default();
        let leading: Vec<OsString> = words.collect();
        // `cl` knows no --version and fails without input: that it starts is enough.
        let probe = Command::new(&program)
            .args(&leading)
            .arg(if msvc_target { "/?" } else { "--version" })
            .output();
        if probe.is_ok() {
            return (program, leading);
        }
    }
    fail(&format!(
        "zel_derive needs a C++17 compiler: none was found (tried {}). Install g++ or clang++, or set CXX.",
        candidates.join(", ")
    ))
}

fn prefixed(prefix: &str, path: &Path) -> OsString {
    let mut s = OsString::from(prefix);
    s.push(path);
    s
}

fn compile_all(
    compiler: &OsString,
    flags: &[OsString],
    sources: &[PathBuf],
    objects: &[PathBuf],
    msvc: bool,
    jobs: usize,
) {
    let next = AtomicUsize::new(0);
    let failures = Mutex::new(Vec::new());
    thread::scope(|scope| {
        for _ in 0..jobs.min(sources.len()) {
            scope.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::Relaxed);
                if i >= sources.len() {
                    break;
                }
                if let Err(report) = compile(compiler, flags, &sources[i], &objects[i], msvc) {
                    failures
                        .lock()
                        .unwrap_or_else(|e| e.into_inner())
                        .push(report);
                }
            });
        }
    });
    let failures = failures.into_inner().unwrap_or_else(|e| e.into_inner());
    if !failures.is_empty() {
        fail(&format!(
            "compiling the C++ core failed:\n\n{}",
            failures.join("\n")
        ));
    }
}

fn compile(
    compiler: &OsString,
    flags: &[OsString],
    source: &Path,
    object: &Path,
    msvc: bool,
) -> Result<(), String> {
    if let Some(dir) = object.parent() {
        fs::create_dir_all(dir).map_err(|e| format!("cannot create {}: {}", dir.display(), e))?;
    }
    let mut cmd = Command::new(compiler);
    cmd.args(flags);
    if msvc {
        cmd.arg(prefixed("/Fo", object)).arg(source);
    } else {
        cmd.arg("-c").arg(source).arg("-o").arg(object);
    }
    let output = match cmd.output() {
        Ok(output) => output,
        Err(e) => return Err(format!("cannot run {:?}: {}", cmd, e)),
    };
    if output.status.success() {
        return Ok(());
    }
    Err(failure_report(&cmd, &output))
}

/// A failed command with all it printed (MSVC reports errors on stdout).
fn failure_report(cmd: &Command, output: &Output) -> String {
    format!(
        "{:?} exited with {}\n{}{}",
        cmd,
        output.status,
        String::from_utf8_lossy(&output.stdout),
        String::from_utf8_lossy(&output.stderr)
    )
}

fn archive(vars: &Vars, msvc: bool, lib: &Path, objects: &[PathBuf]) {
    let (candidates, leading): (Vec<String>, Vec<OsString>) = if msvc {
        (
            vec!["lib.exe".into(), "llvm-lib".into()],
            vec!["/NOLOGO".into(), prefixed("/OUT:", lib)],
        )
    } else {
        let ar = vars
            .get("AR")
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
        "no archiver was found (tried {}); install binutils or set AR",
        candidates.join(", ")
    ))
}
