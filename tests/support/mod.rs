//! Helpers for the tests that build crates of their own: copies of the
//! fixture crates, the cargo that runs the tests, and the compiler's
//! diagnostics read from its JSON messages.

// Each test file takes the part it needs.
#![allow(dead_code)]

pub mod json;

use json::Json;
use std::fs;
use std::io::Write;
use std::path::{Path, PathBuf};
use std::process::Command;

/// The repository's root.
pub fn root() -> PathBuf {
    PathBuf::from(env!("CARGO_MANIFEST_DIR"))
}

/// A path in the tests' scratch directory.
pub fn scratch(name: &str) -> PathBuf {
    Path::new(env!("CARGO_TARGET_TMPDIR")).join(name)
}

/// The cargo running the tests, for a fixture built for its own sake: none
/// of this crate's settings apply to it.
pub fn cargo() -> Command {
    let mut cmd = Command::new(env!("CARGO"));
    cmd.env_remove("CARGO_TARGET_DIR");
    cmd
}

/// The minor version in the second word of what `cmd` prints (`rustc
/// 1.63.0` and `clippy 0.1.63` both give 63).
pub fn minor_version(mut cmd: Command) -> Option<u32> {
    let out = cmd.output().ok().filter(|o| o.status.success())?;
    let text = String::from_utf8_lossy(&out.stdout).into_owned();
    let version = text.split_whitespace().nth(1)?;
    let mut parts = version.split('.');
    let major: u32 = parts.next()?.parse().ok()?;
    let minor: u32 = parts.next()?.parse().ok()?;
    Some(if major == 0 {
        parts.next()?.parse().ok()?
    } else {
        minor
    })
}

/// The minor version of the `rustc` that cargo runs (`RUSTC`, else the one
/// on PATH).
pub fn rustc_minor() -> Option<u32> {
    let mut rustc = Command::new(std::env::var_os("RUSTC").unwrap_or_else(|| "rustc".into()));
    rustc.arg("--version");
    minor_version(rustc)
}

/// Reports a check that this toolchain cannot run. Cargo shows a passing
/// test's output to no one, so the line also goes to the file `ZEL_SKIPPED`
/// names, which `scripts/test-all` lists in its summary.
pub fn skipped(what: &str) {
    eprintln!("skipped: {}", what);
    if let Some(path) = std::env::var_os("ZEL_SKIPPED") {
        let file = fs::OpenOptions::new().create(true).append(true).open(path);
        // One write per line: tests that skip side by side do not interleave.
        file.and_then(|mut f| f.write_all(format!("{}\n", what).as_bytes()))
            .expect("ZEL_SKIPPED names a file that can be written");
    }
}

/// A fixture crate of `tests/fixtures`, read to be written out of the
/// source tree, so that its builds leave no lock file there.
pub struct FixtureCopy {
    name: String,
    manifest: String,
    files: Vec<(String, String)>,
}

impl FixtureCopy {
    /// Reads the fixture `name`: its manifest, with the relative paths into
    /// this repository made absolute since the copy sits elsewhere, and the
    /// files `paths`.
    pub fn read(name: &str, paths: &[&str]) -> FixtureCopy {
        let from = root().join("tests/fixtures").join(name);
        let read = |path: &str| {
            fs::read_to_string(from.join(path))
                .unwrap_or_else(|e| panic!("cannot read {}/{}: {}", name, path, e))
        };
        // A TOML basic string: backslashes (Windows paths) must be doubled.
        let root_text = root().to_str().expect("a UTF-8 path").replace('\\', "\\\\");
        let manifest = read("Cargo.toml").replace("\"../../..", &format!("\"{}", root_text));
        let files = paths.iter().map(|p| (p.to_string(), read(p))).collect();
        FixtureCopy {
            name: name.to_string(),
            manifest,
            files,
        }
    }

    /// Replaces the manifest's line `line`, which must be there.
    pub fn replace_manifest_line(&mut self, line: &str, with: &str) {
        assert!(
            self.manifest.lines().any(|l| l == line),
            "the manifest of {} has no `{}` line to replace",
            self.name,
            line
        );
        self.manifest = self.manifest.replace(line, with);
    }

    /// The text of a file read or set.
    pub fn file(&self, path: &str) -> &str {
        match self.files.iter().find(|(p, _)| p == path) {
            Some((_, text)) => text,
            None => panic!("{} of {} was not read", path, self.name),
        }
    }

    /// Gives the copy the file `path` with `text`, in place of the fixture's.
    pub fn set_file(&mut self, path: &str, text: &str) {
        self.files.retain(|(p, _)| p != path);
        self.files.push((path.to_string(), text.to_string()));
    }

    /// Writes the copy into `dir` and returns the path of its manifest.
    /// Unchanged files are left alone, so that a second run rebuilds
    /// nothing.
    pub fn write(&self, dir: &Path) -> PathBuf {
        let manifest = dir.join("Cargo.toml");
        write_if_changed(&manifest, &self.manifest);
        for (path, text) in &self.files {
            write_if_changed(&dir.join(path), text);
        }
        manifest
    }
}

fn write_if_changed(path: &Path, text: &str) {
    if fs::read_to_string(path).ok().as_deref() != Some(text) {
        fs::create_dir_all(path.parent().expect("a file in a folder")).unwrap();
        fs::write(path, text).unwrap();
    }
}

/// Where a diagnostic's primary span starts.
#[derive(Debug, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Place {
    /// As the compiler names it: relative to the crate's folder.
    pub file: String,
    /// Counted from 1, as the compiler prints them.
    pub line: u64,
    pub column: u64,
}

/// An error or warning of the compiler.
#[derive(Debug)]
pub struct Diagnostic {
    pub level: String,
    /// The error code (`E0277`) or the lint's name (`deprecated`).
    pub code: Option<String>,
    /// None for a diagnostic without a span.
    pub place: Option<Place>,
    /// The main message and those of its notes; a derive that panics says
    /// "proc-macro derive panicked" with the panic's text in a `help` note.
    pub texts: Vec<String>,
    pub rendered: String,
}

/// A span inside a macro of the standard library (a failed `assert!` in a
/// constant has its primary span there) moved out to where the crate invokes
/// it, as the compiler's own rendering does.
fn outside_the_library(mut span: &Json) -> &Json {
    while span
        .get("file_name")
        .and_then(Json::as_str)
        .map_or(false, |f| Path::new(f).is_absolute())
    {
        match span.get("expansion").and_then(|e| e.get("span")) {
            Some(outer) => span = outer,
            None => break,
        }
    }
    span
}

/// The compiler's errors and warnings among cargo's JSON messages (one
/// object a line), without the closing counts ("aborting due to ...",
/// "2 warnings emitted").
pub fn diagnostics(stdout: &str) -> Vec<Diagnostic> {
    let mut out = Vec::new();
    for line in stdout.lines().filter(|l| l.starts_with('{')) {
        let value = Json::parse(line).unwrap_or_else(|e| panic!("bad JSON ({}): {}", e, line));
        if value.get("reason").and_then(Json::as_str) != Some("compiler-message") {
            continue;
        }
        let diagnostic = match value.get("message") {
            Some(d) => d,
            None => continue,
        };
        let level = diagnostic.get("level").and_then(Json::as_str).unwrap_or("");
        if level != "error" && level != "warning" {
            continue;
        }
        let message = diagnostic
            .get("message")
            .and_then(Json::as_str)
            .unwrap_or("")
            .to_string();
        let spans = diagnostic.get("spans").map(Json::items).unwrap_or(&[]);
        if spans.is_empty()
            && (message.starts_with("aborting due to") || message.ends_with(" emitted"))
        {
            continue;
        }
        let place = spans
            .iter()
            .find(|s| s.get("is_primary") == Some(&Json::Bool(true)))
            .map(outside_the_library)
            .and_then(|s| {
                Some(Place {
                    file: s.get("file_name")?.as_str()?.to_string(),
                    line: s.get("line_start")?.as_u64()?,
                    column: s.get("column_start")?.as_u64()?,
                })
            });
        let code = diagnostic
            .get("code")
            .and_then(|c| c.get("code"))
            .and_then(Json::as_str)
            .map(str::to_string);
        let rendered = diagnostic
            .get("rendered")
            .and_then(Json::as_str)
            .unwrap_or(&message)
            .to_string();
        let mut texts = vec![message];
        for child in diagnostic.get("children").map(Json::items).unwrap_or(&[]) {
            if let Some(text) = child.get("message").and_then(Json::as_str) {
                texts.push(text.strip_prefix("message: ").unwrap_or(text).to_string());
            }
        }
        out.push(Diagnostic {
            level: level.to_string(),
            code,
            place,
            texts,
            rendered,
        });
    }
    out
}
