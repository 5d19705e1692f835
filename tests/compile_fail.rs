//! Builds the fixture crate of refused definitions, once for each of its
//! crate roots, and checks the compiler's errors one by one against the
//! `//~ ERROR` markers in its source, read from its JSON diagnostics: each
//! marker must get its message where it says, on its line (`//~^`, one line
//! up) and, after `at `TOKEN`: `, at the column of the first `TOKEN` there;
//! no other error may appear.
//!
//! A module after a line `#[cfg(feature = "repr128")]`, up to its closing
//! `}` in the first column, holds what the compiler takes from 1.89 on
//! (`#[repr(u128)]` and `#[repr(i128)]` enumerations): its markers count only
//! where the test turns that feature on.
//!
//! No definition makes zel_derive fail on a fault of its own, so the form of
//! such a failure is held by `src/host/tests.rs`, through the real core.

mod support;

use support::json::Json;
use support::{Diagnostic, FixtureCopy};

const MARKER: &str = "//~";
const REPR128: &str = "#[cfg(feature = \"repr128\")]";
/// The first compiler that takes 128-bit enumeration representations.
const REPR128_MINOR: u32 = 89;

#[derive(Debug)]
struct Expected {
    line: u64,
    /// 1-based, in characters as the compiler counts them; `None` when the
    /// marker names no token.
    column: Option<u64>,
    message: String,
}

fn expected_errors(source: &str, repr128: bool) -> Vec<Expected> {
    let lines: Vec<&str> = source.lines().collect();
    let mut out = Vec::new();
    let mut left_out = false;
    for (i, line) in lines.iter().enumerate() {
        if *line == REPR128 {
            left_out = !repr128;
        } else if *line == "}" {
            left_out = false;
        }
        // The fixture's own documentation shows the markers.
        if left_out || line.starts_with("//!") {
            continue;
        }
        let at = match line.find(MARKER) {
            Some(at) => at,
            None => continue,
        };
        let marker = &line[at + MARKER.len()..];
        let up = marker.len() - marker.trim_start_matches('^').len();
        let rest = marker[up..]
            .strip_prefix(" ERROR ")
            .unwrap_or_else(|| panic!("line {}: a marker is `//~ ERROR ...`", i + 1));
        let target = i - up;
        let code = lines[target].split(MARKER).next().unwrap_or("");
        let (column, message) = match rest.strip_prefix("at `") {
            Some(rest) => {
                let (token, message) = rest
                    .split_once("`: ")
                    .unwrap_or_else(|| panic!("line {}: `at `TOKEN`: message`", i + 1));
                let found = code.find(token).unwrap_or_else(|| {
                    panic!("line {}: no `{}` on line {}", i + 1, token, target + 1)
                });
                (Some(code[..found].chars().count() as u64 + 1), message)
            }
            None => (None, rest),
        };
        out.push(Expected {
            line: target as u64 + 1,
            column,
            message: message.trim().to_string(),
        });
    }
    out
}

#[test]
fn every_refusal_gives_its_message_at_its_culprit() {
    check_fixture("src/lib.rs", 100);
}

/// A discriminant outside `i64` fails to compile at its derive, naming the
/// variant. These definitions are built on their own: older compilers (1.63)
/// evaluate no constant in a crate where a derive has already failed.
#[test]
fn discriminants_outside_i64_fail_naming_their_variant() {
    check_fixture("src/discriminants.rs", 2);
}

/// Builds the failures fixture with `source` as its crate root and matches
/// the errors with its markers, of which it must have more than `at_least`.
fn check_fixture(source: &str, at_least: usize) {
    let mut fixture = FixtureCopy::read("failures", &[source]);
    let text = fixture.file(source).to_string();
    fixture.set_file("src/lib.rs", &text);
    let stem = source.trim_start_matches("src/").trim_end_matches(".rs");
    let manifest = fixture.write(&support::scratch(&format!("failures-{}", stem)));
    let repr128 = support::rustc_minor().map_or(false, |m| m >= REPR128_MINOR);
    let expected = expected_errors(&text, repr128);
    assert!(expected.len() > at_least, "the markers were not found");

    let mut build = support::cargo();
    build.arg("build");
    if repr128 {
        build.arg("--features=repr128");
    }
    let output = build
        .arg("--offline")
        .arg("--message-format=json")
        .arg("--manifest-path")
        .arg(&manifest)
        .arg("--target-dir")
        .arg(support::scratch("failures-target"))
        .output()
        .expect("cargo runs");
    let stdout = String::from_utf8(output.stdout).expect("UTF-8 output");
    let stderr = String::from_utf8_lossy(&output.stderr);
    assert!(
        !output.status.success(),
        "the fixture compiled:\n{}",
        stderr
    );

    let reported = reported_errors(&stdout);
    assert!(
        !reported.is_empty(),
        "no diagnostics from cargo; its stderr:\n{}",
        stderr
    );

    let mut unmatched: Vec<Option<Reported>> = reported.into_iter().map(Some).collect();
    let mut missing = Vec::new();
    for e in &expected {
        let found = unmatched.iter_mut().find(|r| match r {
            Some(r) => {
                r.line == e.line
                    && e.column.map_or(true, |c| c == r.column)
                    && r.texts.contains(&e.message)
            }
            None => false,
        });
        match found {
            Some(slot) => *slot = None,
            None => missing.push(e),
        }
    }
    let unexpected: Vec<Reported> = unmatched.into_iter().flatten().collect();

    let mut report = String::new();
    for e in &missing {
        report += &format!(
            "line {} column {:?}: expected `{}`, got none\n",
            e.line, e.column, e.message
        );
        for r in unexpected.iter().filter(|r| r.line == e.line) {
            report += &format!(
                "    the line has instead, at column {}: {:?}\n",
                r.column, r.texts
            );
        }
    }
    for r in &unexpected {
        report += &format!(
            "line {} column {}: unexpected error\n{}\n",
            r.line, r.column, r.rendered
        );
    }
    assert!(
        report.is_empty(),
        "{} missing, {} unexpected:\n{}",
        missing.len(),
        unexpected.len(),
        report
    );
}

/// An error of the fixture: where its primary span starts, 0 when it has
/// none.
struct Reported {
    line: u64,
    column: u64,
    texts: Vec<String>,
    rendered: String,
}

fn reported_errors(stdout: &str) -> Vec<Reported> {
    support::diagnostics(stdout)
        .into_iter()
        .filter(|d| d.level == "error")
        .map(|mut d: Diagnostic| {
            if let Some(message) = panic_message(&d) {
                d.texts.push(message);
            }
            Reported {
                line: d.place.as_ref().map_or(0, |p| p.line),
                column: d.place.as_ref().map_or(0, |p| p.column),
                texts: d.texts,
                rendered: d.rendered,
            }
        })
        .collect()
}

/// The message of an `assert!` that failed in a constant: the compiler puts
/// it in the error's message (`evaluation panicked: ...`), or, in older ones,
/// in its label (`the evaluated program panicked at '...', src/lib.rs:7:5`).
fn panic_message(d: &Diagnostic) -> Option<String> {
    if d.code.as_deref() != Some("E0080") {
        return None;
    }
    if let Some(message) = d.texts[0].strip_prefix("evaluation panicked: ") {
        return Some(message.to_string());
    }
    let (_, rest) = d
        .rendered
        .split_once("the evaluated program panicked at '")?;
    let (message, _) = rest.split_once("', ")?;
    Some(message.to_string())
}

#[test]
fn json_reader() {
    let v = Json::parse(r#" {"a": [1, -2.5e3, true, false, null, {}], "s": "q\"\\\/\n\t\u00e9\ud83d\ude00x", "e": []} "#)
        .unwrap();
    assert_eq!(
        v.get("a").map(Json::items).unwrap(),
        &[
            Json::Number("1".into()),
            Json::Number("-2.5e3".into()),
            Json::Bool(true),
            Json::Bool(false),
            Json::Null,
            Json::Object(Vec::new())
        ][..]
    );
    assert_eq!(
        v.get("s").and_then(Json::as_str),
        Some("q\"\\/\n\t\u{e9}\u{1f600}x")
    );
    assert_eq!(v.get("e"), Some(&Json::Array(Vec::new())));
    assert_eq!(Json::parse("12").unwrap().as_u64(), Some(12));
    for bad in &[
        r#"{"a" 1}"#,
        r#"["a""#,
        r#""\q""#,
        r#""\ud83d""#,
        "[1,]x",
        "{} {}",
    ] {
        assert!(Json::parse(bad).is_err(), "{}", bad);
    }

    let error = r#"{"reason":"compiler-message","message":{"message":"proc-macro derive panicked","code":null,"level":"error","spans":[{"file_name":"src/a.rs","is_primary":false,"line_start":1,"column_start":2},{"file_name":"src/lib.rs","is_primary":true,"line_start":7,"column_start":5}],"children":[{"message":"message: `\"a\"` is bad","level":"help","spans":[],"children":[]}],"rendered":"r"}}"#;
    let lint = r#"{"reason":"compiler-message","message":{"message":"use of deprecated unit variant","code":{"code":"deprecated","explanation":null},"level":"warning","spans":[{"file_name":"src/lib.rs","is_primary":true,"line_start":3,"column_start":9}],"children":[],"rendered":"w"}}"#;
    let closing = r#"{"reason":"compiler-message","message":{"message":"aborting due to 1 previous error","code":null,"level":"error","spans":[],"children":[],"rendered":"x"}}"#;
    let finished = r#"{"reason":"build-finished","success":false}"#;
    let found = support::diagnostics(&[error, lint, closing, finished].join("\n"));
    let place = |line, column| support::Place {
        file: "src/lib.rs".to_string(),
        line,
        column,
    };
    assert_eq!(found.len(), 2, "{:?}", found);
    assert_eq!(
        (found[0].level.as_str(), &found[0].code, &found[0].place),
        ("error", &None, &Some(place(7, 5)))
    );
    assert_eq!(
        found[0].texts,
        vec![
            "proc-macro derive panicked".to_string(),
            "`\"a\"` is bad".to_string()
        ]
    );
    assert_eq!(
        (found[1].level.as_str(), &found[1].code, &found[1].place),
        (
            "warning",
            &Some("deprecated".to_string()),
            &Some(place(3, 9))
        )
    );
    assert_eq!(reported_errors(&[error, lint].join("\n")).len(), 1);
}
