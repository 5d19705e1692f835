//! The `zel-expand` command, run as a user runs it.
//!
//! The binary comes from `ZEL_EXPAND` when set, otherwise it is built with
//! CMake into this test's scratch directory (CMake is required).

use std::collections::BTreeMap;
use std::fs;
use std::io::Write;
use std::path::{Path, PathBuf};
use std::process::{Command, Output, Stdio};
use std::sync::Mutex;

mod support;

// Their layout is what they test: rustfmt must leave them alone.
#[rustfmt::skip]
#[path = "fixtures/expand/recorded.rs"]
mod recorded;
#[rustfmt::skip]
#[path = "fixtures/expand/recorded_crlf.rs"]
mod recorded_crlf;

/// The crate's derives, as `src/lib.rs` declares them.
fn derives() -> Vec<String> {
    let lib = fs::read_to_string(support::root().join("src/lib.rs")).unwrap();
    let names: Vec<String> = lib
        .split("#[proc_macro_derive(")
        .skip(1)
        .map(|rest| {
            let end = rest.find([',', ')']).unwrap();
            rest[..end].trim().to_string()
        })
        .collect();
    assert!(!names.is_empty(), "no derive found in src/lib.rs");
    names
}

/// How many of the crate's derives the `#[derive(...)]` lists in `source`
/// name (a list may span lines).
fn derive_uses(source: &str, derives: &[String]) -> usize {
    source
        .split("#[derive(")
        .skip(1)
        .filter_map(|rest| rest.find(")]").map(|end| (&rest[..end], &rest[end..])))
        // In a `macro_rules!` body the type is named by a metavariable: the
        // tool sees no definition there.
        .filter(|(_, after)| !names_a_metavariable(after))
        .flat_map(|(list, _)| list.split(','))
        .filter(|d| {
            derives
                .iter()
                .any(|ours| ours == d.trim().rsplit("::").next().unwrap())
        })
        .count()
}

fn names_a_metavariable(item: &str) -> bool {
    ["struct ", "enum ", "union "]
        .iter()
        .filter_map(|k| item.find(k).map(|i| i + k.len()))
        .min()
        .map_or(false, |i| item[i..].starts_with('$'))
}

fn scratch(name: &str) -> PathBuf {
    let dir = support::scratch("expand_tool").join(name);
    fs::create_dir_all(&dir).unwrap();
    dir
}

static BINARY: Mutex<Option<PathBuf>> = Mutex::new(None);

/// The binary under test, built once per test run.
fn zel_expand() -> PathBuf {
    // A panic while building poisons the lock; the next test then tries again.
    let mut binary = BINARY
        .lock()
        .unwrap_or_else(|poisoned| poisoned.into_inner());
    if let Some(path) = &*binary {
        return path.clone();
    }
    let path = match std::env::var_os("ZEL_EXPAND") {
        Some(path) => PathBuf::from(path),
        None => build_with_cmake(),
    };
    assert!(path.is_file(), "zel-expand not found at {}", path.display());
    *binary = Some(path.clone());
    path
}

fn build_with_cmake() -> PathBuf {
    let build = scratch("cmake-build");
    let jobs = std::thread::available_parallelism()
        .map(|n| n.get())
        .unwrap_or(2);
    let steps: [Vec<String>; 2] = [
        vec![
            "-S".into(),
            support::root().display().to_string(),
            "-B".into(),
            build.display().to_string(),
            "-DCMAKE_BUILD_TYPE=Release".into(),
        ],
        vec![
            "--build".into(),
            build.display().to_string(),
            "--target".into(),
            "zel-expand".into(),
            "-j".into(),
            jobs.to_string(),
        ],
    ];
    for args in &steps {
        let out = Command::new("cmake")
            .args(args)
            .output()
            .unwrap_or_else(|e| panic!("cannot run cmake (needed to build zel-expand): {}", e));
        assert!(
            out.status.success(),
            "cmake {:?} failed:\n{}{}",
            args,
            String::from_utf8_lossy(&out.stdout),
            String::from_utf8_lossy(&out.stderr)
        );
    }
    build.join("tools").join("zel-expand")
}

struct Run {
    status: Option<i32>,
    stdout: String,
    stderr: String,
}

fn run(args: &[&str], stdin: &[u8]) -> Run {
    run_in(&support::root(), args, stdin)
}

fn run_in(dir: &Path, args: &[&str], stdin: &[u8]) -> Run {
    let mut child = Command::new(zel_expand())
        .args(args)
        .current_dir(dir)
        .stdin(Stdio::piped())
        .stdout(Stdio::piped())
        .stderr(Stdio::piped())
        .spawn()
        .expect("cannot start zel-expand");
    let mut input = child.stdin.take().unwrap();
    let data = stdin.to_vec();
    // Written from a thread, so a large input cannot block against the output.
    let writer = std::thread::spawn(move || {
        let _ = input.write_all(&data);
    });
    let out: Output = child.wait_with_output().unwrap();
    writer.join().unwrap();
    Run {
        status: out.status.code(),
        stdout: String::from_utf8_lossy(&out.stdout).into_owned(),
        stderr: String::from_utf8_lossy(&out.stderr).into_owned(),
    }
}

/// Runs on `source` given on standard input, without rustfmt.
fn run_source(source: &str, extra: &[&str]) -> Run {
    let mut args = vec!["--no-rustfmt"];
    args.extend_from_slice(extra);
    args.push("-");
    run(&args, source.as_bytes())
}

// ---- the tokens: the C++ lexer against the compiler ----

/// `== Name` blocks of `--dump-tokens` output.
fn dump_blocks(text: &str) -> BTreeMap<String, String> {
    let mut blocks = BTreeMap::new();
    let mut current: Option<(String, String)> = None;
    for line in text.lines() {
        if let Some(name) = line.strip_prefix("== ") {
            if let Some((n, d)) = current.take() {
                assert!(blocks.insert(n.clone(), d).is_none(), "{} dumped twice", n);
            }
            current = Some((name.to_string(), String::new()));
        } else {
            let block = current
                .as_mut()
                .expect("token lines before the first `==` header");
            block.1.push_str(line);
            block.1.push('\n');
        }
    }
    if let Some((n, d)) = current {
        assert!(blocks.insert(n.clone(), d).is_none(), "{} dumped twice", n);
    }
    blocks
}

fn recorded_map(recorded: &[(&str, &str)]) -> BTreeMap<String, String> {
    recorded
        .iter()
        .map(|(n, d)| (n.to_string(), d.to_string()))
        .collect()
}

fn compare_tokens(file: &str, compiler: BTreeMap<String, String>) {
    let r = run(&["--dump-tokens", "--derive", "Record", file], b"");
    assert_eq!(r.status, Some(0), "{}", r.stderr);
    let ours = dump_blocks(&r.stdout);
    assert_eq!(
        ours.keys().collect::<Vec<_>>(),
        compiler.keys().collect::<Vec<_>>(),
        "{}: the definitions found differ from those the compiler recorded",
        file
    );
    let mut faults = Vec::new();
    for (name, theirs) in &compiler {
        let mine = &ours[name];
        if mine != theirs {
            let (mut a, mut b) = (theirs.lines(), mine.lines());
            let mut line = 1;
            loop {
                match (a.next(), b.next()) {
                    (Some(x), Some(y)) if x == y => line += 1,
                    (x, y) => {
                        faults.push(format!(
                            "{}: token {} differs:\n  compiler:   {}\n  zel-expand: {}",
                            name,
                            line,
                            x.unwrap_or("<end>"),
                            y.unwrap_or("<end>")
                        ));
                        break;
                    }
                }
            }
        }
    }
    assert!(faults.is_empty(), "{}:\n{}", file, faults.join("\n"));
}

#[test]
fn lexes_definitions_as_the_compiler_does() {
    compare_tokens(
        "tests/fixtures/expand/recorded.rs",
        recorded_map(recorded::ALL),
    );
}

#[test]
fn reads_crlf_line_ends_as_the_compiler_does() {
    let text = fs::read(support::root().join("tests/fixtures/expand/recorded_crlf.rs")).unwrap();
    assert!(
        text.windows(2).any(|w| w == b"\r\n"),
        "recorded_crlf.rs lost its CR LF line ends (see its .gitattributes)"
    );
    compare_tokens(
        "tests/fixtures/expand/recorded_crlf.rs",
        recorded_map(recorded_crlf::ALL),
    );
}

#[test]
fn lexes_newer_tokens_as_the_compiler_does() {
    // This crate supports older Rust, which cannot even lex these tokens:
    // they are recorded by a crate of their own, when the toolchain can.
    match support::rustc_minor() {
        Some(minor) if minor >= 83 => {}
        _ => {
            support::skipped("expand_tool: recorded_modern.rs needs Rust 1.83");
            return;
        }
    }
    let file = "tests/fixtures/expand/recorded_modern.rs";
    let dir = scratch("modern");
    let manifest =
        format!(
        "[package]\nname = \"zel_expand_tokens_modern\"\nversion = \"0.0.0\"\nedition = \"2021\"\n\
         publish = false\n\n[dependencies]\ntoken_recorder = {{ path = {:?} }}\n\n[workspace]\n",
        support::root().join("tests/token_recorder").display().to_string()
    );
    let main = format!(
        "#[path = {:?}]\nmod recorded;\n\
         fn main() {{\n    for (name, dump) in recorded::ALL {{\n        print!(\"== {{}}\\n{{}}\", name, dump);\n    }}\n}}\n",
        support::root().join(file).display().to_string()
    );
    fs::create_dir_all(dir.join("src")).unwrap();
    fs::write(dir.join("Cargo.toml"), manifest).unwrap();
    fs::write(dir.join("src/main.rs"), main).unwrap();
    let out = support::cargo()
        .args(["run", "--quiet", "--offline", "--manifest-path"])
        .arg(dir.join("Cargo.toml"))
        .env("CARGO_TARGET_DIR", scratch("modern-target"))
        .output()
        .expect("cannot run cargo");
    assert!(
        out.status.success(),
        "recording failed:\n{}",
        String::from_utf8_lossy(&out.stderr)
    );
    compare_tokens(file, dump_blocks(&String::from_utf8(out.stdout).unwrap()));
}

// ---- the output: pasted in place of the derives, it behaves the same ----

/// One derive's result in the expander's output.
struct Section {
    header: String,
    /// Where the item starts, past its attributes.
    path: String,
    line: usize,
    code: String,
}

fn sections(output: &str) -> Vec<Section> {
    let mut out: Vec<Section> = Vec::new();
    for line in output.lines() {
        // "// Derive for Name (path:line:column)", then ": error: ..." if it failed.
        let place = line
            .strip_prefix("// ")
            .and_then(|rest| rest.split_once(" for "))
            .and_then(|(_, rest)| rest.split_once(" ("))
            .and_then(|(_, rest)| rest.split_once(')'))
            .filter(|(_, after)| after.is_empty() || after.starts_with(": "))
            .and_then(|(place, _)| {
                let mut parts = place.rsplitn(3, ':');
                let _column = parts.next()?;
                let line = parts.next()?.parse::<usize>().ok()?;
                Some((parts.next()?.to_string(), line))
            });
        match place {
            Some((path, l)) => out.push(Section {
                header: line.to_string(),
                path,
                line: l,
                code: String::new(),
            }),
            None => {
                let section = out.last_mut().expect("code before the first header");
                section.code.push_str(line);
                section.code.push('\n');
            }
        }
    }
    out
}

/// `#[derive(...)]` without the zel_derive derives (nothing left: no line).
fn without_our_derives(line: &str, ours: &[String]) -> Option<String> {
    let trimmed = line.trim_start();
    if trimmed.starts_with("#[zel_traits") {
        return None;
    }
    let list = match trimmed
        .strip_prefix("#[derive(")
        .and_then(|r| r.strip_suffix(")]"))
    {
        Some(list) => list,
        None => return Some(line.to_string()),
    };
    let kept: Vec<&str> = list
        .split(',')
        .map(str::trim)
        .filter(|d| !d.is_empty() && !ours.iter().any(|o| o == d.rsplit("::").next().unwrap()))
        .collect();
    if kept.is_empty() {
        return None;
    }
    let indent = &line[..line.len() - trimmed.len()];
    Some(format!("{}#[derive({})]", indent, kept.join(", ")))
}

/// The fixture's source with every expansion put just before its definition
/// (above the attributes and doc comment, whose lines the header skips).
fn pasted_source(source: &str, expansion: &str) -> String {
    let mut by_line: BTreeMap<usize, String> = BTreeMap::new();
    for s in sections(expansion) {
        by_line.entry(s.line).or_default().push_str(&s.code);
    }
    let ours = derives();
    let mut out: Vec<String> = Vec::new();
    // Where the attribute lines just above the current line begin in `out`.
    let mut attributes_start = 0;
    for (i, line) in source.lines().enumerate() {
        if let Some(code) = by_line.remove(&(i + 1)) {
            out.insert(attributes_start, code);
        }
        let trimmed = line.trim_start();
        let is_attribute = trimmed.starts_with("#[") || trimmed.starts_with("///");
        if let Some(line) = without_our_derives(line, &ours) {
            out.push(line + "\n");
        }
        if !is_attribute {
            attributes_start = out.len();
        }
    }
    assert!(
        by_line.is_empty(),
        "expansions for lines past the end: {:?}",
        by_line.keys()
    );
    out.concat()
}

/// Builds and runs a copy of the fixture crate with `main` as its source.
fn run_fixture(variant: &str, main: &str, target: &Path) -> String {
    let mut fixture = support::FixtureCopy::read("expand", &[]);
    fixture.replace_manifest_line(
        "name = \"zel_expand_fixture\"",
        &format!("name = \"zel_expand_fixture_{}\"", variant),
    );
    fixture.set_file("src/main.rs", main);
    let manifest = fixture.write(&scratch(variant));
    let out = support::cargo()
        .args(["run", "--quiet", "--offline", "--manifest-path"])
        .arg(manifest)
        .env("CARGO_TARGET_DIR", target)
        .output()
        .expect("cannot run cargo");
    assert!(
        out.status.success(),
        "the {} fixture failed to build or run:\n{}\nsource:\n{}",
        variant,
        String::from_utf8_lossy(&out.stderr),
        main
    );
    String::from_utf8(out.stdout).unwrap()
}

#[test]
fn pasted_expansion_behaves_like_the_derives() {
    let file = "tests/fixtures/expand/src/main.rs";
    let source = fs::read_to_string(support::root().join(file)).unwrap();
    let target = scratch("fixture-target");
    let expected = run_fixture("derived", &source, &target);
    assert!(
        expected.lines().count() > 10,
        "the fixture printed too little:\n{}",
        expected
    );

    let wanted = derive_uses(&source, &derives());
    for (variant, args) in [("rustfmt", &[][..]), ("plain", &["--no-rustfmt"][..])] {
        let mut argv = args.to_vec();
        argv.push(file);
        let r = run(&argv, b"");
        assert_eq!(r.status, Some(0), "{}", r.stderr);
        assert_eq!(
            sections(&r.stdout).len(),
            wanted,
            "one section per derive:\n{}",
            r.stdout
        );
        let pasted = pasted_source(&source, &r.stdout);
        assert!(
            !pasted.contains("zel_derive::Z"),
            "a derive was left in:\n{}",
            pasted
        );
        let got = run_fixture(variant, &pasted, &target);
        assert_eq!(
            got, expected,
            "the {} expansion behaves differently",
            variant
        );
    }
}

// ---- whole folders ----

/// The `.rs` files beneath `dir`, as the tool walks them (hidden names skipped).
fn rust_files(dir: &Path) -> Vec<PathBuf> {
    let mut files = Vec::new();
    for entry in fs::read_dir(dir).unwrap() {
        let path = entry.unwrap().path();
        if path.file_name().unwrap().to_string_lossy().starts_with('.') {
            continue;
        }
        if fs::symlink_metadata(&path).unwrap().is_dir() {
            files.extend(rust_files(&path));
        } else if path.extension().map_or(false, |e| e == "rs") {
            files.push(path);
        }
    }
    files.sort();
    files
}

#[test]
fn folders_expand_every_derive_beneath_them() {
    let ours = derives();
    let demo = support::root().join("examples/demo");
    // (working folder, argument, the status: the failures fixture fails on purpose)
    let cases: [(&Path, &str, i32); 2] =
        [(&demo, "src/", 0), (&support::root(), "tests/fixtures", 1)];
    let mut expanded = std::collections::BTreeSet::new();
    for (dir, arg, status) in cases {
        let r = run_in(dir, &["--no-rustfmt", arg], b"");
        assert_eq!(r.status, Some(status), "{}: {}", arg, r.stderr);
        let found = sections(&r.stdout);

        // One section per derive named in the files, in the order of the
        // files' paths and then of their lines.
        let files = rust_files(&dir.join(arg));
        let uses: usize = files
            .iter()
            .map(|f| derive_uses(&fs::read_to_string(f).unwrap(), &ours))
            .sum();
        assert_eq!(found.len(), uses, "{}:\n{}", arg, r.stdout);
        let places: Vec<(PathBuf, usize)> = found
            .iter()
            .map(|s| (PathBuf::from(&s.path), s.line))
            .collect();
        let mut sorted = places.clone();
        sorted.sort();
        assert_eq!(places, sorted, "{}", arg);
        for s in &found {
            assert!(files.contains(&dir.join(&s.path)), "{}", s.header);
        }

        // What did not fail comes out as code.
        for s in found.iter().filter(|s| !s.header.contains("): error: ")) {
            assert!(
                s.code.contains("impl ") || s.code.contains("impl<"),
                "{}:\n{}",
                s.header,
                s.code
            );
            expanded.insert(s.header[3..].split(' ').next().unwrap().to_string());
        }

        // Each failure is one the fixture marks where it points (`//~ ERROR`
        // on its line, `//~^` below it), at the marker's token if it names
        // one, and a file walked into says nothing when it derives nothing.
        for e in r.stderr.lines() {
            let (place, what) = e
                .split_once(": error: ")
                .unwrap_or_else(|| panic!("{}: unexpected: {}", arg, e));
            let mut parts = place.rsplitn(3, ':');
            let column: usize = parts.next().unwrap().parse().unwrap();
            let (line, path) = (parts.next().unwrap(), parts.next().unwrap());
            let text = fs::read_to_string(dir.join(path)).unwrap();
            let lines: Vec<&str> = text.lines().collect();
            let at = line.parse::<usize>().unwrap() - 1;
            let code = lines[at].split("//~").next().unwrap();
            let markers = lines[at..]
                .iter()
                .enumerate()
                .take_while(|(k, l)| *k == 0 || l.trim_start().starts_with("//~^"))
                .filter_map(|(_, l)| l.split_once("//~").map(|(_, m)| m));
            // `what` is "Derive for Name: message".
            let said = what.split_once(": ").map_or("", |(_, m)| m);
            let points_here = |marker: &str| {
                let token = marker
                    .split_once("at `")
                    .and_then(|(_, rest)| rest.split_once("`: "))
                    .map(|(token, _)| token);
                marker.contains(said)
                    && token.map_or(true, |t| {
                        code.find(t).map(|i| code[..i].chars().count() + 1) == Some(column)
                    })
            };
            let found = markers.clone().any(points_here);
            assert!(!said.is_empty() && found, "{}: unexpected: {}", arg, e);
        }
    }
    // Between them, the two trees use every derive.
    assert_eq!(expanded, ours.into_iter().collect());
}

#[test]
fn each_path_in_turn() {
    let empty = scratch("empty-folder");
    let empty_arg = empty.display().to_string();
    let many = "tests/fixtures/many_variants.rs";
    let recorded = "tests/fixtures/expand/recorded.rs";
    let missing = "tests/fixtures/no-such-file.rs";
    let r = run(&["--no-rustfmt", many, missing, recorded, &empty_arg], b"");
    // What could be read is expanded; the path that could not gives 2.
    assert_eq!(r.status, Some(2), "{}", r.stderr);
    let found: Vec<String> = sections(&r.stdout).into_iter().map(|s| s.header).collect();
    assert_eq!(
        found,
        [
            format!("// FromPrimitive for Many ({}:4:1)", many),
            format!("// ToPrimitive for Many ({}:4:1)", many),
            format!("// FromPrimitive for ManyKinds ({}:4109:1)", many),
            format!("// ToPrimitive for ManyKinds ({}:4109:1)", many),
        ]
    );
    // The messages in the order of the paths, a note for each named path
    // without derives.
    let starts = [
        format!("zel-expand: cannot open `{}`: ", missing),
        format!(
            "{}: note: no struct, enum or union here derives any of ",
            recorded
        ),
        format!("{}: note: no `.rs` file here", empty_arg),
    ];
    let err: Vec<&str> = r.stderr.lines().collect();
    assert_eq!(err.len(), starts.len(), "{}", r.stderr);
    for (line, start) in err.iter().zip(&starts) {
        assert!(line.starts_with(start.as_str()), "{}", r.stderr);
    }
}

// ---- failures and the command line ----

#[test]
fn failing_definitions_are_reported_where_they_are() {
    let source = "use zel_derive::{One, Zero};\n\
                  \n\
                  #[derive(Zero)]\n\
                  struct Named { a: u8, b: u8 }\n\
                  \n\
                  /// Fine.\n\
                  #[derive(Zero)] struct Fine(u8);\n\
                  \n\
                  #[derive(Clone,   zel_derive::One)]\n\
                  enum E { A }\n\
                  #[derive(Zero)]\n\
                  #[zel_traits = 5]\n\
                  struct BadPath(u8);\n";
    let r = run_source(source, &[]);
    assert_eq!(r.status, Some(1), "{}", r.stderr);
    assert_eq!(
        r.stderr,
        "<stdin>:3:10: error: Zero for Named: This trait can only be derived for newtypes\n\
         <stdin>:9:19: error: One for E: This trait can only be derived for newtypes\n\
         <stdin>:12:16: error: Zero for BadPath: #[zel_traits] attribute value must be a str\n"
    );
    // What did expand still comes out, in source order, with the failures
    // noted; each header names the item's own line, past its doc comment and
    // attributes.
    let headers: Vec<&str> = r.stdout.lines().filter(|l| l.starts_with("// ")).collect();
    assert_eq!(
        headers,
        [
            "// Zero for Named (<stdin>:4:1): error: This trait can only be derived for newtypes",
            "// Zero for Fine (<stdin>:7:17)",
            "// One for E (<stdin>:10:1): error: This trait can only be derived for newtypes",
            "// Zero for BadPath (<stdin>:13:1): error: #[zel_traits] attribute value must be a str",
        ]
    );
    assert!(
        r.stdout.contains("impl _zel_traits::Zero for Fine"),
        "{}",
        r.stdout
    );
}

#[test]
fn parse_errors_point_at_the_offending_token() {
    // Columns count characters, not bytes.
    let r = run_source("// é\n#[derive(Zero)]\nstruct S(u8) é;\n", &[]);
    assert_eq!(r.status, Some(1), "{}", r.stderr);
    let first = r.stderr.lines().next().unwrap_or("");
    assert!(
        first.starts_with("<stdin>:3:14: error: Zero for S: "),
        "{}",
        r.stderr
    );
}

#[test]
fn sources_that_do_not_lex_fail_with_their_position() {
    let cases: [(&[u8], &str); 6] = [
        (
            b"#[derive(Zero)]\nstruct S(u8);\nconst X: &str = \"abc;\n",
            "<stdin>:3:17: error: unterminated double quote string\n",
        ),
        (
            b"fn f() {\n    (1, 2];\n}\n",
            "<stdin>:2:10: error: mismatched closing delimiter: `]`\n",
        ),
        (
            b"mod m {\n  fn f() {}\n",
            "<stdin>:1:7: error: unclosed delimiter\n",
        ),
        (
            b"struct S;\n}\n",
            "<stdin>:2:1: error: unexpected closing delimiter: `}`\n",
        ),
        (
            b"/* never closed\n#[derive(Zero)] struct S(u8);",
            "<stdin>:1:1: error: unterminated block comment\n",
        ),
        (
            b"const A: u8 = 1;\nconst \xff: u8 = 2;\n",
            "<stdin>:2:7: error: invalid utf-8 in source\n",
        ),
    ];
    for (source, message) in cases {
        let r = run(&["--no-rustfmt", "-"], source);
        assert_eq!(r.status, Some(1), "{:?}", String::from_utf8_lossy(source));
        assert_eq!(r.stderr, message);
        assert_eq!(r.stdout, "");
    }
}

#[test]
fn files_without_derives_print_nothing() {
    for source in [
        "",
        "fn main() {}\n",
        "#[derive(Debug, Clone)]\nstruct S;\n",
        "macro_rules! m { () => { #[derive(Zero)] struct S(u8); } }\n",
    ] {
        let r = run_source(source, &[]);
        assert_eq!(r.status, Some(0), "{:?}: {}", source, r.stderr);
        assert_eq!(r.stdout, "", "{:?}", source);
        assert!(
            r.stderr.contains("note: no struct, enum or union"),
            "{:?}: {}",
            source,
            r.stderr
        );
    }
}

#[test]
fn derive_option_restricts_the_output() {
    let source = "#[derive(Zero, One, zel_derive::ZelOps)] struct W(u8);\n";
    let r = run_source(source, &["--derive", "One", "--derive=ZelOps"]);
    assert_eq!(r.status, Some(0), "{}", r.stderr);
    let headers: Vec<&str> = r.stdout.lines().filter(|l| l.starts_with("// ")).collect();
    assert_eq!(
        headers,
        [
            "// One for W (<stdin>:1:42)",
            "// ZelOps for W (<stdin>:1:42)"
        ]
    );
    let r = run_source(source, &["--derive", "Float"]);
    assert_eq!((r.status, r.stdout.as_str()), (Some(0), ""));
}

#[test]
fn unusable_arguments_and_files_exit_2() {
    let cases: [(&[&str], &str); 6] = [
        (&["--frobnicate"], "unknown option `--frobnicate`"),
        (&["--derive"], "`--derive` needs a derive name"),
        (&["--derive", "Debug", "-"], "unknown derive `Debug`"),
        (&["-", "-"], "standard input (`-`) given more than once"),
        (
            &["tests/fixtures/expand/no-such-file.rs"],
            "cannot open `tests/fixtures/expand/no-such-file.rs`",
        ),
        (&["-x"], "unknown option `-x`"),
    ];
    for (args, message) in cases {
        let r = run(args, b"");
        assert_eq!(r.status, Some(2), "{:?}", args);
        assert!(r.stderr.contains(message), "{:?}: {}", args, r.stderr);
        assert_eq!(r.stdout, "", "{:?}", args);
    }
}

#[test]
fn help_and_version() {
    let r = run(&["--help"], b"");
    assert_eq!(r.status, Some(0));
    assert!(r.stdout.starts_with("Usage: zel-expand"), "{}", r.stdout);
    // The tool's list comes from the core's table, the crate's from its
    // entry points: they must name the same derives.
    let listed = r
        .stdout
        .lines()
        .skip_while(|l| !l.ends_with("derives one of:"))
        .nth(1)
        .unwrap_or("");
    let mut listed: Vec<&str> = listed.split(',').map(str::trim).collect();
    let mut ours = derives();
    listed.sort_unstable();
    ours.sort_unstable();
    assert_eq!(listed, ours, "{}", r.stdout);
    let r = run(&["--version"], b"");
    assert_eq!(r.status, Some(0));
    assert_eq!(
        r.stdout,
        format!("zel-expand {}\n", env!("CARGO_PKG_VERSION"))
    );
}

/// A `rustfmt` that fails one way or another must not change the output.
#[cfg(unix)]
#[test]
fn falls_back_to_its_own_layout_when_rustfmt_fails() {
    use std::os::unix::fs::PermissionsExt;
    let file = "tests/fixtures/expand/src/main.rs";
    let plain = run(&["--no-rustfmt", file], b"");
    assert_eq!(plain.status, Some(0), "{}", plain.stderr);
    for (name, script) in [
        (
            "fails",
            "#!/bin/sh\ncat >/dev/null\necho broken >&2\nexit 1\n",
        ),
        ("silent", "#!/bin/sh\ncat >/dev/null\nexit 0\n"),
        ("deaf", "#!/bin/sh\nexit 0\n"),
    ] {
        let dir = scratch(&format!("fake-rustfmt-{}", name));
        let fake = dir.join("rustfmt");
        fs::write(&fake, script).unwrap();
        fs::set_permissions(&fake, fs::Permissions::from_mode(0o755)).unwrap();
        let out = Command::new(zel_expand())
            .arg(file)
            .current_dir(support::root())
            .env("PATH", &dir)
            .output()
            .unwrap();
        assert_eq!(out.status.code(), Some(0), "{}", name);
        assert_eq!(
            String::from_utf8_lossy(&out.stdout),
            plain.stdout,
            "{}",
            name
        );
    }
    // Not on PATH at all.
    let empty = scratch("empty-path");
    let out = Command::new(zel_expand())
        .arg(file)
        .current_dir(support::root())
        .env("PATH", &empty)
        .output()
        .unwrap();
    assert_eq!(String::from_utf8_lossy(&out.stdout), plain.stdout);
}

#[test]
fn reads_a_file_or_standard_input_alike() {
    let file = "tests/fixtures/expand/src/main.rs";
    let source = fs::read(support::root().join(file)).unwrap();
    let from_file = run(&["--no-rustfmt", file], b"");
    let from_stdin = run(&["--no-rustfmt"], &source);
    assert_eq!(from_file.status, Some(0), "{}", from_file.stderr);
    assert_eq!(from_file.stdout.replace(file, "<stdin>"), from_stdin.stdout);
}

#[test]
fn survives_deep_nesting_and_large_input() {
    let depth = 100_000;
    let mut source = String::from("fn f() {\n");
    source.push_str(&"(".repeat(depth));
    source.push_str(&")".repeat(depth));
    source.push_str(";\n#[derive(Zero)] struct Inner(u8);\n}\n");
    source.push_str("#[derive(Zero)] struct Deep(");
    source.push_str(&"[".repeat(depth));
    source.push_str("u8");
    source.push_str(&"; 1]".repeat(depth));
    source.push_str(");\n");
    let r = run_source(&source, &[]);
    assert!(
        r.status == Some(0) || r.status == Some(1),
        "killed by a signal: {}",
        r.stderr
    );
    assert!(
        r.stdout.contains("impl _zel_traits::Zero for Inner"),
        "{}",
        r.stderr
    );
    assert!(
        r.stdout.contains("// Zero for Deep (<stdin>:5:17)"),
        "{}",
        r.stderr
    );
    // Indentation stops growing: the output stays near the input's size.
    assert!(
        r.stdout.len() < 16 * source.len(),
        "{} bytes of output",
        r.stdout.len()
    );

    let many: String = (0..2000)
        .map(|i| format!("#[derive(Zero, One)] struct W{}(u{});\n", i, 8 << (i % 4)))
        .collect();
    let r = run(&["--derive", "Zero", "-"], many.as_bytes());
    assert_eq!(r.status, Some(0), "{}", r.stderr);
    assert_eq!(
        r.stdout.matches("impl _zel_traits::Zero for W").count(),
        2000
    );
    assert!(r.stdout.contains("// Zero for W1999 (<stdin>:2000:22)"));
}
