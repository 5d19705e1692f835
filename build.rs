//! Compiles the C++ core (every `cpp/**/*.cpp`) into a static library and
//! links it, with the C++ standard library, into the plug-in.
//!
//! Deliberately free of dependencies: it only needs a C++17 compiler and an
//! archiver, which it runs as child processes. What it builds for comes from
//! cargo's variables, never from `cfg!`, which would describe the machine
//! running this script; only the search for MSVC, which looks at that
//! machine, is Windows-only (`build_windows.rs`).

use std::env;
use std::fs;
use std::io::{self, BufRead};
use std::path::{Path, PathBuf};
use std::process::{self, Command, Output, Stdio};

#[cfg(windows)]
#[path = "build_windows.rs"]
mod windows;

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    // A folder makes cargo look at everything beneath it, new files too; the
    // Rust crate in `src/` is not the script's business.
    println!("cargo:rerun-if-changed=cpp");
    let build = Build::from_cargo();
    let compiler = find_compiler(&build);
    let command = compile_command(&build, &compiler);
    let sources = read_sources(&build.core);
    let parts = unit_count(sources.len());
    let units = unity_texts(sources, parts);
    let lib = build.out.join(if build.msvc_target {
        "zel_core.lib" // the MSVC linker looks for `NAME.lib`, whoever compiled
    } else {
        "libzel_core.a"
    });
    compile_units(&build, &compiler, &command, &units);
    check_objects(&build, &compiler, &command, units.len());
    archive(&build, &compiler, &lib, units.len());
    link(&build);
}

/// What cargo tells the script about the build.
struct Build {
    /// The C++ core's folder.
    core: PathBuf,
    out: PathBuf,
    /// Where the unity files are written and compiled.
    unity: PathBuf,
    target: String,
    /// "HOST" or "TARGET", for the `HOST_CXX` style of variable.
    kind: &'static str,
    msvc_target: bool,
    /// `CARGO_CFG_TARGET_OS` and `_ARCH`.
    os: String,
    arch: String,
}

impl Build {
    fn from_cargo() -> Build {
        let target = var("TARGET");
        let kind = if target == var("HOST") {
            "HOST"
        } else {
            "TARGET"
        };
        let out = PathBuf::from(var("OUT_DIR"));
        Build {
            core: PathBuf::from(var("CARGO_MANIFEST_DIR")).join("cpp"),
            unity: out.join("unity"),
            out,
            msvc_target: cfg("TARGET_ENV") == "msvc",
            os: cfg("TARGET_OS"),
            arch: cfg("TARGET_ARCH"),
            target,
            kind,
        }
    }

    /// Linux's linkers (bfd, gold, lld, mold) take an archive whole without
    /// the symbol index that GNU ar builds slowly through its plugins.
    fn linux(&self) -> bool {
        self.os == "linux"
    }

    /// A tool setting looked up the way the ecosystem does: `NAME_<target>`,
    /// `NAME_<target with underscores>`, `HOST_NAME` or `TARGET_NAME`, `NAME`.
    fn setting(&self, name: &str) -> Option<String> {
        self.setting_named(name).map(|(_, value)| value)
    }

    /// The setting and the name of the variable it came from.
    fn setting_named(&self, name: &str) -> Option<(String, String)> {
        let names = [
            format!("{}_{}", name, self.target),
            format!("{}_{}", name, self.target.replace('-', "_")),
            format!("{}_{}", self.kind, name),
            name.to_string(),
        ];
        let mut found = None;
        for name in &names {
            // Cargo reruns the script when any of them changes, set or not.
            println!("cargo:rerun-if-env-changed={}", name);
            if found.is_none() {
                if let Ok(value) = env::var(name) {
                    found = Some((name.clone(), value));
                }
            }
        }
        found
    }
}

fn var(name: &str) -> String {
    match env::var(name) {
        Ok(value) => value,
        Err(_) => fail(&format!("cargo did not set {}", name)),
    }
}

fn cfg(name: &str) -> String {
    env::var(format!("CARGO_CFG_{}", name)).unwrap_or_default()
}

fn fail(message: &str) -> ! {
    eprintln!("error: {}", message);
    process::exit(1);
}

fn fail_on(doing: &str, path: &Path, e: io::Error) -> ! {
    fail(&format!("cannot {} {}: {}", doing, path.display(), e))
}

fn write(path: &Path, text: &str) {
    if let Err(e) = fs::write(path, text) {
        fail_on("write", path, e);
    }
}

/// Whether `text` is empty or all white space.
fn blank(text: &str) -> bool {
    text.bytes().all(|byte| byte.is_ascii_whitespace())
}

/// Appends the words of `text`, as split at white space.
fn push_words(list: &mut Vec<String>, text: &str) {
    for word in text.split_ascii_whitespace() {
        list.push(word.to_string());
    }
}

/// A command of a program and its arguments, `words` (not empty).
fn command(words: &[String]) -> Command {
    let mut cmd = Command::new(&words[0]);
    cmd.args(&words[1..]);
    cmd
}

struct Compiler {
    /// The program and the arguments that came with it, as in
    /// `CXX="ccache c++"`.
    words: Vec<String>,
    msvc: bool,
    /// The archiver that came with the compiler, if any.
    archiver: Option<String>,
}

fn find_compiler(build: &Build) -> Compiler {
    // A CXX of nothing but white space is no setting.
    let cxx = match build.setting_named("CXX") {
        Some((_, value)) if blank(&value) => None,
        cxx => cxx,
    };
    let candidates = match &cxx {
        Some((_, cxx)) => vec![cxx.as_str()],
        _ if build.msvc_target => {
            #[cfg(windows)]
            if let Some(found) = windows::find_msvc(build) {
                return found;
            }
            vec!["cl", "clang-cl"]
        }
        _ => vec!["c++", "g++", "clang++"],
    };
    for candidate in &candidates {
        // A file's path may hold spaces (C:\Program Files\...); anything else
        // is a program and its arguments, as in `ccache c++`.
        let mut words = Vec::new();
        if Path::new(candidate).is_file() {
            words.push(candidate.to_string());
        } else {
            push_words(&mut words, candidate);
        }
        let mut probe = command(&words);
        // `cl` knows no --version and fails without input: that it starts is
        // enough.
        probe
            .arg(if build.msvc_target { "/?" } else { "--version" })
            .stdin(Stdio::null())
            .stdout(Stdio::null())
            .stderr(Stdio::null());
        if let Err(e) = probe.status() {
            if let Some((name, value)) = &cxx {
                fail(&format!(
                    "{}={:?} names no program that can be run ({}: {}).\n\
                     Set {} to a C++17 compiler, by name or path, or unset it to let zel_derive look for one.",
                    name, value, words[0], e, name
                ));
            }
            continue;
        }
        let name = match Path::new(&words[0]).file_stem() {
            Some(stem) => stem.to_string_lossy().to_lowercase(),
            None => String::new(),
        };
        // The flag style follows the compiler's family, known by its name;
        // only a compiler of unknown name takes the target's.
        let gnu = name.ends_with("++") || name == "gcc" || name == "clang" || name == "cc";
        let msvc = name == "cl" || name == "clang-cl" || (build.msvc_target && !gnu);
        let archiver = if msvc {
            archiver_beside(&words[0])
        } else {
            None
        };
        return Compiler {
            msvc,
            words,
            archiver,
        };
    }
    // A loop, since `[String]::join` costs more to compile than this function.
    let mut tried = String::new();
    if cfg!(windows) && build.msvc_target && cxx.is_none() {
        tried += "Visual Studio through vswhere.exe";
    }
    for candidate in &candidates {
        if !tried.is_empty() {
            tried += ", ";
        }
        tried += &format!("{:?}", candidate);
    }
    let install = if build.msvc_target {
        "- Visual Studio, or its Build Tools, with the \"Desktop development with C++\" workload \
         (https://visualstudio.microsoft.com/downloads/), as rustup asks for; no Developer Prompt \
         is needed"
    } else {
        "- Debian, Ubuntu: sudo apt-get install g++\n\
         - Fedora: sudo dnf install gcc-c++\n\
         - macOS: xcode-select --install\n\
         - Windows GNU (MSYS2): pacman -S mingw-w64-x86_64-gcc"
    };
    fail(&format!(
        "zel_derive needs a C++17 compiler to build its core, and none was found (tried {}).\n\
         Install one, or set CXX to the one to use:\n{}",
        tried, install
    ))
}

/// The archiver beside an MSVC or LLVM compiler at `program`, where each
/// installation has it.
fn archiver_beside(program: &str) -> Option<String> {
    let dir = Path::new(program).parent()?;
    if dir.as_os_str().is_empty() {
        return None; // found on PATH, where the archiver is looked for anyway
    }
    for name in ["lib.exe", "llvm-lib.exe", "llvm-lib"] {
        let path = dir.join(name);
        if path.is_file() {
            return Some(path.to_string_lossy().into_owned());
        }
    }
    None
}

/// The command every unity file is compiled with, but for the file's names:
/// the compiler, its words and its flags.
fn compile_command(build: &Build, compiler: &Compiler) -> Vec<String> {
    let mut command = compiler.words.clone();
    if compiler.msvc {
        let runtime = if cfg("TARGET_FEATURE").split(',').any(|f| f == "crt-static") {
            "/MT"
        } else {
            "/MD"
        };
        for flag in &["/std:c++17", "/EHsc", "/O2", "/nologo", runtime, "/c"] {
            command.push(flag.to_string());
        }
        command.push(format!("/I{}", include_root(build)));
    } else {
        // -Og: the core's plain loops over plain data need little of the
        // optimiser, and -Og compiles faster than -O1 (Clang takes it as -O1).
        for flag in &["-std=c++17", "-fvisibility=hidden", "-Og"] {
            command.push(flag.to_string());
        }
        if build.os != "windows" {
            command.push("-fPIC".to_string());
        }
        if build.os == "macos" {
            // The version rustc builds the plug-in for: ld64 then has no
            // object "built for newer macOS version" to warn of.
            println!("cargo:rerun-if-env-changed=MACOSX_DEPLOYMENT_TARGET");
            let version = match env::var("MACOSX_DEPLOYMENT_TARGET") {
                Ok(version) if !blank(&version) => version,
                _ if build.arch == "aarch64" => "11.0".to_string(),
                _ => "10.12".to_string(),
            };
            command.push(format!("-mmacosx-version-min={}", version));
        }
        command.push("-I".to_string());
        command.push(include_root(build));
    }
    let ours = command.len();
    if let Some(extra) = build.setting("CXXFLAGS") {
        push_words(&mut command, &extra);
    }
    check_flags(build, &command[ours..]);
    command
}

/// Refuses a flag of CXXFLAGS that, coming after the core's own, undoes one
/// the core needs: an older C++ standard, or code that no plug-in (a shared
/// library) can hold.
fn check_flags(build: &Build, flags: &[String]) {
    let mut std = "";
    let mut pic = "";
    for flag in flags {
        if flag.starts_with("-std=") || flag.starts_with("/std:") || flag.starts_with("-std:") {
            std = flag;
        }
        match flag.as_str() {
            "-fpic" | "-fPIC" | "-fpie" | "-fPIE" | "-fno-pic" | "-fno-PIC" | "-fno-pie"
            | "-fno-PIE" => pic = flag,
            _ => {}
        }
    }
    // The last one wins; c++0x and c++1y are the drafts of 11 and 14.
    if let Some("98" | "03" | "0x" | "11" | "1y" | "14") = std.get(std.len().saturating_sub(2)..) {
        fail(&format!(
            "zel_derive's C++ core needs C++17 or later, and {} in CXXFLAGS overrides the core's own \
             C++17 flag. Remove it, or give C++17 or a later standard (such as -std=c++20).",
            std
        ));
    }
    if !pic.is_empty() && pic != "-fpic" && pic != "-fPIC" && build.os != "windows" {
        fail(&format!(
            "{} in CXXFLAGS overrides the core's own -fPIC and makes code that no plug-in (a shared \
             library, which rustc loads) can hold. Remove it from CXXFLAGS.",
            pic
        ));
    }
}

/// `cpp/` as seen from the folder the unity files are compiled in: relative
/// where it can be, so that the command and what the preprocessor prints name
/// no checkout, and a compiler cache can hit for another checkout of the same
/// sources (with the target folder at the same place inside it, as cargo's
/// default is).
fn include_root(build: &Build) -> String {
    if let Err(e) = fs::create_dir_all(&build.unity) {
        fail_on("create", &build.unity, e);
    }
    // Resolved first, since `..` leaves a symbolic link's target, not the link.
    if let (Ok(from), Ok(to)) = (
        fs::canonicalize(&build.unity),
        fs::canonicalize(&build.core),
    ) {
        let mut up = PathBuf::new();
        for base in from.ancestors() {
            if let Ok(rest) = to.strip_prefix(base) {
                if let Some(relative) = up.join(rest).to_str() {
                    return relative.to_string();
                }
                break;
            }
            up.push("..");
        }
    }
    // On another drive, or not UTF-8 on the way there: the absolute path,
    // which is, as cargo's variables are.
    build.core.to_string_lossy().into_owned()
}

/// A `.cpp` file of the core: its path under `cpp/`, with `/` between
/// folders, and its size.
struct Source {
    name: String,
    size: u64,
}

/// Every `.cpp` file under `core`.
fn read_sources(core: &Path) -> Vec<Source> {
    let mut sources = Vec::new();
    add_sources(core, "", &mut sources);
    sources
}

/// Adds the `.cpp` files of `dir`, whose path under `cpp/` is `prefix`, and
/// of the folders beneath it.
fn add_sources(dir: &Path, prefix: &str, sources: &mut Vec<Source>) {
    let entries = match fs::read_dir(dir) {
        Ok(entries) => entries,
        Err(e) => fail_on("read", dir, e),
    };
    for entry in entries {
        let entry = match entry {
            Ok(entry) => entry,
            Err(_) => continue,
        };
        let path = entry.path();
        let name = format!("{}{}", prefix, entry.file_name().to_string_lossy());
        if path.is_dir() {
            add_sources(&path, &(name + "/"), sources);
        } else if name.ends_with(".cpp") {
            let size = match entry.metadata() {
                Ok(meta) => meta.len(),
                Err(e) => fail_on("read", &path, e),
            };
            sources.push(Source { name, size });
        }
    }
}

/// Each source alone would parse the standard headers again, which costs more
/// than its code: the sources are compiled as one unity file per cargo job,
/// up to this many.
const MAX_UNITS: usize = 4;

fn unit_count(sources: usize) -> usize {
    let jobs = match env::var("NUM_JOBS").map(|n| n.parse()) {
        Ok(Ok(jobs)) => jobs,
        _ => 1,
    };
    jobs.min(MAX_UNITS).min(sources).max(1)
}

/// The texts of `parts` unity files that include the `.cpp` sources between
/// them, balanced by size (no other weight predicts a file's compile time
/// better): largest first, each into the smallest file so far. Because
/// sources share a translation unit in some groupings and not in others, a
/// file-local name (`static`, anonymous namespace) must be unique across all
/// of `cpp/`. The includes are relative to the `-I` root, so the same sources
/// give the same texts in any checkout, which lets compiler caches hit.
fn unity_texts(mut left: Vec<Source>, parts: usize) -> Vec<String> {
    let mut texts = Vec::new();
    for _ in 0..parts {
        texts.push(String::new());
    }
    let mut sizes = [0; MAX_UNITS];
    while !left.is_empty() {
        // The largest, the first by name among equals: the texts do not
        // depend on the order the folders were read in. A loop, since the
        // generic sort would be the largest code in this script.
        let mut pick = 0;
        for i in 1..left.len() {
            let (s, best) = (&left[i], &left[pick]);
            if s.size > best.size || (s.size == best.size && s.name < best.name) {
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
        sizes[smallest] += source.size;
        texts[smallest] += &format!("#include \"{}\"\n", source.name);
    }
    texts
}

/// The name of unity file `i`'s object, in `build.unity`.
fn object_name(compiler: &Compiler, i: usize) -> String {
    format!("unit{}.{}", i, if compiler.msvc { "obj" } else { "o" })
}

/// Writes the unity files and compiles them all at once (there are no more
/// of them than cargo's jobs).
fn compile_units(build: &Build, compiler: &Compiler, words: &[String], units: &[String]) {
    let mut running = Vec::new();
    for (i, unit) in units.iter().enumerate() {
        // Named relative to the folder they are compiled in, so that a
        // compiler cache sees the same command from any target directory.
        let source = format!("unit{}.cpp", i);
        let object = object_name(compiler, i);
        write(&build.unity.join(&source), unit);
        // An earlier build's object would hide a compiler that writes none.
        let _ = fs::remove_file(build.unity.join(&object));
        let mut cmd = command(words);
        cmd.current_dir(&build.unity);
        if compiler.msvc {
            cmd.arg(format!("/Fo{}", object)).arg(source);
        } else {
            cmd.arg("-c").arg(source).arg("-o").arg(object);
        }
        cmd.stdin(Stdio::null())
            .stdout(Stdio::piped())
            .stderr(Stdio::piped());
        let child = cmd.spawn();
        running.push((cmd, child));
    }
    let mut failures = String::new();
    // A bad flag fails every unit alike: what the compiler said is shown once.
    let mut first = Vec::new();
    let mut same = 0;
    for (cmd, child) in running {
        match child.and_then(|child| child.wait_with_output()) {
            Ok(output) if output.status.success() => {}
            Ok(output) => {
                // What it said, but for the digit that names its unit's files.
                let mut text = Vec::new();
                for part in &[&output.stdout, &output.stderr] {
                    for &byte in part.iter() {
                        if !(byte.is_ascii_digit() && text.ends_with(b"unit")) {
                            text.push(byte);
                        }
                    }
                }
                if !first.is_empty() && text == first {
                    same += 1;
                } else {
                    failures += &failure_report(&cmd, &output);
                    if first.is_empty() {
                        first = text;
                    }
                }
            }
            Err(e) => failures += &format!("cannot run {:?}: {}\n", cmd, e),
        }
    }
    if same > 0 {
        failures += &format!("{} other unit(s) failed with the same output\n", same);
    }
    if !failures.is_empty() {
        fail(&format!("compiling the C++ core failed:\n\n{}", failures));
    }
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

/// Fails, before rustc's link does with less to say, when an object of the
/// core cannot be part of a plug-in that rustc loads.
fn check_objects(build: &Build, compiler: &Compiler, command: &[String], units: usize) {
    let mut shown = String::new();
    for word in command {
        shown += " ";
        shown += word;
    }
    // The first unit of LLVM bitcode, which not every linker reads.
    let mut unreadable = None;
    for i in 0..units {
        let object = object_name(compiler, i);
        let path = build.unity.join(&object);
        if !path.is_file() {
            fail(&format!(
                "the C++ compiler produced no object: {:?} reported success but wrote no {}, so it is \
                 no C++ compiler. Set CXX to one. The core was compiled with:\n {}",
                compiler.words[0], object, shown
            ));
        }
        let bytes = match fs::read(&path) {
            Ok(bytes) => bytes,
            Err(e) => fail_on("read", &path, e),
        };
        if let Some(found) = foreign_machine(build, &bytes) {
            let why = wrong_architecture(build, &found);
            fail(&format!("{}. The core was compiled with:\n {}", why, shown));
        }
        if let Some((problem, fix)) = unloadable(&bytes) {
            unusable(&object, &problem, fix, &shown);
        }
        if bitcode(&bytes) && unreadable.is_none() {
            unreadable = Some(object);
        }
    }
    // Last: a unit with CFI's checks or a sanitizer says more than bitcode
    // does, and moving to lld would not make it loadable.
    if let Some(object) = unreadable {
        if !linker_reads_bitcode(build) {
            let fix = if build.msvc_target {
                "Remove -flto from CXX or CXXFLAGS, or have rustc link with lld, which reads it: \
                 RUSTFLAGS=\"-C linker=lld-link\"."
            } else {
                "Remove -flto from CXX or CXXFLAGS, or have rustc link with lld, which reads it: \
                 RUSTFLAGS=\"-C link-arg=-fuse-ld=lld\"."
            };
            let problem =
                "holds LLVM bitcode (-flto) and no machine code, which rustc's linker here cannot read";
            unusable(&object, problem, fix, &shown);
        }
    }
}

fn unusable(object: &str, problem: &str, fix: &str, shown: &str) -> ! {
    fail(&format!(
        "the C++ core cannot become a plug-in that rustc loads: {} {}.\n{} \
         The core was compiled with:\n {}",
        object, problem, fix, shown
    ))
}

/// That the C++ compiler builds for `found` (an architecture's name), not
/// for the one rustc runs on, and what to do: for an object's machine here,
/// and for a Developer Prompt's in `build_windows.rs`.
fn wrong_architecture(build: &Build, found: &str) -> String {
    let arch = &build.arch;
    let fix = if build.msvc_target {
        let prompt = match arch.as_str() {
            "x86_64" => "x64",
            "aarch64" => "ARM64",
            other => other,
        };
        format!(
            "Build from the \"{} Native Tools Command Prompt\" of Visual Studio (the plain \
             Developer Command Prompt compiles for x86), or set CXX to a compiler for {}",
            prompt, arch
        )
    } else {
        format!(
            "Set CXX to a compiler for {}, without flags that choose another architecture \
             (-m32, --target, -arch) in CXX or CXXFLAGS",
            arch
        )
    };
    format!(
        "the C++ compiler here builds for {}, but rustc runs on {} and loads only {} plug-ins.\n{}",
        found, arch, arch, fix
    )
}

/// Object formats' numbers of cargo's architectures: ELF's `e_machine`,
/// COFF's `Machine` and Mach-O's `cputype` (0: not in that format).
const MACHINES: [(&str, u32, u32, u32); 9] = [
    ("x86_64", 62, 0x8664, 0x0100_0007),
    ("x86", 3, 0x014c, 7),
    ("aarch64", 183, 0xaa64, 0x0100_000c),
    ("arm", 40, 0x01c4, 12),
    ("riscv64", 243, 0x5064, 0),
    ("powerpc64", 21, 0, 0x0100_0012),
    ("powerpc", 20, 0, 18),
    ("s390x", 22, 0, 0),
    ("loongarch64", 258, 0x6264, 0),
];

/// The architecture the object `bytes` was compiled for, as a name of
/// `MACHINES` or a number, if it is not the host's.
fn foreign_machine(build: &Build, bytes: &[u8]) -> Option<String> {
    let number = |at: usize, size: usize, little: bool| {
        let mut value = 0;
        for k in 0..size {
            let byte = bytes[at + if little { size - 1 - k } else { k }];
            value = value << 8 | u32::from(byte);
        }
        value
    };
    let (column, machine) = if bytes.len() < 20 {
        return None;
    } else if bytes.starts_with(b"\x7fELF") {
        (0, number(18, 2, bytes[5] == 1))
    } else if bytes.starts_with(&[0xcf, 0xfa, 0xed, 0xfe])
        || bytes.starts_with(&[0xce, 0xfa, 0xed, 0xfe])
    {
        (2, number(4, 4, true))
    } else if build.os == "windows" && !bitcode(bytes) {
        // A big-object or link-time-code file has its machine further in.
        let at = if bytes.starts_with(&[0, 0, 0xff, 0xff]) {
            6
        } else {
            0
        };
        (1, number(at, 2, true))
    } else {
        return None;
    };
    let field = |row: &(&str, u32, u32, u32)| [row.1, row.2, row.3][column];
    let mut expected = 0;
    let mut found = format!("machine {:#x}", machine);
    for row in &MACHINES {
        if row.0 == build.arch {
            expected = field(row);
        }
        if field(row) == machine && found.starts_with("machine") {
            found = row.0.to_string();
        }
    }
    if expected == 0 || expected == machine {
        None
    } else {
        Some(found)
    }
}

/// Whether `bytes` are LLVM bitcode (raw, or in Apple's wrapper).
fn bitcode(bytes: &[u8]) -> bool {
    bytes.starts_with(b"BC\xc0\xde") || bytes.starts_with(&[0xde, 0xc0, 0x17, 0x0b])
}

/// Whether `bytes` hold `name` (not empty) anywhere.
fn holds(bytes: &[u8], name: &[u8]) -> bool {
    let mut rest = bytes;
    let mut skipped = Vec::new();
    while rest.read_until(name[0], &mut skipped).unwrap_or(0) > 0 {
        if rest.starts_with(&name[1..]) {
            return true;
        }
        skipped.clear();
    }
    false
}

const SANITIZERS: &str = "Sanitizers (-fsanitize=...) need a runtime that rustc does not load, and GCC's \
     -flto leaves no machine code for rustc's linker (-ffat-lto-objects keeps it): remove such flags \
     from CXX or CXXFLAGS.";

/// What keeps the object `bytes` out of a plug-in that rustc loads, if
/// anything, and what to do: a symbol of a sanitizer's runtime, Clang's
/// control-flow checks, or GCC's LTO bytecode in place of machine code (LLVM
/// bitcode, which some linkers read, `check_objects` weighs last). The
/// core's own code has none of these names, so an object that holds one was
/// made so by the flags.
fn unloadable(bytes: &[u8]) -> Option<(String, &'static str)> {
    const RUNTIMES: [(&str, &str); 5] = [
        ("__asan_", "AddressSanitizer"),
        ("__hwasan_", "HWAddressSanitizer"),
        ("__msan_", "MemorySanitizer"),
        ("__tsan_", "ThreadSanitizer"),
        ("__ubsan_", "UndefinedBehaviorSanitizer"),
    ];
    let needs = |name: &[u8], runtime: &str| {
        let name = String::from_utf8_lossy(name.strip_suffix(&[0]).unwrap_or(name));
        Some((
            format!("needs `{}`, which only {}'s runtime defines", name, runtime),
            SANITIZERS,
        ))
    };
    if bitcode(bytes) {
        // Names in bitcode stand side by side in one table: searched whole.
        if holds(bytes, b"llvm.type.test") {
            return Some((
                "is compiled with Clang's control-flow integrity checks (-fsanitize=cfi...), which \
                 stop rustc with an illegal instruction where the core calls back into Rust"
                    .to_string(),
                "Remove -fsanitize=cfi and its parts from CXX or CXXFLAGS.",
            ));
        }
        for (prefix, runtime) in RUNTIMES {
            if holds(bytes, prefix.as_bytes()) {
                return needs(prefix.as_bytes(), runtime);
            }
        }
        return None;
    }
    // Symbol names stand between zero bytes; `read_until` finds them with the
    // standard library's optimised search, where this script is not optimised.
    let mut rest = bytes;
    let mut name = Vec::new();
    while rest.read_until(0, &mut name).unwrap_or(0) > 0 {
        if name.starts_with(b"__gnu_lto_slim\0") {
            return Some((
                "holds GCC's LTO bytecode and no machine code".to_string(),
                SANITIZERS,
            ));
        }
        for (prefix, runtime) in RUNTIMES {
            if name.starts_with(prefix.as_bytes()) {
                return needs(&name, runtime);
            }
        }
        name.clear();
    }
    None
}

/// Whether the linker rustc runs reads LLVM bitcode: ld64 does through
/// Xcode's libLTO, and lld, which rustc runs by itself for x86_64 Linux from
/// 1.90 on, or where RUSTFLAGS ask for it.
fn linker_reads_bitcode(build: &Build) -> bool {
    if build.os == "macos" {
        return true;
    }
    // As in -C link-arg=-fuse-ld=lld, -C linker=lld-link, -Z linker-features=+lld.
    for flag in env::var("CARGO_ENCODED_RUSTFLAGS")
        .unwrap_or_default()
        .split('\x1f')
    {
        if flag.ends_with("lld") || flag.ends_with("lld-link") {
            return true;
        }
    }
    if build.target != "x86_64-unknown-linux-gnu" {
        return false;
    }
    let version = match Command::new(env::var_os("RUSTC").unwrap_or_default())
        .arg("-V")
        .output()
    {
        Ok(output) => output.stdout,
        Err(_) => return false,
    };
    // The minor version's digits, after "rustc 1.".
    let mut minor = 0;
    for &byte in version.get(8..).unwrap_or(&[]) {
        if !byte.is_ascii_digit() {
            break;
        }
        minor = minor * 10 + u32::from(byte - b'0');
    }
    minor >= 90
}

/// Archives the objects of the `units` unity files as `lib`, with the first
/// archiver that runs.
fn archive(build: &Build, compiler: &Compiler, lib: &Path, units: usize) {
    let _ = fs::remove_file(lib);
    let ar = build.setting("AR").or_else(|| compiler.archiver.clone());
    let candidates = match &ar {
        Some(ar) if !blank(ar) => vec![ar.as_str()],
        _ if build.msvc_target => vec!["lib.exe", "llvm-lib"],
        _ => vec!["ar", "llvm-ar"],
    };
    let mut tried = String::new();
    for program in &candidates {
        let mut cmd = Command::new(program);
        if build.msvc_target {
            cmd.arg("/NOLOGO").arg(format!("/OUT:{}", lib.display()));
        } else {
            cmd.arg(if build.linux() { "crS" } else { "crs" }).arg(lib);
        }
        for i in 0..units {
            cmd.arg(build.unity.join(object_name(compiler, i)));
        }
        match cmd.output() {
            Ok(output) if output.status.success() => return,
            Ok(output) => fail(&failure_report(&cmd, &output)),
            Err(e) => tried += &format!("\n  {:?}: {}", program, e),
        }
    }
    let install = if build.msvc_target {
        "Visual Studio's C++ tools (lib.exe) or LLVM (llvm-lib)"
    } else {
        "binutils"
    };
    fail(&format!(
        "no archiver could be run; install {} or set AR. Tried:{}",
        install, tried
    ))
}

fn link(build: &Build) {
    println!("cargo:rustc-link-search=native={}", build.out.display());
    if build.linux() {
        println!("cargo:rustc-link-lib=static:+whole-archive=zel_core");
    } else {
        println!("cargo:rustc-link-lib=static=zel_core");
    }
    let os = build.os.as_str();
    // A symbol nothing defines then fails here, not as E0463 in every crate
    // that uses the plug-in. Not on the BSDs: FreeBSD's and DragonFly's
    // `environ`, which Rust's std uses, is the executable's, OpenBSD links
    // no shared library against libc, and NetBSD is not checked.
    if let "linux" | "android" | "illumos" | "solaris" = os {
        println!("cargo:rustc-link-arg=-Wl,-z,defs");
    }
    let stdlib = match build.setting("CXXSTDLIB") {
        Some(name) => name,
        None if build.msvc_target => String::new(),
        None if os == "android" => "c++_shared".to_string(),
        // Else the plug-in needs MinGW's DLLs on PATH wherever rustc or
        // rust-analyzer loads it; std links libgcc and winpthread statically.
        None if os == "windows" => "static=stdc++".to_string(),
        None if cfg("TARGET_VENDOR") == "apple" || os == "freebsd" || os == "openbsd" => {
            "c++".to_string()
        }
        None => "stdc++".to_string(),
    };
    if !stdlib.is_empty() {
        println!("cargo:rustc-link-lib={}", stdlib);
    }
}
